/*
 * Finds room for the handles of a selected object, so that they cover neither protected ink nor
 * each other. outward gives a wished-for centre just past the ink. place then works in two passes:
 * the first lists the candidate centres of each request and the area they can reach, the second
 * takes the first acceptable candidate of each. Between them the protected rectangles are cut down
 * to those within reach, which keeps the many tests short. Handle sizes and gaps are in view
 * points and are divided by the zoom to give scene lengths.
 */
#include "Canvas/SelectionChromeGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zavo::selectionChromePlacement {
namespace {

Rect centredRect(Point center, double width, double height) {
    return Rect(center.x - width / 2, center.y - height / 2, width, height);
}

// Closest first; equal distances keep the listed order.
void sortByDistance(std::vector<Point>& candidates, Point anchor) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](Point a, Point b) { return distance(a, anchor) < distance(b, anchor); });
}

// A rectangle with its extents read once, for the many tests against it.
struct Box {
    double left, top, right, bottom;
    // Borrowed, not copied: the rectangle a box was made from must outlive the box.
    const Rect* rect;
};

Box boxOf(const Rect& r) {
    return {r.minX(), r.minY(), r.maxX(), r.maxY(), &r};
}

// As Rect::intersects, which it asks only about rectangles that touch without overlapping: the many
// rectangles of a dense scene that lie wholly beside or across the other are told by plain comparisons.
bool meets(const Box& a, const Box& b) {
    // Strict comparisons on both sides let shared edges through: when a.right equals b.left,
    // neither this test nor the next one decides, and Rect::intersects does.
    if (a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom)
        return false;
    if (a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom)
        return true;
    return a.rect->intersects(*b.rect);
}

} // namespace

// Example: ink ending at x = 100, anchor at x = 90, direction (1, 0), a 10 by 10 handle and zoom 2
// give t = 10 and reach 2.5 + 10 + 2.5 = 15. The centre lands at 105 and the handle, 5 scene
// points wide, starts at 102.5, which is 5 view points off the ink.
Point outward(Point anchor, Point direction, const Rect& ink, Size size, double zoom) {
    // Distance along the ray to where it leaves the ink rectangle; an axis without motion does not count.
    double t = std::numeric_limits<double>::infinity();
    if (direction.x > 0)
        t = std::min(t, (ink.maxX() - anchor.x) / direction.x);
    else if (direction.x < 0)
        t = std::min(t, (ink.minX() - anchor.x) / direction.x);
    if (direction.y > 0)
        t = std::min(t, (ink.maxY() - anchor.y) / direction.y);
    else if (direction.y < 0)
        t = std::min(t, (ink.minY() - anchor.y) / direction.y);
    // t is still infinite when the direction is zero, and negative when the anchor already lies
    // beyond an edge it moves away from; both count as being at the edge.
    if (!std::isfinite(t) || t < 0)
        t = 0;
    const double reach =
        5 / zoom + t + (size.width * std::abs(direction.x) + size.height * std::abs(direction.y)) / 2 / zoom;
    return anchor + direction * reach;
}

QList<SelectionControl> place(const QUuid& id, const Rect& ink,
                              const QList<SelectionControlRequest>& requests,
                              const QList<Rect>& protectedRects, const std::optional<Rect>& viewport,
                              double zoom) {
    QList<SelectionControl> placed;
    const double margin = 2 / zoom;
    struct Trial {
        double w = 0, h = 0;
        std::vector<Point> candidates;
        Rect reach = Rect::null();
    };
    // Must grow the handle just as the final hitRect below is grown, or a place would be tested
    // with another area than the one that is grabbed.
    const auto hitRectAt = [&](const Trial& trial, Point c) {
        return centredRect(c, trial.w, trial.h).insetBy(-margin, -margin);
    };
    std::vector<Trial> trials;
    trials.reserve(requests.size());
    Rect reachOfAll = Rect::null();
    for (const SelectionControlRequest& request : requests) {
        Trial trial;
        trial.w = request.size.width / zoom;
        trial.h = request.size.height / zoom;
        const double w = trial.w, h = trial.h;
        const Point inkCenter = ink.center();
        Point u = request.preferred - inkCenter;
        // The floor avoids dividing by zero when the preferred point is the ink's centre; u is
        // then zero and all 16 steps below fall on that one point.
        const double length = std::max(std::hypot(u.x, u.y), 0.001);
        u = u * (1 / length);
        const Point a = request.anchor;

        // Every candidate in the order they are tried: along the preferred direction, around the ink,
        // then spread along the ink's sides inside the viewport.
        std::vector<Point>& candidates = trial.candidates;
        // Steps of 12 view points, from the preferred place itself out to 180 beyond it.
        for (int i = 0; i < 16; ++i)
            candidates.push_back(request.preferred + u * (i * 12 / zoom));
        const double d = 14 / zoom;
        // The four corners outside the ink, then the four sides level with the anchor, all 14 view
        // points off.
        std::vector<Point> around{{ink.minX() - d, ink.minY() - d},
                                  {ink.maxX() + d, ink.minY() - d},
                                  {ink.maxX() + d, ink.maxY() + d},
                                  {ink.minX() - d, ink.maxY() + d},
                                  {ink.minX() - d, a.y},
                                  {ink.maxX() + d, a.y},
                                  {a.x, ink.minY() - d},
                                  {a.x, ink.maxY() + d}};
        sortByDistance(around, a);
        candidates.insert(candidates.end(), around.begin(), around.end());
        if (viewport) {
            // The centres whose hit rectangle still fits the viewport: 200 wide, with a handle of
            // 10 and a margin of 2, leaves 7 to 193. An empty result is skipped because std::clamp
            // needs its lower bound not above its upper one.
            const Rect inner = viewport->insetBy(w / 2 + margin, h / 2 + margin);
            if (!inner.isEmpty()) {
                const auto clampIn = [&](Point p) {
                    return Point{std::clamp(p.x, inner.minX(), inner.maxX()),
                                 std::clamp(p.y, inner.minY(), inner.maxY())};
                };
                std::vector<Point> spread;
                const double off = 12 / zoom, step = 16 / zoom;
                // Reaches 128 view points to either side of the anchor along each of the four
                // sides of the ink.
                for (int j = -8; j <= 8; ++j) {
                    spread.push_back(clampIn({ink.minX() - off, a.y + j * step}));
                    spread.push_back(clampIn({ink.maxX() + off, a.y + j * step}));
                    spread.push_back(clampIn({a.x + j * step, ink.minY() - off}));
                    spread.push_back(clampIn({a.x + j * step, ink.maxY() + off}));
                }
                sortByDistance(spread, a);
                candidates.insert(candidates.end(), spread.begin(), spread.end());
            }
        }
        // A candidate without a finite hit rectangle is left out, as it would spoil the union, and
        // acceptable refuses it anyway.
        for (Point c : candidates)
            if (const Rect hit = hitRectAt(trial, c); hit.isFinite())
                trial.reach = trial.reach.united(hit);
        reachOfAll = reachOfAll.united(trial.reach);
        trials.push_back(std::move(trial));
    }

    // Only ink near some candidate can block one, and a scene may hold a great many marks: pass over them
    // once for all requests.
    std::vector<Box> nearAll;
    if (!reachOfAll.isNull()) {
        const Box reach = boxOf(reachOfAll);
        for (const Rect& r : protectedRects)
            if (const Box box = boxOf(r); meets(box, reach))
                nearAll.push_back(box);
    }

    // Follows the order of the requests, since each handle placed blocks the ones after it; trials
    // runs parallel to requests, so k serves both.
    for (qsizetype k = 0; k < requests.size(); ++k) {
        const SelectionControlRequest& request = requests[k];
        const Trial& trial = trials[size_t(k)];
        const Box reach = boxOf(trial.reach);
        // Cut down once more to what this request can reach, as acceptable may go through the list
        // for every candidate.
        std::vector<Box> nearby;
        for (const Box& r : nearAll)
            if (meets(r, reach))
                nearby.push_back(r);

        const auto acceptable = [&](Point c) {
            const Rect hit = hitRectAt(trial, c);
            if (!hit.isFinite())
                return false;
            if (viewport && !viewport->contains(hit))
                return false;
            const Box box = boxOf(hit);
            for (const Box& r : nearby)
                if (meets(box, r))
                    return false;
            // The other handle's hit rectangle is grown by a further margin, which keeps 2 view
            // points between two grab areas.
            for (const SelectionControl& other : placed)
                if (hit.intersects(other.hitRect.insetBy(-margin, -margin)))
                    return false;
            return true;
        };
        std::optional<Point> chosen;
        for (Point c : trial.candidates)
            if (acceptable(c)) {
                chosen = c;
                break;
            }
        // The result can therefore be shorter than the requests; a handle is told by its role, not
        // by its position in the list.
        if (!chosen)
            continue;
        const Rect visual = centredRect(*chosen, trial.w, trial.h);
        // The target stays at the anchor however far the centre had to move.
        placed.append(SelectionControl{id, request.role, *chosen, request.anchor, visual,
                                       visual.insetBy(-margin, -margin)});
    }
    return placed;
}

} // namespace zavo::selectionChromePlacement

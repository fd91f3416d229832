/*
 * Lays out the border, corner handles, width grips and toolbar around a text being edited, and
 * tells which of them lies under a point. Until protectInk runs, the places follow from
 * editingRect and frame; afterwards they come from the protected fields it fills, which the
 * getters prefer. It places corners first, then grips, then the toolbar, each kept off what came
 * before, and at last enlarges the frame to hold them all. hitTest and cursor read the same
 * getters as the drawing paths, so what is drawn and what is grabbed move together.
 */
#include "Canvas/TextChromePlacement.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

// A negative inset moves every side outwards.
Rect grown(const Rect& rect, double by) {
    return rect.insetBy(-by, -by);
}

Rect centred(Point centre, Size size) {
    return Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

// A candidate place passes when it stays in the clip and meets neither ink nor a handle placed before.
bool isFree(const Rect& candidate, const std::optional<Rect>& clip, const QList<Rect>& ink,
            const QList<Rect>& placed) {
    if (clip && !clip->contains(candidate))
        return false;
    for (const Rect& r : ink)
        if (candidate.intersects(r))
            return false;
    for (const Rect& r : placed)
        if (candidate.intersects(r))
            return false;
    return true;
}

} // namespace

double TextChromePlacement::handleScale() const {
    const double height = editingRect.size.height;
    if (height < 0)
        return 0.72;
    // Full size from a height of 40 on: 32 gives 0.8, and anything below 28.8 stays at 0.72.
    return std::clamp(height / 40, 0.72, 1.0);
}

Rect TextChromePlacement::border() const {
    return protectedBorder ? *protectedBorder : grown(editingRect, 4);
}

QList<Point> TextChromePlacement::cornerHandles() const {
    if (movedCornerHandles)
        return *movedCornerHandles;
    const Rect b = border();
    // Top left, top right, bottom left, bottom right: cornerHandlePath mirrors by these numbers,
    // so the order must stay.
    return {{b.minX() - 11, b.minY() - 4},
            {b.maxX() + 11, b.minY() - 4},
            {b.minX() - 11, b.maxY() + 4},
            {b.maxX() + 11, b.maxY() + 4}};
}

QList<Rect> TextChromePlacement::cornerHandleHitRects() const {
    QList<Rect> rects;
    for (const Point& c : cornerHandles())
        rects.append(centred(c, {16, 16}));
    return rects;
}

// An axis at exactly 45 degrees counts as horizontal.
bool TextChromePlacement::widthCursorIsVertical() const {
    return std::abs(widthAxis.y) > std::abs(widthAxis.x);
}

Size TextChromePlacement::widthGripHitSize() const {
    // The grip stands across the width axis, so its longer side turns with it.
    return widthCursorIsVertical() ? Size{18, 14} : Size{14, 18};
}

QList<Rect> TextChromePlacement::widthHandleHitRects() const {
    QList<Rect> rects;
    for (const Point& p : widthHandles)
        rects.append(centred(p, widthGripHitSize()));
    return rects;
}

// Strips 8 wide, centred on the border lines, in the order top, bottom, left, right that hitTest
// returns as an index. The top and bottom ones run 4 past each end and so cover the corners.
std::array<Rect, 4> TextChromePlacement::borderDragRects() const {
    const Rect b = border();
    return {Rect(b.minX() - 4, b.minY() - 4, b.width() + 8, 8),
            Rect(b.minX() - 4, b.maxY() - 4, b.width() + 8, 8), Rect(b.minX() - 4, b.minY(), 8, b.height()),
            Rect(b.maxX() - 4, b.minY(), 8, b.height())};
}

Rect TextChromePlacement::defaultToolbarRect() const {
    // The 20 is 6 before the first action, 8 between the two and 6 after the second, matching
    // doneRect and cancelRect: widths of 40 and 50 give 110, with the actions at 6 to 46 and 54 to
    // 104.
    const double width = actionWidths[0] + actionWidths[1] + 20;
    const double y = toolbarAbove ? 0 : frame.height() - toolbarHeight;
    return Rect(editingRect.minX() - 4, y, width, toolbarHeight);
}

Rect TextChromePlacement::toolbarRect() const {
    // Once ink is protected, a toolbar that found no place becomes an empty rectangle, and
    // toolbarShown turns false through it.
    if (protectsInk)
        return protectedToolbar.value_or(Rect::zero());
    return defaultToolbarRect();
}

bool TextChromePlacement::toolbarShown() const {
    const Rect bar = toolbarRect();
    return toolbarVisible && !bar.isEmpty();
}

Rect TextChromePlacement::doneRect() const {
    const Rect bar = toolbarRect();
    return Rect(bar.minX() + 6, bar.minY() + 3, actionWidths[0], 26);
}

Rect TextChromePlacement::cancelRect() const {
    const Rect bar = toolbarRect();
    return Rect(doneRect().maxX() + 8, bar.minY() + 3, actionWidths[1], 26);
}

QPainterPath TextChromePlacement::cornerHandlePath(int placed) const {
    const QList<Point> centres = cornerHandles();
    if (placed < 0 || placed >= centres.size())
        return {};
    // `placed` counts the handles that found room. When an earlier corner was dropped the two
    // numbers differ: with corner 0 gone, handle 0 is corner 1.
    const int corner = placed < cornerIndices.size() ? cornerIndices[placed] : placed;
    const double r = 2.35 * handleScale();
    // Drawn as the top left corner around the origin: a short top edge, a quarter circle
    // approximated by one cubic curve, then the left edge down.
    QPainterPath bracket;
    bracket.moveTo(r, -r);
    bracket.lineTo(0, -r);
    bracket.cubicTo(-0.5523 * r, -r, -r, -0.5523 * r, -r, 0);
    bracket.lineTo(-r, r);
    // Mirrored by the corner's own number, so a handle moved along its row keeps its orientation.
    QTransform transform;
    // QTransform applies the call made last first, so the bracket is mirrored about its own centre
    // and only then moved into place.
    transform.translate(centres[placed].x, centres[placed].y);
    transform.scale(corner == 1 || corner == 3 ? -1 : 1, corner == 2 || corner == 3 ? -1 : 1);
    return transform.map(bracket);
}

QPainterPath TextChromePlacement::widthHandlePath(int placed) const {
    if (placed < 0 || placed >= widthHandles.size())
        return {};
    const double a = handleScale();
    QPainterPath grip;
    // A bar 1.4 by 8 at full scale, with ends rounded by half its width. The rotation below lays
    // its thin side along the width axis.
    grip.addRoundedRect(QRectF(-0.7 * a, -4 * a, 1.4 * a, 8 * a), 0.7 * a, 0.7 * a);
    QTransform transform;
    transform.translate(widthHandles[placed].x, widthHandles[placed].y);
    transform.rotateRadians(std::atan2(widthAxis.y, widthAxis.x));
    return transform.map(grip);
}

// Takes `ink`, `clip` and `ownInk` in the coordinates held on entry, before the frame grows.
// widthHandles is read as the starting places and then overwritten with the final ones, so a
// further run starts from the moved grips unless they are set again.
void TextChromePlacement::protectInk(const QList<Rect>& ink, std::optional<Rect> clip,
                                     std::optional<Rect> ownInk) {
    // Cleared first because cornerHandles and border would otherwise return the results of an
    // earlier run instead of the default places.
    movedCornerHandles.reset();
    cornerIndices.clear();
    widthSides.clear();
    protectsInk = false;
    protectedToolbar.reset();
    protectedBorder.reset();
    // Set before the corners are read, so that they start from a border that also encloses the
    // text's own ink.
    protectedBorder = grown(ownInk ? editingRect.united(*ownInk) : editingRect, 4);
    const QList<Point> corners = cornerHandles();
    const Rect defaultBar = defaultToolbarRect();
    const double a = handleScale();

    // Grips leave the border along the text's width axis: the left one backwards, the right forwards.
    const double length = std::max(std::hypot(widthAxis.x, widthAxis.y), 0.001);
    // The floor on the length keeps a zero axis from dividing by zero; both directions are then
    // zero, and the grips stay where they are.
    const Point u{widthAxis.x / length, widthAxis.y / length};
    const Size grip = widthGripHitSize();
    const Rect b = *protectedBorder;
    QList<Point> pushed;
    QList<Point> directions;
    for (qsizetype i = 0; i < widthHandles.size() && i < 2; ++i) {
        const Point d = i == 0 ? Point{-u.x, -u.y} : u;
        const Point p = widthHandles[i];
        std::optional<double> t;
        const auto consider = [&](double value) {
            t = t ? std::min(*t, value) : value;
        };
        // An axis with almost no motion is left out, as dividing by it would give a huge or
        // undefined distance. The smaller of the remaining values is where the ray first leaves
        // the border.
        if (d.x > 1e-9)
            consider((b.maxX() - p.x) / d.x);
        else if (d.x < -1e-9)
            consider((b.minX() - p.x) / d.x);
        if (d.y > 1e-9)
            consider((b.maxY() - p.y) / d.y);
        else if (d.y < -1e-9)
            consider((b.minY() - p.y) / d.y);
        // From x = 96 with the border at 100, direction (1, 0), a grip 14 wide and scale 1: 4 + 7
        // + 4 + 2.35 = 17.35. The centre lands at 113.35 and the grip's hit area starts 6.35
        // outside the border.
        const double distance = std::max(t.value_or(0), 0.0) +
                                (grip.width * std::abs(d.x) + grip.height * std::abs(d.y)) / 2 + 4 + 2.35 * a;
        pushed.append(p + d * distance);
        directions.append(d);
    }

    protectedInk = ink;
    QList<Rect> placed;
    QList<Point> movedCorners;
    for (int corner = 0; corner < corners.size(); ++corner) {
        const Point c = corners[corner];
        // Left corners search to the left and right ones to the right, so a handle keeps its row
        // and moves away from the text.
        const double step = c.x < editingRect.midX() ? -searchStep : searchStep;
        for (int j = 0; j < handleTries; ++j) {
            const Rect candidate = centred({c.x + step * j, c.y}, {16, 16});
            if (!isFree(candidate, clip, ink, placed))
                continue;
            movedCorners.append(candidate.center());
            // A corner that finds no room in handleTries steps is dropped; this list remembers
            // which corner each remaining handle is.
            cornerIndices.append(corner);
            placed.append(candidate);
            break;
        }
    }
    movedCornerHandles = movedCorners;

    // The starting places were already turned into `pushed`, so the list can be refilled. Grips
    // come after the corners and give way to them.
    widthHandles.clear();
    for (qsizetype i = 0; i < pushed.size(); ++i) {
        for (int j = 0; j < handleTries; ++j) {
            const Rect candidate = centred(pushed[i] + directions[i] * (searchStep * j), grip);
            if (!isFree(candidate, clip, ink, placed))
                continue;
            widthHandles.append(candidate.center());
            // True for the left grip. Needed because either grip may be dropped, after which the
            // position in widthHandles no longer tells the side.
            widthSides.append(i == 0);
            placed.append(candidate);
            break;
        }
    }

    if (toolbarVisible) {
        const bool above = toolbarAbove;
        Rect opposite = defaultBar;
        // The other side of the text from the default bar: below it when the toolbar sits above,
        // otherwise above it.
        opposite.origin.y = above ? editingRect.maxY() + toolbarHeight : editingRect.minY() - 64;
        QList<Rect> candidates{defaultBar, opposite};
        // The default bar is tried further and further up and the opposite one further and further
        // down, a toolbar height at a time, which makes 26 candidates.
        for (int i = 1; i <= 12; ++i) {
            candidates.append(defaultBar.offsetBy(0, -toolbarHeight * i));
            candidates.append(opposite.offsetBy(0, toolbarHeight * i));
        }
        if (clip) {
            // The count is taken beforehand because the loop appends to the list it reads. The
            // shifted copies come last, so a bar at its own x is preferred.
            const qsizetype count = candidates.size();
            for (qsizetype i = 0; i < count; ++i) {
                Rect moved = candidates[i];
                // With a clip from 0 to 300 and a bar 110 wide, x is held between 2 and 188. For a
                // bar wider than the clip the inner max raises the upper bound to the lower one,
                // as std::clamp requires.
                moved.origin.x = std::clamp(moved.minX(), clip->minX() + 2,
                                            std::max(clip->minX() + 2, clip->maxX() - moved.width() - 2));
                candidates.append(moved);
            }
        }
        const Rect keepOff = grown(b, 2);
        for (const Rect& candidate : candidates) {
            // The bar and the border are each grown by 2, so at least 4 stays between them; the
            // candidate itself is stored without the padding.
            const Rect padded = grown(candidate, 2);
            if (isFree(padded, clip, ink, placed) && !padded.intersects(keepOff)) {
                protectedToolbar = candidate;
                break;
            }
        }
    }
    // From here on toolbarRect returns the place found, or an empty rectangle when there was none.
    protectsInk = true;

    // Grow to hold everything placed, shifting the contents back so nothing moves on screen.
    Rect united = bounds().united(grown(b, 2));
    for (const Rect& r : cornerHandleHitRects())
        united = united.united(r);
    for (const Rect& r : widthHandleHitRects())
        united = united.united(r);
    if (protectedToolbar)
        united = united.united(grown(*protectedToolbar, 2));
    if (!(united == bounds())) {
        // If a handle reaches out to x = -15, the frame starts 15 further left and everything
        // inside moves 15 to the right. All stored places must shift together, or the drawing and
        // the hit tests would disagree.
        const double dx = -united.minX(), dy = -united.minY();
        frame =
            Rect(frame.minX() + united.minX(), frame.minY() + united.minY(), united.width(), united.height());
        editingRect = editingRect.offsetBy(dx, dy);
        for (Point& p : *movedCornerHandles)
            p = p + Point{dx, dy};
        for (Point& p : widthHandles)
            p = p + Point{dx, dy};
        // The ink moves as well, since hitTest and cursor compare it with points in the new
        // coordinates.
        for (Rect& r : protectedInk)
            r = r.offsetBy(dx, dy);
        protectedBorder = protectedBorder->offsetBy(dx, dy);
        if (protectedToolbar)
            protectedToolbar = protectedToolbar->offsetBy(dx, dy);
    }
}

// The order decides where areas overlap. Protected ink comes first and takes nothing, so a point
// on it falls to no part. The actions, grips and corners come before the text, and the toolbar's
// background and the border strips take only what is left. The index counts within the part, in
// placed order for grips and corners; text and toolbar give -1.
TextChromePlacement::Hit TextChromePlacement::hitTest(Point point) const {
    if (!bounds().contains(point))
        return {};
    for (const Rect& r : protectedInk)
        if (r.contains(point))
            return {};
    if (toolbarShown()) {
        if (doneRect().contains(point))
            return {Part::done, 0};
        if (cancelRect().contains(point))
            return {Part::cancel, 1};
    }
    const QList<Rect> grips = widthHandleHitRects();
    for (int i = 0; i < grips.size(); ++i)
        if (grips[i].contains(point))
            return {Part::widthGrip, i};
    const QList<Rect> corners = cornerHandleHitRects();
    for (int i = 0; i < corners.size(); ++i)
        if (corners[i].contains(point))
            return {Part::corner, i};
    if (editingRect.contains(point))
        return {Part::text, -1};
    if (toolbarShown() && toolbarRect().contains(point))
        return {Part::toolbar, -1};
    const auto strips = borderDragRects();
    for (int i = 0; i < 4; ++i)
        if (strips[i].contains(point))
            return {Part::border, i};
    return {};
}

// False over the text as well as outside, so a caller can tell the chrome from the text itself.
bool TextChromePlacement::takesPoint(Point point) const {
    const Part part = hitTest(point).part;
    return part != Part::none && part != Part::text;
}

Qt::CursorShape TextChromePlacement::cursor(Point point, Gesture gesture) const {
    const Qt::CursorShape widthCursor = widthCursorIsVertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor;
    // A running gesture decides alone, so the cursor does not change when the pointer leaves the
    // handle during a drag.
    switch (gesture) {
    case Gesture::width:
        return widthCursor;
    case Gesture::corner:
        return Qt::CrossCursor;
    case Gesture::move:
        return Qt::ClosedHandCursor;
    case Gesture::none:
        break;
    }
    if (editingRect.contains(point))
        return Qt::IBeamCursor;
    // Ink outside the text shows the plain arrow even where a grip or border strip lies under it,
    // in line with hitTest, which returns no part there.
    for (const Rect& r : protectedInk)
        if (r.contains(point))
            return Qt::ArrowCursor;
    // Asked before the toolbar as a whole, whose open hand would otherwise show over its actions
    // too.
    if (toolbarShown() && (doneRect().contains(point) || cancelRect().contains(point)))
        return Qt::ArrowCursor;
    for (const Rect& r : widthHandleHitRects())
        if (r.contains(point))
            return widthCursor;
    for (const Rect& r : cornerHandleHitRects())
        if (r.contains(point))
            return Qt::CrossCursor;
    for (const Rect& r : borderDragRects())
        if (r.contains(point))
            return Qt::OpenHandCursor;
    if (toolbarShown() && toolbarRect().contains(point))
        return Qt::OpenHandCursor;
    return Qt::ArrowCursor;
}

} // namespace zavo

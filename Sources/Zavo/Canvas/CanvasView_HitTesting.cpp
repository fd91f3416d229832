/*
 * Finds what lies under a point of the canvas, a scene object, a handle of the selection or the
 * edge of a region, and picks the cursor to show there. Object lookups go through a cell index
 * that is kept per history revision and brought up to date when next asked; where the index cannot
 * answer, the scene is asked directly. Handle tests start from the selection's chrome and then use
 * radii worked out from the mark itself. Screen distances are divided by `zoom_`, so a handle
 * keeps its size on screen while the scene is scaled. The region and cursor methods combine these
 * tests, and the order in which they ask decides which one wins.
 */
#include "Canvas/CanvasCursors.h"
#include "Canvas/CanvasView.h"
#include "Canvas/SceneObjectGrid.h"
#include "Capture/CaptureSelectionGeometry.h"
#include "Document/ArrowGeometry.h"
#include "Editing/SceneModel.h"

#include <QFutureWatcher>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace zavo {
namespace {

// Null is an ordinary result: ids taken from the selection may belong to a sticker, so callers
// check before use.
const Mark* findMark(const Scene& scene, const QUuid& id) {
    for (const Mark& mark : scene.marks())
        if (mark.id == id)
            return &mark;
    return nullptr;
}

const Sticker* findSticker(const Scene& scene, const QUuid& id) {
    for (const Sticker& sticker : scene.stickers())
        if (sticker.id == id)
            return &sticker;
    return nullptr;
}

// The nearest of the four corners (ties to the lower index) and its distance.
std::pair<int, double> nearestCorner(Point p, const Rect& r) {
    const auto cs = CanvasView::corners(r);
    int best = 0;
    double bestDistance = distance(p, cs[0]);
    for (int i = 1; i < 4; ++i) {
        const double d = distance(p, cs[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return {best, bestDistance};
}

// These marks are grabbed by their ends and their bend, not by the corners of a box.
bool lineLike(const Mark& mark) {
    return mark.tool == Tool::line || mark.tool == Tool::arrow;
}

// Inclusive containment, for the tests that count the edges in.
bool containsInclusive(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

} // namespace

// The objects by the area in which each can be hit, in square cells of the scene, with their places in the
// layer order. A hit test tries only the objects of the cells around the pointer, back to front, with the
// scene's own test, so it finds exactly what a walk over every object finds. An edit changes the index only
// where the scene changed, found by the storage the edit leaves shared, so that the first click after an
// edit of a large scene does not pass over every object again.
struct CanvasView::HitIndex {
    // In scene units. An exact hit searches a box only 2 units wide, so it looks at very few cells
    // of this size.
    static constexpr double cellSide = 64;
    // Also the widest search `hit` accepts: 4096 cells are 64 by 64, an area about 4096 units on a
    // side. Only a very large tolerance, as at a tiny zoom, comes near it.
    static constexpr qint64 mostCellsHeld = 4096;
    // Past this many objects changed at once the index is made anew.
    static constexpr qsizetype mostFollowed = 4096;

    // Not set by the constructor or by `follow`; whoever builds or updates the index must write it
    // afterwards, or the next lookup takes the index for outdated.
    QUuid revision;
    // The scene indexed; its objects are read where it holds them, not copied.
    Scene scene;
    // Where each mark and sticker may be hit without tolerance, null when it cannot be.
    QList<Rect> markArea, stickerArea;
    // The objects back to front, one per id of the layer order (see `sceneObjects`).
    QList<qsizetype> order;
    // Marks and stickers share one signed number: mark i is i, sticker j is -(j + 1). Sticker 0 is
    // thus -1 and cannot be confused with mark 0.
    SceneObjectGrid grid{cellSide, mostCellsHeld};

    // The areas are stored and not worked out again on removal, because the grid must be given the
    // rectangle under which it filed the object.
    static Rect areaOf(const Mark& mark) { return mark.visible ? mark.hitBounds() : Rect::null(); }
    static Rect areaOf(const Sticker& sticker) {
        return sticker.visible && sticker.opacity > 0 ? sticker.frame : Rect::null();
    }

    // Each area is appended before it is filed, so the last position of `markArea` is the mark's
    // own number. The ranking comes last as it needs the final counts of both lists.
    explicit HitIndex(const Scene& indexed) : scene(indexed) {
        markArea.reserve(scene.marks().size());
        for (const Mark& mark : scene.marks()) {
            markArea.append(areaOf(mark));
            grid.add(markArea.size() - 1, markArea.last());
        }
        indexStickers();
        order = sceneObjects::order(scene);
        grid.rank(order, markArea.size(), stickerArea.size());
    }

    // Appends only, so `stickerArea` must be empty on entry; `follow` clears it before calling.
    void indexStickers() {
        for (qsizetype j = 0; j < scene.stickers().size(); ++j) {
            stickerArea.append(areaOf(scene.stickers()[j]));
            grid.add(-(j + 1), stickerArea.last());
        }
    }

    // Brings the index to `next`; false when it is better made anew.
    bool follow(const Scene& next) {
        const MarkList &before = scene.marks(), &after = next.marks();
        // With 1000 marks of which the first 500 and the last 499 are shared, one mark is removed
        // and one added. Only that middle stretch is read below.
        const auto [head, tail] = before.sharedEnds(after);
        const qsizetype removed = before.size() - head - tail, added = after.size() - head - tail;
        // Leaves before anything is altered, so a refusal never leaves the index half updated.
        if (removed > mostFollowed || added > mostFollowed)
            return false;
        const QList<Sticker>&stickersBefore = scene.stickers(), &stickersAfter = next.stickers();
        // Two separate questions: kept ids let the old layer places stand, while alike stickers
        // also keep their areas. Only the fields that `areaOf` reads are compared with the id,
        // since `hit` reads the rest from the scene stored below.
        bool stickerIdsKept = stickersBefore.size() == stickersAfter.size();
        bool stickersAlike = stickersBefore.isSharedWith(stickersAfter);
        if (!stickersAlike && stickerIdsKept) {
            stickersAlike = true;
            for (qsizetype j = 0; j < stickersBefore.size(); ++j) {
                const Sticker &x = stickersBefore[j], &y = stickersAfter[j];
                stickerIdsKept = stickerIdsKept && x.id == y.id;
                stickersAlike = stickersAlike && x.id == y.id && x.frame == y.frame &&
                                x.visible == y.visible && x.opacity == y.opacity;
            }
        }
        // Marks stored anew in their places keep their places in the order when they keep their ids.
        bool markIdsKept = removed == added;
        // Comparing by the same position is right only because as many marks came as went. A
        // recoloured mark passes; one replaced by another with a new id does not.
        for (qsizetype i = head; markIdsKept && i < head + added; ++i)
            markIdsKept = before[i].id == after[i].id;
        // False when no object changed its place, in which case the order and its ranks are left
        // as they are.
        const bool reordered =
            !(markIdsKept && stickerIdsKept && scene.layerOrder().sharesStorageWith(next.layerOrder()));
        std::optional<QList<qsizetype>> followed;
        // Has to run before `scene` is replaced, since it compares the old layer order with the
        // new one and starts from the old `order`. An empty result means the order is worked out
        // in full further down.
        if (reordered && stickerIdsKept) {
            const auto [orderHead, orderTail] = scene.layerOrder().sharedEnds(
                next.layerOrder(), [](const QUuid& a, const QUuid& b) { return a == b; });
            followed = sceneObjects::followedOrder(next, {head, removed, added}, orderHead, orderTail, order,
                                                   mostFollowed);
        }

        // The old marks leave the grid under their old numbers and old areas, before either
        // changes.
        for (qsizetype i = head; i < head + removed; ++i)
            grid.remove(i, markArea.at(i));
        markArea.remove(head, removed);
        // The marks after the change get new numbers. With 10 shared in front, 1 removed and 3
        // added, old mark 11 becomes 13, so everything from 11 on moves by 2. This must come
        // before the new marks are filed, or those numbered 11 and 12 would be shifted too.
        if (removed != added)
            grid.shiftMarks(head + removed, added - removed);
        // Opens the whole gap at once, so the areas behind it are moved a single time however many
        // marks were added.
        markArea.insert(head, added, Rect::null());
        for (qsizetype i = head; i < head + added; ++i) {
            markArea[i] = areaOf(after[i]);
            grid.add(i, markArea.at(i));
        }
        // The comparisons with the old scene must be finished here; from now on `scene` holds the
        // new lists.
        scene = next;
        if (!stickersAlike) {
            // Runs over the stored areas and not the scene's stickers, whose number may already be
            // different.
            for (qsizetype j = 0; j < stickerArea.size(); ++j)
                grid.remove(-(j + 1), stickerArea.at(j));
            stickerArea.clear();
            indexStickers();
        }
        if (reordered) {
            // `scene` is the new scene by now, so the full computation gives the new order as
            // well.
            order = followed ? std::move(*followed) : sceneObjects::order(scene);
            grid.rank(order, markArea.size(), stickerArea.size());
        }
        return true;
    }

    // The topmost object hit at `p` with `tolerance`; none when the index cannot tell for so wide an area
    // or so far out, and the scene is to be asked.
    std::optional<std::optional<SceneObject>> hit(Point p, double tolerance) const {
        // A point more around the area, so that no rounding of the tests' edges leaves out an object.
        const double reach = tolerance + 1;
        const std::optional<SceneObjectGrid::Span> span =
            grid.spanOf(Rect(p.x - reach, p.y - reach, 2 * reach, 2 * reach));
        // An empty outer value means the index declines to answer, which is different from having
        // found nothing.
        if (!span || span->count() > mostCellsHeld)
            return std::nullopt;
        // Places in the order with their objects, back to front; an object over several cells is tried once.
        std::vector<std::pair<qsizetype, qsizetype>> candidates;
        // An object without a place in the layer order is dropped here and so can never be hit.
        const auto take = [&](qsizetype object) {
            if (const qsizetype place = grid.rankOf(object); place >= 0)
                candidates.emplace_back(place, object);
        };
        // These objects are not looked up by cell, so they are candidates for every point; the
        // exact tests below sort them out.
        for (const qsizetype object : grid.aside)
            take(object);
        for (qint64 row = span->top; row <= span->bottom; ++row)
            for (qint64 column = span->left; column <= span->right; ++column)
                if (const auto cell = grid.cells.find(SceneObjectGrid::key(column, row));
                    cell != grid.cells.end())
                    for (const qsizetype object : cell->second)
                        take(object);
        // Descending places put the topmost object first, so the loop may return at its first hit.
        // Sorting also brings the repeats of an object found in several cells side by side, which
        // `std::unique` needs.
        std::sort(candidates.begin(), candidates.end(), std::greater<>());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const auto& [place, object] : candidates) {
            if (object < 0) {
                // Undoes the numbering of stickers: -3 gives sticker 2.
                const Sticker& sticker = scene.stickers()[-object - 1];
                // Being in a nearby cell proves nothing yet, so the frame itself is tested. The
                // negative inset grows it by the tolerance on every side.
                if (sticker.visible && sticker.opacity > 0 &&
                    sticker.frame.insetBy(-tolerance, -tolerance).contains(p))
                    return SceneObject(sticker);
            } else if (const Mark& mark = scene.marks()[object]; mark.hitTest(p, tolerance)) {
                return SceneObject(mark);
            }
        }
        // The outer value is set and the inner one empty: the index has looked and nothing is
        // there, so the caller need not walk the scene.
        return std::optional<SceneObject>();
    }
};

// Refreshes the cached index on demand, so an edit costs nothing here until the next lookup. The
// index stays owned by `hitIndex_` and a later call may replace it, so the pointer is for
// immediate use only.
CanvasView::HitIndex* CanvasView::hitIndex() const {
    const QUuid revision = currentRevision();
    // Without a history revision there is no way to tell the scene changed: no index.
    if (revision.isNull())
        return nullptr;
    if (hitIndex_ && hitIndex_->revision == revision)
        return hitIndex_.get();
    const Scene& scene = model_.scene();
    // `follow` changes the index in place; only when it refuses, or when there is no index yet, is
    // the whole scene indexed again.
    if (!hitIndex_ || !hitIndex_->follow(scene))
        hitIndex_ = std::make_shared<HitIndex>(scene);
    hitIndex_->revision = revision;
    return hitIndex_.get();
}

// Builds the first index on a background thread, so that the first press need not wait for it.
// Does nothing once an index exists or is on its way; later edits are left to `hitIndex`.
void CanvasView::prepareHitIndex() {
    const QUuid revision = currentRevision();
    if (revision.isNull() || hitIndex_ || hitIndexComing_)
        return;
    hitIndexComing_ = true;
    auto* watcher = new QFutureWatcher<std::shared_ptr<HitIndex>>(this);
    // Connected before the future is set, so a run that ends at once is still noticed. With the
    // canvas as context the handler runs on the canvas's thread and is dropped if the canvas goes
    // first.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, revision] {
        watcher->deleteLater();
        hitIndexComing_ = false;
        // An index made meanwhile by a press is as good; one of a scene edited since follows the edits when
        // next asked, as any other.
        if (hitIndex_ || watcher->future().resultCount() == 0)
            return;
        hitIndex_ = watcher->result();
        // The revision from when the work began, not the present one. If the scene was edited
        // meanwhile the two differ, and the next lookup makes the index follow the edit.
        hitIndex_->revision = revision;
    });
    // The worker holds its own `Scene` value, so it does not read the model while the canvas goes
    // on editing.
    watcher->setFuture(QtConcurrent::run(&CanvasSceneCache::backgroundPool(), [scene = model_.scene()] {
        return std::make_shared<HitIndex>(scene);
    }));
}

// An object exactly under the point wins over a higher one that is merely close; only when nothing
// is hit exactly are 8 screen pixels of tolerance allowed. At zoom 2 that is 4 scene units, at
// zoom 0.5 it is 16.
std::optional<SceneObject> CanvasView::object(Point point) const {
    if (!point.isFinite())
        return std::nullopt;
    if (const HitIndex* index = hitIndex()) {
        const auto exact = index->hit(point, 0);
        if (exact && *exact)
            return *exact;
        // An answer from the index is final even if it holds no object. Only when the index
        // declines one of the two searches does the scene get asked below.
        if (exact)
            if (const auto near = index->hit(point, 8 / zoom_))
                return *near;
    }
    const Scene& scene = model_.scene();
    if (auto hit = scene.hitTest(point, 0))
        return hit;
    return scene.hitTest(point, 8 / zoom_);
}

// Tests the controls of the selection chrome, built from `chromeScene()` and not straight from the
// model's scene. Where two controls overlap, the first in the geometry's order wins.
std::optional<SelectionControl> CanvasView::selectedExteriorControl(Point point) const {
    if (!point.isFinite())
        return std::nullopt;
    for (const SelectionChromeGeometry& g : selectionGeometry(chromeScene()))
        for (const SelectionControl& control : g.controls)
            if (control.hitRect.contains(point))
                return control;
    return std::nullopt;
}

// A corner control of this mark's own chrome comes first; otherwise the nearest corner of the
// bounds counts if it is close enough.
std::optional<int> CanvasView::shapeCorner(Point point, const Mark& mark) const {
    if (const auto control = selectedExteriorControl(point))
        if (control->id == mark.id && control->role.kind == SelectionControlRole::Kind::corner)
            return control->role.index;
    const Rect b = mark.bounds();
    const auto [corner, d] = nearestCorner(point, b);
    // A third of the shorter side, at least 1 unit and at most 12 screen pixels. At zoom 1 a box
    // 30 by 90 gives 10, which leaves the middle third of its short side free of corners; a box 60
    // by 90 would give 20 and is held to 12.
    const double r = std::min(std::max(std::min(b.width(), b.height()) / 3, 1.0), 12 / zoom_);
    if (d <= r)
        return corner;
    return std::nullopt;
}

// For a line or arrow, `point` is the end being tested, not the pointer. It lets the radius shrink
// when the bend handle is near that end; without it only the distance between the ends counts.
double CanvasView::endpointHitRadius(const Mark& mark, std::optional<Point> point) const {
    if (lineLike(mark) && !mark.points.isEmpty()) {
        double r =
            std::min(std::max(distance(mark.points.last(), mark.points.first()) / 3, 0.001), 12 / zoom_);
        if (point)
            if (const auto c = curveControl(mark)) {
                // With the ends 30 apart at zoom 1 the radius is 10; a bend handle 15 from this
                // end cuts it to 5. As `bendHitRadius` also keeps to a third of that distance, the
                // two areas cannot overlap. A distance of zero is skipped, or the end could hardly
                // be hit.
                const double t = distance(*c, *point);
                if (t > 0 && std::max(t / 3, 0.001) < r)
                    r = std::max(t / 3, 0.001);
            }
        return r;
    }
    if (mark.tool == Tool::number) {
        const Rect b = mark.bounds();
        return std::min(std::max(std::min(b.width(), b.height()) / 3, 1.0), 12 / zoom_);
    }
    return 12 / zoom_;
}

// Starts at 12 screen pixels and shrinks near anything else that can be grabbed: the two ends, and
// for a curved arrow its own stroke.
double CanvasView::bendHitRadius(const Mark& mark, Point control) const {
    double r = 12 / zoom_;
    if (!mark.points.isEmpty()) {
        for (Point end : {mark.points.first(), mark.points.last()}) {
            const double d = distance(end, control);
            if (d > 0 && d / 3 < r)
                r = d / 3;
        }
    }
    if (mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::curve) {
        const std::vector<Segment> segments = mark.strokeSegments();
        double h = std::numeric_limits<double>::infinity();
        // Looks at 32 segments at most, which bounds the work on each pointer move. Without
        // segments the distance stays infinite and the radius is left alone.
        for (std::size_t i = 0; i < segments.size() && i < 32; ++i)
            h = std::min(h, arrow::distanceToSegment(control, segments[i].start, segments[i].end));
        // Half the gap leaves room to grab the stroke beside the handle: 8 units away gives a
        // radius of 4. A handle lying on the stroke is exempt, as its radius would fall to
        // nothing.
        if (h > 0.001 && h / 2 < r)
            r = h / 2;
    }
    // Callers compare with a strict less-than, so a radius of zero could not be hit even at its
    // centre.
    return std::max(r, 0.001);
}

// Answers for exactly one selected mark that is visible and unlocked; a selected sticker finds no
// mark and gives false. Chrome controls are asked first, then the handles that the kind of mark
// has.
bool CanvasView::selectedControlHit(Point point) const {
    if (!point.isFinite() || model_.selected().size() != 1)
        return false;
    const Mark* mark = findMark(model_.scene(), *model_.selected().begin());
    if (!mark || !mark->visible || mark->locked)
        return false;
    if (selectedExteriorControl(point))
        return true;
    if (boxResizable(*mark) && shapeCorner(point, *mark))
        return true;
    if (mark->tool == Tool::number) {
        // A number mark has one handle of its own, at the corner with the largest x and y.
        const Rect b = mark->bounds();
        return distance(point, {b.maxX(), b.maxY()}) < endpointHitRadius(*mark, std::nullopt);
    }
    if (lineLike(*mark) && !mark->points.isEmpty()) {
        const Point p0 = mark->points.first(), pn = mark->points.last();
        // Each end passes itself, so that its radius takes account of the bend handle. The ends
        // are asked before the bend.
        if (distance(point, p0) < endpointHitRadius(*mark, p0) ||
            distance(point, pn) < endpointHitRadius(*mark, pn))
            return true;
        if (const auto c = curveControl(*mark))
            return distance(point, *c) < bendHitRadius(*mark, *c);
    }
    return false;
}

// Whether a press here would take hold of the drawing just made, which can be adjusted while its
// tool is still chosen.
bool CanvasView::recentDrawingHit(Point point) const {
    if (!point.isFinite() || !recentDrawingIsCurrent())
        return false;
    const Mark* mark = findMark(model_.scene(), recentDrawing_->id);
    if (!mark || !mark->visible || mark->locked)
        return false;
    // A box counts over its whole inside, even where another object covers it. Lines and numbers
    // below count only at a handle or where they are the topmost object hit.
    if (boxResizable(*mark))
        return mark->bounds().contains(point) || shapeCorner(point, *mark).has_value();
    if (lineLike(*mark) || mark->tool == Tool::number) {
        if (selectedControlHit(point))
            return true;
        const auto hit = object(point);
        return hit && hit->id() == mark->id;
    }
    return false;
}

// The meaning of the number depends on the mode: a raw resize handle while a region is captured,
// otherwise a corner from 0 to 3. Callers must read it under the same mode.
std::optional<int> CanvasView::selectionControlIndex(Point point, const Rect& rect) const {
    if (!point.isFinite())
        return std::nullopt;
    if (regionCaptureMode_) {
        if (const auto handle = CaptureSelectionGeometry::resizeHandle(point, rect, zoom_))
            return captureResizeHandle::rawValue(*handle);
        return std::nullopt;
    }
    const auto [corner, d] = nearestCorner(point, rect);
    if (d <= 10 / zoom_)
        return corner;
    return std::nullopt;
}

// Finds the handles of a single selected object whose chrome shows no controls, inside the
// selection rectangle only. Where chrome controls exist they answer for themselves, so this
// returns false.
bool CanvasView::selectedDirectControlFallback(Point point) const {
    if (!point.isFinite() || !selectionRect_)
        return false;
    if (model_.tool() != Tool::select && !recentDrawingIsCurrent())
        return false;
    if (!containsInclusive(*selectionRect_, point) || model_.selected().size() != 1)
        return false;
    const QList<SelectionChromeGeometry> geometry = selectionGeometry(chromeScene());
    if (geometry.isEmpty() || !geometry.first().controls.isEmpty())
        return false;
    const Scene& scene = model_.scene();
    const QUuid id = geometry.first().id;
    if (const Sticker* sticker = findSticker(scene, id)) {
        if (!sticker->visible || sticker->locked)
            return false;
        return distance(point, {sticker->frame.maxX(), sticker->frame.maxY()}) <= 12 / zoom_;
    }
    const Mark* mark = findMark(scene, id);
    if (!mark || !mark->visible || mark->locked)
        return false;
    // Text has its own handle position. For it `endpointHitRadius` reaches its last line and gives
    // 12 screen pixels.
    if (mark->tool == Tool::text)
        return distance(point, resizeHandle(*mark)) <= endpointHitRadius(*mark, std::nullopt);
    return selectedControlHit(point);
}

// Whether a press would move the region itself. Handles refuse first, then the border accepts
// whatever the tool, and the inside accepts only with the select tool and nothing else to grab.
bool CanvasView::lockedRegionCanMove(Point point) const {
    if (!point.isFinite() || !selectionRect_)
        return false;
    const Rect region = *selectionRect_;
    if (selectionControlIndex(point, region) || selectedDirectControlFallback(point))
        return false;
    if (CaptureSelectionGeometry::isOnBorder(point, region, zoom_))
        return true;
    if (selectedControlHit(point) || recentDrawingHit(point) || model_.tool() != Tool::select ||
        object(point))
        return false;
    // `object` has found nothing here, yet the point may lie in the empty middle of the selected
    // shape. That area belongs to the shape, so the region must not move from it.
    if (model_.selected().size() == 1) {
        const Mark* mark = findMark(model_.scene(), *model_.selected().begin());
        if (mark && mark->visible && !mark->locked && boxResizable(*mark) && mark->bounds().contains(point))
            return false;
    }
    return region.contains(point) && !selectedExteriorControl(point);
}

std::optional<Qt::CursorShape> CanvasView::annotationControlCursor(Point point) const {
    const auto control = selectedExteriorControl(point);
    if (!control)
        return std::nullopt;
    if (control->role.kind == SelectionControlRole::Kind::width) {
        // Picks the axis nearer to the turned text. At 0.5 radians the sine is 0.48 and the cosine
        // 0.88, so the cursor stays horizontal; past 45 degrees it turns vertical.
        if (const Mark* mark = findMark(chromeScene(), control->id))
            return std::abs(std::sin(mark->textRotation)) > std::abs(std::cos(mark->textRotation))
                       ? Qt::SizeVerCursor
                       : Qt::SizeHorCursor;
    }
    return Qt::CrossCursor;
}

// The first match wins: a gesture under way keeps its cursor wherever the pointer goes, and only
// then is the point tested.
Qt::CursorShape CanvasView::captureCursor(Point point) const {
    const Qt::CursorShape tool = canvasCursors::toolCursor(model_.tool());
    if (captureResize_)
        return canvasCursors::resizeCursor(captureResize_->handle);
    if (selectionDragging_)
        return Qt::ClosedHandCursor;
    if (selectionMode_)
        return Qt::CrossCursor;
    const bool adjusting = model_.tool() == Tool::select || recentDrawingIsCurrent();
    if (adjusting)
        if (const auto cursor = annotationControlCursor(point))
            return *cursor;
    if (!selectionRect_)
        return tool;
    if (const auto handle = CaptureSelectionGeometry::resizeHandle(point, *selectionRect_, zoom_))
        return canvasCursors::resizeCursor(*handle);
    if (selectedDirectControlFallback(point))
        return Qt::CrossCursor;
    if (lockedRegionCanMove(point))
        return Qt::OpenHandCursor;
    // A drawing tool with no drawing left to adjust still shows the region's handles and border
    // above, but no cursor for objects.
    if (!adjusting)
        return tool;
    if (selectedControlHit(point))
        return Qt::CrossCursor;
    if (model_.tool() == Tool::select) {
        const auto hit = object(point);
        if (hit && model_.selected().contains(hit->id()))
            return Qt::OpenHandCursor;
    }
    if (recentDrawingHit(point))
        return Qt::OpenHandCursor;
    return tool;
}

Qt::CursorShape CanvasView::cursorAt(Point p) const {
    // The cursor areas in the order they are laid down; a later area lies on top of an earlier one.
    Qt::CursorShape cursor = selectionMode_ ? Qt::CrossCursor : canvasCursors::toolCursor(model_.tool());
    if (!p.isFinite())
        return cursor;
    const Rect bounds(0, 0, logicalSize_.width, logicalSize_.height);
    // Clips an area to the canvas, so the parts of edges and handles that stick out of it do not
    // count.
    const auto within = [&](const Rect& r) {
        return r.intersection(bounds).contains(p);
    };
    if (regionCaptureMode_ && !selectionMode_ && selectionRect_) {
        const Rect r = *selectionRect_;
        // The strips straddle the edges: at zoom 2 each is 6 units wide, 3 on either side.
        const double band = 6 / zoom_, wide = 12 / zoom_;
        if (model_.tool() == Tool::select && within(r))
            cursor = Qt::OpenHandCursor;
        for (const Rect& edge : {Rect(r.minX(), r.minY() - band, r.width(), wide),
                                 Rect(r.minX(), r.maxY() - band, r.width(), wide),
                                 Rect(r.minX() - band, r.minY(), wide, r.height()),
                                 Rect(r.maxX() - band, r.minY(), wide, r.height())})
            if (within(edge))
                cursor = Qt::OpenHandCursor;
        const double half = 5 / zoom_;
        // Laid after the strips so that a handle wins where it sits on an edge.
        for (CaptureResizeHandle handle : captureResizeHandle::allCases) {
            const Point c = CaptureSelectionGeometry::center(handle, r, zoom_);
            if (within(Rect(c.x - half, c.y - half, 2 * half, 2 * half)))
                cursor = canvasCursors::resizeCursor(handle);
        }
    }
    const Scene& scene = model_.scene();
    if ((model_.tool() == Tool::select || recentDrawingIsCurrent()) && model_.selected().size() == 1) {
        const QUuid id = *model_.selected().begin();
        const Mark* mark = nullptr;
        // One object has the id: the selection's own lookup finds it without reading every mark.
        if (!scene.hasValidLayerOrder())
            mark = findMark(scene, id);
        else if (const QList<qsizetype> found = selectedMarkIndices(scene, {id}); !found.isEmpty())
            mark = &scene.marks()[found.first()];
        if (mark && mark->visible && !mark->locked) {
            if (boxResizable(*mark) || mark->tool == Tool::number) {
                if (within(mark->bounds()))
                    cursor = Qt::OpenHandCursor;
            } else if (lineLike(*mark)) {
                const double grow = 6 / zoom_;
                // The box around each segment is used, not the distance to it. From (0, 0) to
                // (100, 50) at zoom 1 it covers (-6, -6) to (106, 56), so a slanted segment takes
                // in more than its stroke.
                for (const Segment& s : mark->strokeSegments()) {
                    const Point ends[] = {s.start, s.end};
                    if (within(Rect::enclosing(ends).insetBy(-grow, -grow)))
                        cursor = Qt::OpenHandCursor;
                }
                if (const auto badge = mark->numberedArrowBadgeBounds())
                    if (within(*badge))
                        cursor = Qt::OpenHandCursor;
            }
        }
    }
    for (const SelectionChromeGeometry& g : selectionGeometry(chromeScene()))
        for (const SelectionControl& control : g.controls)
            if (control.hitRect.contains(p))
                cursor = control.role.kind == SelectionControlRole::Kind::width ? Qt::SizeHorCursor
                                                                                : Qt::CrossCursor;
    // Laid last, so within a selected sticker's frame the open hand replaces whatever the areas
    // above gave.
    for (const Sticker& sticker : scene.stickers())
        if (sticker.visible && !sticker.locked && model_.selected().contains(sticker.id) &&
            within(sticker.frame))
            cursor = Qt::OpenHandCursor;
    return cursor;
}

} // namespace zavo

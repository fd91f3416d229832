#include "Canvas/CanvasCursors.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureSelectionGeometry.h"
#include "Document/ArrowGeometry.h"
#include "Editing/SceneModel.h"

#include <QHash>
#include <QPair>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace zavo {
namespace {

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

bool lineLike(const Mark& mark) {
    return mark.tool == Tool::line || mark.tool == Tool::arrow;
}

// Inclusive containment, for the tests that count the edges in.
bool containsInclusive(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

} // namespace

// The objects back to front with the area in which each can be hit at the widest tolerance the canvas
// uses, sorted into square cells. A hit test then tries only the objects of the pointer's cell, with the
// scene's own test, so it finds exactly what a walk over every object finds.
struct CanvasView::HitIndex {
    QUuid revision;
    double zoom = 0;
    double margin = 0;
    double cell = 0;
    // The scene indexed, and its objects back to front as a mark's index or -(index + 1) for a
    // sticker's: the marks are read where the scene holds them, not copied.
    Scene scene;
    QList<qsizetype> objects;
    QHash<QPair<qint64, qint64>, QList<int>> cells;
    // Objects too large or too far out for cells; always tried.
    QList<int> everywhere;

    qint64 cellOf(double v) const { return qint64(std::floor(v / cell)); }
    // Coordinates whose cell number fits comfortably in an integer.
    static bool cellable(Point p) { return std::abs(p.x) < 1e12 && std::abs(p.y) < 1e12; }

    std::optional<SceneObject> hit(Point p, double tolerance) const {
        QList<int> candidates = everywhere;
        if (const auto found = cells.constFind({cellOf(p.x), cellOf(p.y)}); found != cells.constEnd())
            candidates += *found;
        std::sort(candidates.begin(), candidates.end(), std::greater<int>());
        for (int i : candidates) {
            const qsizetype object = objects[i];
            if (object < 0) {
                const Sticker& sticker = scene.stickers()[-object - 1];
                if (sticker.visible && sticker.opacity > 0 &&
                    sticker.frame.insetBy(-tolerance, -tolerance).contains(p))
                    return SceneObject(sticker);
            } else if (const Mark& mark = scene.marks()[object]; mark.hitTest(p, tolerance)) {
                return SceneObject(mark);
            }
        }
        return std::nullopt;
    }
};

const CanvasView::HitIndex* CanvasView::hitIndex() const {
    const QUuid revision = currentRevision();
    // Without a history revision there is no way to tell the scene changed: no index.
    if (revision.isNull())
        return nullptr;
    if (hitIndex_ && hitIndex_->revision == revision && hitIndex_->zoom == zoom_)
        return hitIndex_.get();
    auto index = std::make_shared<HitIndex>();
    index->revision = revision;
    index->zoom = zoom_;
    index->margin = 8 / zoom_;
    index->cell = std::max(64.0, 4 * index->margin);
    index->scene = model_.scene();
    const Scene& scene = index->scene;
    {
        // In the renderer's order: a sticker takes the place of a mark with the same id.
        QHash<QUuid, qsizetype> lookup;
        lookup.reserve(scene.marks().size() + scene.stickers().size());
        qsizetype at = 0;
        for (const Mark& mark : scene.marks())
            lookup.insert(mark.id, at++);
        for (qsizetype j = 0; j < scene.stickers().size(); ++j)
            lookup.insert(scene.stickers()[j].id, -(j + 1));
        index->objects.reserve(scene.layerOrder().size());
        for (const QUuid& id : scene.layerOrder())
            if (const auto found = lookup.constFind(id); found != lookup.constEnd())
                index->objects.append(found.value());
    }
    constexpr qint64 largestCellSpan = 4096;
    for (int i = 0; i < index->objects.size(); ++i) {
        const qsizetype object = index->objects[i];
        Rect area;
        if (object < 0) {
            const Sticker& sticker = scene.stickers()[-object - 1];
            if (!sticker.visible || !(sticker.opacity > 0))
                continue;
            area = sticker.frame;
        } else {
            const Mark& mark = scene.marks()[object];
            if (!mark.visible)
                continue;
            area = mark.hitBounds();
        }
        area = area.insetBy(-index->margin, -index->margin);
        if (!area.isFinite() || area.isNull() || !HitIndex::cellable(area.origin) ||
            !HitIndex::cellable({area.maxX(), area.maxY()})) {
            index->everywhere.append(i);
            continue;
        }
        const qint64 x0 = index->cellOf(area.minX()), x1 = index->cellOf(area.maxX());
        const qint64 y0 = index->cellOf(area.minY()), y1 = index->cellOf(area.maxY());
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > largestCellSpan) {
            index->everywhere.append(i);
            continue;
        }
        for (qint64 x = x0; x <= x1; ++x)
            for (qint64 y = y0; y <= y1; ++y)
                index->cells[{x, y}].append(i);
    }
    hitIndex_ = std::move(index);
    return hitIndex_.get();
}

std::optional<SceneObject> CanvasView::object(Point point) const {
    if (!point.isFinite())
        return std::nullopt;
    if (const HitIndex* index = HitIndex::cellable(point) ? hitIndex() : nullptr) {
        if (auto hit = index->hit(point, 0))
            return hit;
        return index->hit(point, 8 / zoom_);
    }
    const Scene& scene = model_.scene();
    if (auto hit = scene.hitTest(point, 0))
        return hit;
    return scene.hitTest(point, 8 / zoom_);
}

std::optional<SelectionControl> CanvasView::selectedExteriorControl(Point point) const {
    if (!point.isFinite())
        return std::nullopt;
    for (const SelectionChromeGeometry& g : selectionGeometry(chromeScene()))
        for (const SelectionControl& control : g.controls)
            if (control.hitRect.contains(point))
                return control;
    return std::nullopt;
}

std::optional<int> CanvasView::shapeCorner(Point point, const Mark& mark) const {
    if (const auto control = selectedExteriorControl(point))
        if (control->id == mark.id && control->role.kind == SelectionControlRole::Kind::corner)
            return control->role.index;
    const Rect b = mark.bounds();
    const auto [corner, d] = nearestCorner(point, b);
    const double r = std::min(std::max(std::min(b.width(), b.height()) / 3, 1.0), 12 / zoom_);
    if (d <= r)
        return corner;
    return std::nullopt;
}

double CanvasView::endpointHitRadius(const Mark& mark, std::optional<Point> point) const {
    if (lineLike(mark) && !mark.points.isEmpty()) {
        double r =
            std::min(std::max(distance(mark.points.last(), mark.points.first()) / 3, 0.001), 12 / zoom_);
        if (point)
            if (const auto c = curveControl(mark)) {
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
        for (std::size_t i = 0; i < segments.size() && i < 32; ++i)
            h = std::min(h, arrow::distanceToSegment(control, segments[i].start, segments[i].end));
        if (h > 0.001 && h / 2 < r)
            r = h / 2;
    }
    return std::max(r, 0.001);
}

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
        const Rect b = mark->bounds();
        return distance(point, {b.maxX(), b.maxY()}) < endpointHitRadius(*mark, std::nullopt);
    }
    if (lineLike(*mark) && !mark->points.isEmpty()) {
        const Point p0 = mark->points.first(), pn = mark->points.last();
        if (distance(point, p0) < endpointHitRadius(*mark, p0) ||
            distance(point, pn) < endpointHitRadius(*mark, pn))
            return true;
        if (const auto c = curveControl(*mark))
            return distance(point, *c) < bendHitRadius(*mark, *c);
    }
    return false;
}

bool CanvasView::recentDrawingHit(Point point) const {
    if (!point.isFinite() || !recentDrawingIsCurrent())
        return false;
    const Mark* mark = findMark(model_.scene(), recentDrawing_->id);
    if (!mark || !mark->visible || mark->locked)
        return false;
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
    if (mark->tool == Tool::text)
        return distance(point, resizeHandle(*mark)) <= endpointHitRadius(*mark, std::nullopt);
    return selectedControlHit(point);
}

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
        if (const Mark* mark = findMark(chromeScene(), control->id))
            return std::abs(std::sin(mark->textRotation)) > std::abs(std::cos(mark->textRotation))
                       ? Qt::SizeVerCursor
                       : Qt::SizeHorCursor;
    }
    return Qt::CrossCursor;
}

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
    const auto within = [&](const Rect& r) {
        return r.intersection(bounds).contains(p);
    };
    if (regionCaptureMode_ && !selectionMode_ && selectionRect_) {
        const Rect r = *selectionRect_;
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
    for (const Sticker& sticker : scene.stickers())
        if (sticker.visible && !sticker.locked && model_.selected().contains(sticker.id) &&
            within(sticker.frame))
            cursor = Qt::OpenHandCursor;
    return cursor;
}

} // namespace zavo

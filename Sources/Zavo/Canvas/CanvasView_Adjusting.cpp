#include "Canvas/CanvasView.h"
#include "Canvas/LineMeasurementGeometry.h"
#include "Document/ShapeAspectGeometry.h"
#include "Editing/SceneModel.h"
#include "Rendering/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavo {
namespace {

bool lineOrArrow(const Mark& mark) {
    return mark.tool == Tool::line || mark.tool == Tool::arrow;
}

bool aspectBox(const Mark& mark) {
    return mark.tool == Tool::rectangle || mark.tool == Tool::ellipse;
}

const Mark* findMark(const Scene& scene, const QUuid& id) {
    for (const Mark& mark : scene.marks())
        if (mark.id == id)
            return &mark;
    return nullptr;
}

qsizetype markIndex(const Scene& scene, const QUuid& id) {
    const auto& marks = scene.marks();
    for (qsizetype i = 0; i < marks.size(); ++i)
        if (marks[i].id == id)
            return i;
    return -1;
}

// The drag shrinks nothing below this many points on a side.
constexpr double smallestSide = 4;

} // namespace

// ---- starting an adjustment without a chrome handle under the pointer

bool CanvasView::beginEndpointAdjustment(Point p, const Mark& mark) {
    if (!mark.visible || mark.locked || mark.points.isEmpty())
        return false;
    const Point end = resizeHandle(mark);
    if (distance(p, end) < endpointHitRadius(mark, end)) {
        setDragScene(model_.scene());
        resizeTarget_ = Target{mark.id, int(mark.points.size() - 1)};
        annotationResizeOrigin_ = end;
        return true;
    }
    if (lineOrArrow(mark)) {
        const Point first = mark.points.first();
        if (distance(p, first) < endpointHitRadius(mark, first)) {
            setDragScene(model_.scene());
            resizeTarget_ = Target{mark.id, 0};
            annotationResizeOrigin_ = first;
            return true;
        }
    }
    if (const auto bend = curveControl(mark); bend && distance(p, *bend) < bendHitRadius(mark, *bend)) {
        setDragScene(model_.scene());
        resizeTarget_ = Target{mark.id, 1};
        annotationResizeOrigin_ = *bend;
        adjustsArrowBend_ = true;
        return true;
    }
    return false;
}

bool CanvasView::beginRecentStrokeAdjustment(Point p) {
    if (!recentDrawingIsCurrent())
        return false;
    const Mark* mark = findMark(model_.scene(), recentDrawing_->id);
    if (!mark || !mark->visible || mark->locked || !(lineOrArrow(*mark) || mark->tool == Tool::number))
        return false;
    const Mark recent = *mark;
    if (beginEndpointAdjustment(p, recent))
        return true;
    if (const auto hit = object(p); hit && hit->id() == recent.id) {
        setDragScene(model_.scene());
        return true;
    }
    return false;
}

bool CanvasView::beginShapeAdjustment(Point p) {
    if (model_.selected().size() != 1)
        return false;
    const QUuid id = *model_.selected().begin();
    const Mark* found = findMark(model_.scene(), id);
    if (!found || !found->visible || found->locked || !boxResizable(*found))
        return false;
    const Mark mark = *found;
    if (const auto corner = shapeCorner(p, mark)) {
        setDragScene(model_.scene());
        shapeResizeTarget_ = Target{mark.id, *corner};
        annotationResizeOrigin_ = corners(mark.bounds())[*corner];
        return true;
    }
    if (mark.bounds().contains(p)) {
        const auto hit = object(p);
        if (!hit || hit->id() == mark.id) {
            setDragScene(model_.scene());
            return true;
        }
    }
    return false;
}

// ---- the text's wrapping width

Mark CanvasView::resizedTextWidth(const Mark& mark, Point delta, bool left, std::optional<double> width) {
    if (mark.points.isEmpty())
        return mark;
    const double current =
        width ? *width : TextLayout::size(mark.text, mark.style, mark.textContainerWidth).width;
    const double theta = mark.textRotation;
    const double along = delta.x * std::cos(theta) + delta.y * std::sin(theta);
    if (along == 0 || !std::isfinite(along))
        return mark;
    const double minimum = mark.style.usesPixelMetrics ? 8 * mark.style.decorationScale : 8;
    double next = std::min(left ? current - along : current + along, Mark::maximumTextContainerWidth);
    next = std::max(next, minimum);
    if (next == current)
        return mark;
    Mark resized = mark;
    resized.textContainerWidth = next;
    if (left) {
        const Point origin = resized.points.first();
        resized.points.first() = {origin.x + std::cos(theta) * (current - next),
                                  origin.y + std::sin(theta) * (current - next)};
    }
    return resized;
}

// ---- one drag event of an adjustment

CanvasView::AdjustOutcome CanvasView::adjustTarget(Scene& working, Point q, Point d,
                                                   Qt::KeyboardModifiers modifiers) {
    const Scene& current = model_.scene();
    const bool shift = modifiers & Qt::ShiftModifier;
    Rect area(0, 0, logicalSize_.width, logicalSize_.height);
    if (regionCaptureMode_ && !selectionMode_ && selectionRect_)
        area = *selectionRect_;

    if (shapeResizeTarget_) {
        const Mark* o = findMark(current, shapeResizeTarget_->id);
        const qsizetype index = markIndex(working, shapeResizeTarget_->id);
        if (!o || !o->visible || o->locked || index < 0)
            return AdjustOutcome::move;
        const Rect bounds = o->bounds();
        const Point anchor = corners(bounds)[(shapeResizeTarget_->index + 2) % 4];
        std::optional<double> ratio;
        if (aspectBox(*o) && o->style.shapeAspectLocked)
            ratio = o->style.shapeAspectRatio ? *o->style.shapeAspectRatio
                                              : bounds.width() / std::max(bounds.height(), 0.001);
        else if (aspectBox(*o) && shift)
            ratio = 1;
        const Rect r = ShapeAspectGeometry::dragging(anchor, q, ratio, area.united(bounds));
        if (r.width() < smallestSide || r.height() < smallestSide)
            return AdjustOutcome::adjusted;
        Mark resized = *o;
        resized.scale(bounds, r);
        working.replaceMark(index, std::move(resized));
        return AdjustOutcome::adjusted;
    }

    if (textWidthTarget_) {
        const Mark* o = findMark(current, textWidthTarget_->id);
        const qsizetype index = markIndex(working, textWidthTarget_->id);
        if (!o || !o->visible || o->locked || index < 0)
            return AdjustOutcome::move;
        working.replaceMark(index, resizedTextWidth(*o, d, textWidthTarget_->index == 1, std::nullopt));
        return AdjustOutcome::adjusted;
    }

    if (!resizeTarget_)
        return AdjustOutcome::move;
    const qsizetype index = markIndex(working, resizeTarget_->id);
    if (index < 0) {
        // A sticker grows from its top-left corner with the pointer's horizontal position.
        const auto& stickers = current.stickers();
        for (const Sticker& sticker : stickers) {
            if (sticker.id != resizeTarget_->id)
                continue;
            const Rect f = sticker.frame;
            if (!(f.width() > 0))
                break;
            Sticker resized = sticker;
            const double w = std::max(q.x - f.minX(), std::min(f.width(), 24.0));
            resized.frame = Rect(f.minX(), f.minY(), w, w * f.height() / f.width());
            const auto& mine = working.stickers();
            for (qsizetype j = 0; j < mine.size(); ++j)
                if (mine[j].id == resized.id)
                    working.replaceSticker(j, resized);
            break;
        }
        return AdjustOutcome::adjusted;
    }
    const Mark* o = findMark(current, resizeTarget_->id);
    if (!o || !o->visible || o->locked)
        return AdjustOutcome::cancel;
    const Rect bounds = o->bounds();
    const double x0 = bounds.minX(), y0 = bounds.minY(), w = bounds.width(), h = bounds.height();

    if (lineOrArrow(*o)) {
        Mark edited = working.marks()[index];
        if (adjustsArrowBend_ && o->points.size() == 2 && edited.points.size() == 2)
            if (const auto bend = curveControl(*o))
                edited.points.insert(1, *bend);
        const int target = resizeTarget_->index;
        if (target < 0 || target >= edited.points.size())
            return AdjustOutcome::cancel;
        if (o->tool == Tool::line && shift && o->points.size() == 2) {
            const Point other = o->points[target == 0 ? 1 : 0];
            edited.points[target] =
                LineMeasurementGeometry::snappedEndpoint(other, q, capturePixelScale(), area.united(bounds));
        } else {
            edited.points[target] = q;
        }
        if (o->tool == Tool::arrow && o->style.arrowKind == ArrowKind::elbow && o->points.size() >= 3 &&
            target != 1 && edited.points.size() >= 3) {
            const Point D = o->points[1] - o->points[0];
            bool horizontal = std::abs(D.y) <= std::abs(D.x);
            if (D == Point{}) {
                const Point P = o->points[1], E = o->points.last();
                horizontal = std::abs(E.y - P.y) >= std::abs(E.x - P.x);
            }
            const Point F = edited.points.first(), L = edited.points.last();
            edited.points[1] = horizontal ? Point{L.x, F.y} : Point{F.x, L.y};
        }
        working.replaceMark(index, std::move(edited));
        return AdjustOutcome::adjusted;
    }

    Mark resized = *o;
    if (o->tool == Tool::text || o->tool == Tool::number) {
        const double m = std::min(w, h);
        const double s0 = m >= 0.001 ? std::min(smallestSide / m, 1.0) : 1.0;
        double diagonal = w * w + h * h;
        if (!(diagonal > 0))
            diagonal = std::numeric_limits<double>::min();
        const double s = std::max(((q.x - x0) * w + (q.y - y0) * h) / diagonal, s0);
        resized.style.decorationScale *= s;
        resized.scale(bounds, Rect(x0, y0, s * w, s * h));
    } else if (aspectBox(*o) && o->style.shapeAspectLocked) {
        const double ratio = o->style.shapeAspectRatio ? *o->style.shapeAspectRatio : w / std::max(h, 0.001);
        const Point held{std::max(q.x, x0 + smallestSide), std::max(q.y, y0 + smallestSide)};
        const Rect r = ShapeAspectGeometry::dragging({x0, y0}, held, ratio, area);
        resized.scale(bounds, r.width() > 0 && r.height() > 0 ? r : bounds);
    } else {
        resized.scale(bounds,
                      Rect(x0, y0, std::max(q.x - x0, smallestSide), std::max(q.y - y0, smallestSide)));
    }
    working.replaceMark(index, std::move(resized));
    return AdjustOutcome::adjusted;
}

} // namespace zavo

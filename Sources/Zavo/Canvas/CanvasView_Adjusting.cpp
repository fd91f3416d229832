/*
 * Turns a press near a mark into a held handle, and each later drag event into an edit of a
 * working scene. The begin functions compare the press with end, bend and corner handles; on a hit
 * they store the model's scene as the drag scene and, when a handle was hit, its owner's id and
 * point index. adjustTarget reads that record and passes the event to the matching adjuster. The
 * adjusters measure from the object as it stands in model_.scene() and write the result into the
 * working scene, so repeated drag events do not pile up.
 */
#include "Canvas/CanvasView.h"
#include "Canvas/LineMeasurementGeometry.h"
#include "Editing/MarkAdjustment.h"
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

// Points into the scene's own list, so the result must not be used after that list changes; null
// when no mark has the id.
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

} // namespace

// ---- starting an adjustment without a chrome handle under the pointer

bool CanvasView::beginEndpointAdjustment(Point p, const Mark& mark) {
    if (!mark.visible || mark.locked || mark.points.isEmpty())
        return false;
    const Point end = resizeHandle(mark);
    if (distance(p, end) < endpointHitRadius(mark, end)) {
        setDragScene(model_.scene());
        // For marks other than lines and arrows the handle is the lower right corner of the
        // bounds; adjustTarget then leaves this index unused.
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
        // In an arrow with two stored points, index 1 is still the end. This flag tells
        // adjustLinePoint to insert the bend there first.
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
    // A hit on the stroke away from its handles records no target, and without a target
    // adjustTarget answers move.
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
    // A press inside the bounds takes hold of the shape even where object() finds nothing, as it
    // may within an unfilled outline. Another object found at that point wins instead.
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
    // The minimum is applied after the maximum and also catches negative widths: pulling the left
    // edge of a 200 wide text 250 to the right gives -50, which becomes 8 without pixel metrics.
    next = std::max(next, minimum);
    if (next == current)
        return mark;
    Mark resized = mark;
    resized.textContainerWidth = next;
    // The origin moves along the text by the width actually lost, after limiting, which keeps the
    // right edge still: from 200 down to 8 it moves 192, not the full drag.
    if (left) {
        const Point origin = resized.points.first();
        resized.points.first() = {origin.x + std::cos(theta) * (current - next),
                                  origin.y + std::sin(theta) * (current - next)};
    }
    return resized;
}

// ---- one drag event of an adjustment

// The held handle picks its adjuster: a shape's corner, a text's wrapping width, a sticker's size, a line's
// point, or another mark's end.
CanvasView::AdjustOutcome CanvasView::adjustTarget(Scene& working, Point q, Point d,
                                                   Qt::KeyboardModifiers modifiers) {
    if (shapeResizeTarget_)
        return adjustShapeCorner(working, q, modifiers & Qt::ShiftModifier);
    if (textWidthTarget_)
        return adjustTextWidth(working, d);
    if (!resizeTarget_)
        return AdjustOutcome::move;
    const qsizetype index = markIndex(working, resizeTarget_->id);
    // A target does not say whether it names a mark or a sticker; an id missing from the working
    // marks is looked up as a sticker.
    if (index < 0)
        return adjustSticker(working, q);
    const Mark* o = findMark(model_.scene(), resizeTarget_->id);
    if (!o || !o->visible || o->locked)
        return AdjustOutcome::cancel;
    if (lineOrArrow(*o))
        return adjustLinePoint(working, index, *o, q, modifiers & Qt::ShiftModifier);
    // The whole mark is rebuilt from the model's mark and the current pointer, so the previous
    // drag event leaves no trace in it.
    working.replaceMark(index, markAdjustment::draggedEnd(*o, q, adjustmentArea()));
    return AdjustOutcome::adjusted;
}

// Within a region capture a shape stays inside the chosen region; elsewhere inside the canvas.
Rect CanvasView::adjustmentArea() const {
    if (regionCaptureMode_ && !selectionMode_ && selectionRect_)
        return *selectionRect_;
    return Rect(0, 0, logicalSize_.width, logicalSize_.height);
}

// A mark that is gone, hidden or locked turns the drag into a move. When draggedCorner gives no
// result, the working scene keeps its last shape and the drag goes on.
CanvasView::AdjustOutcome CanvasView::adjustShapeCorner(Scene& working, Point q, bool shift) {
    const Mark* o = findMark(model_.scene(), shapeResizeTarget_->id);
    const qsizetype index = markIndex(working, shapeResizeTarget_->id);
    if (!o || !o->visible || o->locked || index < 0)
        return AdjustOutcome::move;
    if (auto resized =
            markAdjustment::draggedCorner(*o, shapeResizeTarget_->index, q, shift, adjustmentArea()))
        working.replaceMark(index, std::move(*resized));
    return AdjustOutcome::adjusted;
}

CanvasView::AdjustOutcome CanvasView::adjustTextWidth(Scene& working, Point d) {
    const Mark* o = findMark(model_.scene(), textWidthTarget_->id);
    const qsizetype index = markIndex(working, textWidthTarget_->id);
    if (!o || !o->visible || o->locked || index < 0)
        return AdjustOutcome::move;
    // Index 1 stands for the left edge. No width is passed, so the text is laid out again to
    // measure the current one.
    working.replaceMark(index, resizedTextWidth(*o, d, textWidthTarget_->index == 1, std::nullopt));
    return AdjustOutcome::adjusted;
}

CanvasView::AdjustOutcome CanvasView::adjustSticker(Scene& working, Point q) {
    const auto& stickers = model_.scene().stickers();
    const auto held = std::find_if(stickers.begin(), stickers.end(),
                                   [&](const Sticker& sticker) { return sticker.id == resizeTarget_->id; });
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones.
    if (held == stickers.end() || !(held->frame.width() > 0))
        return AdjustOutcome::adjusted;
    const Sticker resized = markAdjustment::draggedSticker(*held, q);
    const auto& mine = working.stickers();
    // The sticker is found again by id, because its place in the working scene need not match its
    // place in the model.
    for (qsizetype j = 0; j < mine.size(); ++j)
        if (mine[j].id == resized.id)
            working.replaceSticker(j, resized);
    return AdjustOutcome::adjusted;
}

CanvasView::AdjustOutcome CanvasView::adjustLinePoint(Scene& working, qsizetype index, const Mark& o, Point q,
                                                      bool shift) {
    Mark edited = working.marks()[index];
    // Points a, b become a, bend, b, so target 1 now names the bend. The test on the edited mark
    // keeps a bend already present in the working scene from being inserted twice.
    if (adjustsArrowBend_ && o.points.size() == 2 && edited.points.size() == 2)
        if (const auto bend = curveControl(o))
            edited.points.insert(1, *bend);
    const int target = resizeTarget_->index;
    Point endpoint = q;
    // Shift levels a straight line's end to the nearest of the measured angles.
    if (o.tool == Tool::line && shift && o.points.size() == 2)
        endpoint = LineMeasurementGeometry::snappedEndpoint(
            o.points[target == 0 ? 1 : 0], q, capturePixelScale(), adjustmentArea().united(o.bounds()));
    auto moved = markAdjustment::movedPoint(o, std::move(edited), target, endpoint);
    // Without a moved mark the adjustment is given up, unlike a failed corner drag, which carries
    // on.
    if (!moved)
        return AdjustOutcome::cancel;
    working.replaceMark(index, std::move(*moved));
    return AdjustOutcome::adjusted;
}

} // namespace zavo

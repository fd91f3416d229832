/*
 * Turns left-button mouse events on the canvas into pans, region selections, object selections,
 * moves, resizes and new marks. A press records the start position, the scene revision and the
 * tool, then picks a mode by filling one of several optional members. Drags look at which member
 * is set and change a draft mark, a working copy of the scene, the marquee or the region, while
 * the model's own scene stays untouched. Release commits the draft or the working copy and then
 * clears the gesture. A revision or tool change in mid-gesture makes the next drag abandon it.
 */
#include "Canvas/CanvasCursors.h"
#include "Canvas/CanvasView.h"
#include "Canvas/LineMeasurementGeometry.h"
#include "Capture/CaptureAspectGeometry.h"
#include "Capture/CaptureSelectionGeometry.h"
#include "Document/ShapeAspectGeometry.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>
#include <stdexcept>

namespace zavo {
namespace {

bool finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Rounds to the nearest device pixel and converts back to logical units. With a scale of 2, x =
// 10.3 becomes 20.6, rounds to 21 and returns 10.5. Both scale factors must be non-zero.
Point onGrid(Point p, Size scale) {
    return {std::round(p.x * scale.width) / scale.width, std::round(p.y * scale.height) / scale.height};
}

// A canvas error: a typed message that the host shows through its localizer.
class CanvasError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// ---- gesture state

void CanvasView::cancelGesture() {
    // The setters are used here instead of a plain reset because they also repaint the old draft,
    // drop the selection cache and refresh the line measurement.
    setDraft(std::nullopt);
    setDragScene(std::nullopt);
    start_.reset();
    last_.reset();
    resizeTarget_.reset();
    shapeResizeTarget_.reset();
    textWidthTarget_.reset();
    annotationResizeOrigin_.reset();
    adjustsArrowBend_ = false;
    gestureRevision_.reset();
    gestureTool_.reset();
    gestureWindowStart_.reset();
    gestureWindowLast_.reset();
    panOrigin_.reset();
    panWindowStart_.reset();
    marquee_.reset();
    marqueeInitialSelection_.clear();
    selectionAnchor_.reset();
    selectionResizeOffset_ = {};
    captureResize_.reset();
    selectionDragging_ = false;
    moveIndices_.reset();
    // This also forgets a held space bar, so press and release save the flag before calling and
    // put it back afterwards.
    isSpaceDown = false;
    cancelPropertyStylePreview();
    update();
}

// Compares the revision and tool stored at the press with the present ones. An edit or tool switch
// during the drag makes this false, as does having no gesture, since both optionals are then
// empty.
bool CanvasView::gestureIsCurrent() const {
    return gestureRevision_ && *gestureRevision_ == currentRevision() && gestureTool_ &&
           *gestureTool_ == model_.tool();
}

// Tells whether the mark just drawn can still be adjusted while its drawing tool stays active.
// That ends once the tool or the revision changes, or the selection is anything but that one mark.
bool CanvasView::recentDrawingIsCurrent() const {
    if (hosting.requiresExplicitObjectSelection || !recentDrawing_)
        return false;
    return recentDrawing_->tool == model_.tool() && recentDrawing_->revision == currentRevision() &&
           model_.selected() == QSet<QUuid>{recentDrawing_->id};
}

void CanvasView::setDraft(std::optional<Mark> draft) {
    // The old draft is kept until the new one is in place, because invalidateDraft needs both to
    // cover the area the mark leaves and the area it enters.
    const std::optional<Mark> before = std::move(draft_);
    draft_ = std::move(draft);
    if (before || draft_)
        invalidateDraft(before);
    lineMeasurementChanged();
}

void CanvasView::setDragScene(std::optional<Scene> scene) {
    dragScene_ = std::move(scene);
    dropSelectionCache();
    lineMeasurementChanged();
}

// At zoom 2, view x = 100 is logical x = 50. A result that is not finite is passed on, and press
// and drag turn it away.
Point CanvasView::logicalPoint(QPointF viewPoint) const {
    return {viewPoint.x() / zoom_, viewPoint.y() / zoom_};
}

QAbstractScrollArea* CanvasView::enclosingScrollArea() const {
    // The walk goes past the direct parent because Qt puts a scrolled widget inside the area's
    // viewport, not directly inside the area.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    return nullptr;
}

// Takes a logical point. The text chrome is tested in view units, so the point is multiplied by
// the zoom again; its cursor wins over those of the canvas and the region.
void CanvasView::updateCursor(Point p) {
    if (const auto shape = textChromeCursor(QPointF(p.x * zoom_, p.y * zoom_))) {
        setCursor(*shape);
        return;
    }
    setCursor(regionCaptureMode_ ? captureCursor(p) : cursorAt(p));
}

// ---- events: every failure is reported to the host, none leaves the handler

void CanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    try {
        // The edited text's chrome and the text itself take their presses first.
        if (textChromePress(event->position(), event->scenePosition(), 1))
            return;
        press(logicalPoint(event->position()), event->scenePosition(), event->modifiers(), 1);
    } catch (const std::exception& error) {
        // The gesture is cleared before the host hears of the error, so a handler that shows a
        // dialog does not leave a half-finished drag behind it.
        cancelGesture();
        reportError(error);
    }
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    const Point p = logicalPoint(event->position());
    try {
        // A text chrome drag takes the move before the canvas gesture does. Without the left
        // button, a move just refreshes the cursor.
        if (textChromeDrag_ && (event->buttons() & Qt::LeftButton))
            textChromeDragTo(event->scenePosition());
        else if (event->buttons() & Qt::LeftButton)
            drag(p, event->scenePosition(), event->modifiers());
        else if (p.isFinite())
            updateCursor(p);
    } catch (const std::exception& error) {
        cancelGesture();
        reportError(error);
    }
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    try {
        if (textChromeRelease(event->position(), event->scenePosition()))
            return;
        release(logicalPoint(event->position()));
    } catch (const std::exception& error) {
        cancelGesture();
        // cancelGesture leaves this flag alone, and the exception skipped the line at the end of
        // release that clears it.
        mouseTracking_ = false;
        reportError(error);
    }
}

// Qt sends this event in place of the second press of a double click, so it has to start a gesture
// too. The click count of 2 is what lets selectPress open a text mark.
void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    try {
        if (textChromePress(event->position(), event->scenePosition(), 2))
            return;
        press(logicalPoint(event->position()), event->scenePosition(), event->modifiers(), 2);
    } catch (const std::exception& error) {
        cancelGesture();
        reportError(error);
    }
}

// ---- press

void CanvasView::press(Point p, QPointF windowPoint, Qt::KeyboardModifiers modifiers, int clickCount) {
    // If finishText returns false, the press is dropped before any gesture state has changed.
    if (!finishText())
        return;
    // A pointer position that is not a number cannot start anything.
    if (!p.isFinite() || !finite(windowPoint))
        return;

    rememberedRegionMove_ = false;
    // A region exists but objects are being edited. The selected object's handles win over the
    // region's; a press on a region handle or a movable part of the region goes back to region
    // selection; other presses inside draw or select, and those outside are ignored.
    if (regionCaptureMode_ && !selectionMode_ && selectionRect_) {
        const Rect region = *selectionRect_;
        if (selectedExteriorControl(p) || selectedDirectControlFallback(p)) {
            // An ordinary press on the selected object's handle.
        } else if (const auto handle = selectionControlIndex(p, region); handle || lockedRegionCanMove(p)) {
            setSelectionMode(true);
            // True when the region was grabbed to be moved and not by a handle. The selection
            // branch below then starts a move without testing the rectangle again.
            rememberedRegionMove_ = !handle;
        } else if (!region.contains(p)) {
            return;
        }
    }

    if (onInteraction)
        onInteraction();
    setFocus(Qt::MouseFocusReason);
    // The space bar's state belongs to the keyboard, not to the previous gesture, so it is carried
    // across cancelGesture. Without this, space-drag panning could not start.
    const bool space = isSpaceDown;
    const bool regionMove = rememberedRegionMove_;
    cancelGesture();
    isSpaceDown = space;

    Point g = p;
    // A press on a selected object's control keeps its raw position, because the control may lie
    // outside the canvas. Clamping would pull the point off the control, and the lookup further
    // down would miss it.
    if (selectionMode_ || !selectedExteriorControl(p)) {
        g = clamped(p);
        if (selectionMode_)
            g = onGrid(g, capturePixelScale());
    }
    start_ = g;
    last_ = g;
    mouseTracking_ = true;
    gestureRevision_ = currentRevision();
    gestureTool_ = model_.tool();
    // Window positions are kept beside the logical ones because scrolling shifts the canvas under
    // the pointer but leaves window coordinates alone.
    gestureWindowStart_ = windowPoint;
    gestureWindowLast_ = windowPoint;

    if (isSpaceDown) {
        // Without a scroll area there is nothing to pan, so the press goes on as a normal
        // selection or drawing press.
        if (QAbstractScrollArea* area = enclosingScrollArea()) {
            panOrigin_ = QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
            panWindowStart_ = windowPoint;
            return;
        }
    }

    if (selectionMode_) {
        if (onRegionDrag)
            onRegionDrag(true);
        selectionAnchor_.reset();
        bool moving = false;
        if (!selectionRect_) {
            selectionDragging_ = false;
        } else {
            const Rect rect = *selectionRect_;
            // In region capture the unclamped point is tested, so a handle reaching past the
            // canvas edge can still be grabbed.
            const auto index = selectionControlIndex(regionCaptureMode_ ? p : g, rect);
            if (!index) {
                selectionDragging_ = regionMove || rect.contains(g);
                moving = selectionDragging_;
            } else if (regionCaptureMode_) {
                const CaptureResizeHandle handle = *captureResizeHandle::fromRawValue(*index);
                captureResize_ = CaptureResize{handle, rect};
                // Remembers how far from the handle the press landed, so the edge does not jump to
                // the pointer. A handle at 100 pressed at 103 stores 3, and a drag to 110 puts the
                // edge at 107.
                selectionResizeOffset_ = p - captureResizeHandle::point(handle, rect);
                selectionDragging_ = false;
            } else {
                // The corner two places on stays fixed while the grabbed one moves: index 1 gives
                // corner 3, index 3 gives (3 + 2) % 4 = 1. This relies on corners listing them in
                // order around the rectangle.
                selectionAnchor_ = corners(rect)[(*index + 2) % 4];
                selectionDragging_ = false;
            }
        }
        // Neither a move nor a resize was started, so the press replaces the old region with an
        // empty one that grows from this point.
        if (!moving && !selectionAnchor_ && !captureResize_)
            setSelectionRect(Rect(g.x, g.y, 0, 0));
        if (regionCaptureMode_)
            setCursor(captureCursor(p));
        update();
        return;
    }

    regionHistoryActive = false;
    const bool adjusting = model_.tool() == Tool::select || recentDrawingIsCurrent();
    if (adjusting) {
        if (const auto control = selectedExteriorControl(g)) {
            // Drags add the pointer's travel to the control's own position, not to the press
            // point. A control at x = 50 pressed at 53 and dragged by 10 ends at 60, not 63.
            annotationResizeOrigin_ = control->target;
            setDragScene(model_.scene());
            const Target target{control->id, control->role.index};
            switch (control->role.kind) {
            case SelectionControlRole::Kind::corner:
                shapeResizeTarget_ = target;
                break;
            case SelectionControlRole::Kind::endpoint:
                resizeTarget_ = target;
                break;
            case SelectionControlRole::Kind::width:
                textWidthTarget_ = target;
                break;
            case SelectionControlRole::Kind::bend:
                // The bend shares resizeTarget_ with the endpoints, and adjustsArrowBend_ is what
                // tells them apart.
                resizeTarget_ = Target{control->id, 1};
                adjustsArrowBend_ = true;
                break;
            case SelectionControlRole::Kind::scale:
                resizeTarget_ = Target{control->id, 1};
                break;
            }
            return;
        }
        if (beginShapeAdjustment(g) || beginRecentStrokeAdjustment(g))
            return;
    }
    // A press that did not grab the recent mark ends the chance to adjust it under the drawing
    // tool.
    recentDrawing_.reset();
    if (model_.tool() == Tool::mosaic && !base_) {
        cancelGesture();
        reportError(CanvasError(localized(mosaicNeedsImageMessage).toStdString()));
        return;
    }
    if (model_.tool() == Tool::select)
        selectPress(g, modifiers, clickCount);
    else
        drawingPress(g);
}

void CanvasView::selectPress(Point g, Qt::KeyboardModifiers modifiers, int clickCount) {
    const Scene& scene = model_.scene();
    // A double click on unlocked text opens it for editing. On anything else it carries on as an
    // ordinary selection press.
    if (clickCount == 2) {
        const auto hit = object(g);
        if (hit && hit->mark() && hit->mark()->tool == Tool::text && !hit->mark()->locked) {
            beginText(*hit->mark());
            return;
        }
    }
    if (model_.selected().size() == 1) {
        const QUuid id = *model_.selected().begin();
        for (const Sticker& sticker : scene.stickers()) {
            if (sticker.id != id || !sticker.visible || sticker.locked)
                continue;
            const Point corner{sticker.frame.maxX(), sticker.frame.maxY()};
            // Dividing by the zoom keeps the grab radius at 12 view pixels: at zoom 2 it is 6
            // logical units.
            if (distance(g, corner) < 12 / zoom_) {
                resizeTarget_ = Target{id, 1};
                annotationResizeOrigin_ = corner;
                setDragScene(scene);
                return;
            }
        }
        for (const Mark& mark : scene.marks()) {
            if (mark.id != id)
                continue;
            if (!mark.locked && !mark.points.isEmpty() && beginEndpointAdjustment(g, Mark(mark)))
                return;
            break;
        }
    }
    const auto hit = object(g);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (!hit) {
        // With Shift the marquee adds to the current selection, otherwise it starts from nothing.
        // dragMarquee goes back to this set at each step.
        marqueeInitialSelection_ = shift ? model_.selected() : QSet<QUuid>{};
        model_.setSelected(marqueeInitialSelection_);
        marquee_ = Rect(g.x, g.y, 0, 0);
    } else {
        QSet<QUuid> selection = model_.selected();
        if (shift) {
            // Shift toggles the object. Without Shift, pressing an object that is already selected
            // leaves the whole selection alone, so a group can be dragged by one of its members.
            if (selection.contains(hit->id()))
                selection.remove(hit->id());
            else
                selection.insert(hit->id());
        } else if (!selection.contains(hit->id())) {
            selection = {hit->id()};
        }
        model_.setSelected(selection);
        // An object that Shift has just deselected must not start a drag.
        if (model_.selected().contains(hit->id()))
            setDragScene(scene);
        if (const Mark* mark = hit->mark())
            model_.setStyle(mark->style);
    }
    update();
    if (onToolChanged)
        onToolChanged();
}

void CanvasView::drawingPress(Point g) {
    model_.setSelected({});
    model_.setSelectedSticker(std::nullopt);
    InkStyle style = model_.style();
    style.usesPixelMetrics = true;
    const Tool tool = model_.tool();
    if (tool == Tool::text) {
        // Text opens an editor straight away and creates no draft, so a later release has nothing
        // to commit.
        beginText(Mark(Tool::text, {g}, takePendingText().value_or(QString()), style, 1));
        return;
    }
    if (tool == Tool::cover)
        style.color.a = 1;
    // Numbered arrows and number marks count separately; other marks keep 1.
    std::int64_t number = 1;
    const Scene& scene = model_.scene();
    if (tool == Tool::arrow && style.arrowKind == ArrowKind::numbered)
        number = model_.nextAvailableNumber(Tool::arrow, scene.nextArrowNumber);
    else if (tool == Tool::number)
        number = model_.nextAvailableNumber(Tool::number, scene.nextNumber);
    if (number > Mark::maximumNumber) {
        // With no draft and no gesture left, the drags that follow this press do nothing.
        cancelGesture();
        reportError(CoreError::tooLarge());
        return;
    }
    // Both points start at the press. Freehand tools append to them, while the other tools keep
    // replacing the last one.
    setDraft(Mark(tool, {g, g}, QString(), style, number));
}

// ---- drag

void CanvasView::drag(Point p, QPointF windowPoint, Qt::KeyboardModifiers modifiers) {
    if (!gestureIsCurrent()) {
        // A drag may arrive after a press that was turned away; then there is no gesture to
        // cancel.
        if (gestureRevision_)
            cancelGesture();
        return;
    }
    if (!start_)
        return;
    // A position that is not a number moves nothing; the gesture goes on with the next event.
    if (!p.isFinite())
        return;
    if (regionCaptureMode_)
        setCursor(captureCursor(p));
    const bool windowUsable = finite(windowPoint);
    const Size scale = capturePixelScale();

    if (selectionMode_ && captureResize_) {
        const Point handlePoint =
            captureResizeHandle::point(captureResize_->handle, captureResize_->original);
        const Point pressed = handlePoint + selectionResizeOffset_;
        // Subtracting the grab offset alone could keep an edge from reaching the canvas border, so
        // a pointer that has moved towards a border and reached it gives the border itself. With
        // extent 1000, pixel 0.5 and a press at 903 with offset 3, pointer 950 gives 947 but 999.5
        // gives 1000.
        const auto axis = [](double pointer, double atPress, double extent, double pixel, double offset) {
            if (pointer <= 0 && pointer < atPress)
                return 0.0;
            if (pointer > atPress && pointer >= extent - pixel)
                return extent;
            return pointer - offset;
        };
        p = {axis(p.x, pressed.x, logicalSize_.width, 1 / scale.width, selectionResizeOffset_.x),
             axis(p.y, pressed.y, logicalSize_.height, 1 / scale.height, selectionResizeOffset_.y)};
    } else if (selectionMode_ && selectionAnchor_) {
        p = p - selectionResizeOffset_;
    }

    // Travel since the press, in logical units. The window positions are preferred because
    // scrolling does not disturb them: 30 window pixels at zoom 2 are 15 units.
    Point d = p - *start_;
    if (gestureWindowStart_ && windowUsable)
        d = Point{windowPoint.x() - gestureWindowStart_->x(), windowPoint.y() - gestureWindowStart_->y()} *
            (1 / zoom_);

    Point point;
    if (!selectionMode_ && annotationResizeOrigin_) {
        // Back at the press position, the unedited scene is restored, so a release here finds no
        // difference and commits nothing.
        if (d == Point{}) {
            setDragScene(model_.scene());
            if (windowUsable)
                gestureWindowLast_ = windowPoint;
            update();
            return;
        }
        point = *annotationResizeOrigin_ + d;
        const std::optional<Target> target = shapeResizeTarget_ ? shapeResizeTarget_
                                             : resizeTarget_    ? resizeTarget_
                                                                : textWidthTarget_;
        std::optional<Rect> objectBounds;
        if (target) {
            for (const Sticker& sticker : model_.scene().stickers())
                if (sticker.id == target->id)
                    objectBounds = sticker.frame;
            for (const Mark& mark : model_.scene().marks())
                if (mark.id == target->id)
                    objectBounds = mark.bounds();
        }
        if (objectBounds) {
            Rect area(0, 0, logicalSize_.width, logicalSize_.height);
            if (regionCaptureMode_ && !selectionMode_ && selectionRect_)
                area = *selectionRect_;
            // The limits grow to include the object as it was before the gesture, so one that
            // already sticks out is not forced inside. On an 800-wide canvas, an object reaching
            // 900 may still be resized out to 900.
            area = area.united(*objectBounds);
            point = {std::clamp(point.x, area.minX(), area.maxX()),
                     std::clamp(point.y, area.minY(), area.maxY())};
        } else {
            point = clamped(point);
        }
    } else {
        point = clamped(p);
    }
    if (selectionMode_)
        point = onGrid(point, scale);

    // Panning works from the scroll values at the press, so rounding does not build up. From a
    // value of 200, moving the pointer 30 to the right gives 170, and the content follows the
    // hand.
    if (panOrigin_ && panWindowStart_) {
        if (QAbstractScrollArea* area = enclosingScrollArea(); area && windowUsable) {
            // Window coordinates grow downward here, as the canvas's do.
            area->horizontalScrollBar()->setValue(
                int(std::lround(panOrigin_->x() - (windowPoint.x() - panWindowStart_->x()))));
            area->verticalScrollBar()->setValue(
                int(std::lround(panOrigin_->y() - (windowPoint.y() - panWindowStart_->y()))));
        }
        return;
    }

    if (selectionMode_) {
        dragSelectionRect(point);
        // Set after the call, because moving a region measures its step from the previous point.
        last_ = point;
        update();
        return;
    }
    if (marquee_) {
        dragMarquee(point);
    } else if (!dragScene_ && draft_) {
        dragDraft(point, modifiers);
    } else if (dragScene_) {
        dragObjects(point, d, windowPoint, modifiers);
    }
    last_ = point;
    if (windowUsable)
        gestureWindowLast_ = windowPoint;
    // setDraft has already asked for a repaint of the draft's area, so the full repaint is left to
    // the other modes.
    if (!draft_)
        update();
}

void CanvasView::dragSelectionRect(Point point) {
    const Rect image(0, 0, logicalSize_.width, logicalSize_.height);
    const auto ratio = selectionAspectRatio();
    const Size scale = capturePixelScale();
    if (captureResize_) {
        setSelectionRect(CaptureSelectionGeometry::resized(captureResize_->original, captureResize_->handle,
                                                           point, ratio, image, scale));
    } else if (selectionAnchor_) {
        setSelectionRect(CaptureAspectGeometry::dragging(*selectionAnchor_, point, ratio, image, scale));
    } else if (selectionDragging_) {
        if (last_ && selectionRect_) {
            Rect r = selectionRect_->standardized();
            const Point step = point - *last_;
            // Keeps the region whole inside the canvas: at width 300 on a 1000-wide canvas, x
            // stops at 700. The inner max keeps the upper bound from falling below zero, which
            // std::clamp does not allow, if the region is larger than the canvas.
            r.origin.x = std::clamp(r.origin.x + step.x, 0.0, std::max(0.0, logicalSize_.width - r.width()));
            r.origin.y =
                std::clamp(r.origin.y + step.y, 0.0, std::max(0.0, logicalSize_.height - r.height()));
            setSelectionRect(r);
        }
    } else if (start_) {
        setSelectionRect(CaptureAspectGeometry::dragging(*start_, point, ratio, image, scale));
    }
}

void CanvasView::dragMarquee(Point point) {
    // Dragging up or left gives negative sizes, which standardized turns round: from (50, 50) to
    // (20, 30) becomes an origin of (20, 30) and a size of 30 by 20.
    const Rect m = Rect(start_->x, start_->y, point.x - start_->x, point.y - start_->y).standardized();
    marquee_ = m;
    // Rebuilding from the press-time set lets objects drop out again when the marquee shrinks away
    // from them. Locked objects can be selected here, but dragObjects does not move them.
    QSet<QUuid> selection = marqueeInitialSelection_;
    const Scene& scene = model_.scene();
    for (const Sticker& sticker : scene.stickers())
        if (sticker.visible && sticker.frame.intersects(m))
            selection.insert(sticker.id);
    for (const Mark& mark : scene.marks())
        if (mark.visible && mark.hitBounds().intersects(m))
            selection.insert(mark.id);
    model_.setSelected(selection);
}

void CanvasView::dragDraft(Point point, Qt::KeyboardModifiers modifiers) {
    Mark draft = *draft_;
    const Point s = *start_;
    if (draft.tool == Tool::pen || draft.tool == Tool::highlight) {
        draft.points.append(point);
        setDraft(std::move(draft));
        return;
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    Rect area(0, 0, logicalSize_.width, logicalSize_.height);
    if (regionCaptureMode_ && !selectionMode_ && selectionRect_)
        area = *selectionRect_;
    Point end = point;
    const bool box = draft.tool == Tool::rectangle || draft.tool == Tool::ellipse;
    if (box && (draft.style.shapeAspectLocked || shift)) {
        // A locked shape without a stored ratio, or Shift alone, gives a square or a circle.
        const double ratio =
            draft.style.shapeAspectLocked && draft.style.shapeAspectRatio ? *draft.style.shapeAspectRatio : 1;
        const Rect r = ShapeAspectGeometry::dragging(s, point, ratio, area);
        // The mark stores a start and an end, not a rectangle, so the end is the corner on the
        // pointer's side. Dragging left and down from the start picks minX and maxY.
        end = {point.x >= s.x ? r.maxX() : r.minX(), point.y >= s.y ? r.maxY() : r.minY()};
    } else if (draft.tool == Tool::line && shift) {
        end = LineMeasurementGeometry::snappedEndpoint(s, point, capturePixelScale(), area);
    } else if (shift) {
        // The larger travel is used on both axes, which gives a 45 degree diagonal: from (0, 0) to
        // (30, -50) the end becomes (50, -50).
        const double m = std::max(std::abs(point.x - s.x), std::abs(point.y - s.y));
        end = {s.x + (point.x - s.x < 0 ? -m : m), s.y + (point.y - s.y < 0 ? -m : m)};
    }
    if (!end.isFinite())
        return;
    if (draft.points.isEmpty())
        draft.points.append(end);
    else
        draft.points.last() = end;
    setDraft(std::move(draft));
}

void CanvasView::dragObjects(Point point, Point delta, QPointF windowPoint, Qt::KeyboardModifiers modifiers) {
    // Take the working copy out so the edits below change it in place instead of detaching a copy.
    Scene working = std::move(*dragScene_);
    // From here dragScene_ holds a moved-from scene, so a path out of this method must either
    // store the working copy back or cancel the gesture. If something throws, the event handler
    // does the cancelling.
    AdjustOutcome outcome = AdjustOutcome::move;
    if (shapeResizeTarget_ || textWidthTarget_ || resizeTarget_)
        outcome = adjustTarget(working, point, delta, modifiers);
    if (outcome == AdjustOutcome::cancel) {
        cancelGesture();
        return;
    }
    // Moves add up small steps between events, unlike resizes, which measure from the press. The
    // step comes from window positions where possible, so it is not clamped to the canvas.
    if (outcome == AdjustOutcome::move && last_) {
        Point step = point - *last_;
        if (gestureWindowLast_ && finite(windowPoint))
            step =
                Point{windowPoint.x() - gestureWindowLast_->x(), windowPoint.y() - gestureWindowLast_->y()} *
                (1 / zoom_);
        if (step.isFinite() && step != Point{}) {
            if (!moveIndices_) {
                // Which objects move is fixed for the gesture; find them once, not at every event.
                MoveIndices found;
                const QSet<QUuid>& selected = model_.selected();
                const auto& marks = working.marks();
                for (qsizetype i = 0; i < marks.size(); ++i)
                    if (marks[i].visible && !marks[i].locked && selected.contains(marks[i].id))
                        found.marks.append(i);
                const auto& stickers = working.stickers();
                for (qsizetype i = 0; i < stickers.size(); ++i)
                    if (stickers[i].visible && !stickers[i].locked && selected.contains(stickers[i].id))
                        found.stickers.append(i);
                moveIndices_ = std::move(found);
            }
            // These are list positions, not ids, so the order of marks and stickers must stay the
            // same until the gesture ends.
            for (qsizetype i : moveIndices_->marks) {
                Mark moved = working.marks()[i];
                moved.translate(step.x, step.y);
                working.replaceMark(i, std::move(moved));
            }
            for (qsizetype i : moveIndices_->stickers) {
                Sticker moved = working.stickers()[i];
                moved.frame = moved.frame.offsetBy(step.x, step.y);
                working.replaceSticker(i, std::move(moved));
            }
        }
    }
    setDragScene(std::move(working));
}

// ---- release

void CanvasView::release(Point p) {
    if (selectionMode_) {
        recordRegion();
        if (onRegionDrag)
            onRegionDrag(false);
    } else if (gestureIsCurrent()) {
        // The drags have already updated the selection, so the marquee leaves nothing to commit;
        // the host is just told.
        if (marquee_) {
            update();
            if (onToolChanged)
                onToolChanged();
        }
        commitRelease();
    }
    const bool space = isSpaceDown;
    // Has to follow commitRelease, which still reads the draft and the working scene that this
    // clears.
    cancelGesture();
    isSpaceDown = space;
    mouseTracking_ = false;
    if (p.isFinite())
        updateCursor(p);
}

void CanvasView::commitRelease() {
    if (dragScene_) {
        if (*dragScene_ == model_.scene())
            return;
        // Checked before the commit, since the commit changes the revision it compares. Storing
        // the new revision afterwards keeps the same mark adjustable for another drag.
        const bool recent = recentDrawingIsCurrent();
        const Scene scene = *dragScene_;
        if (model_.commit(scene) && recent && recentDrawing_)
            recentDrawing_->revision = currentRevision();
        return;
    }
    if (!draft_)
        return;
    const Mark draft = *draft_;
    const bool lineLike = draft.tool == Tool::line || draft.tool == Tool::arrow;
    // A line or arrow shorter than 2 view pixels counts as a stray click and is dropped; at zoom 4
    // the limit is 0.5 logical units.
    if (lineLike && !draft.points.isEmpty() &&
        distance(draft.points.first(), draft.points.last()) < 2 / zoom_)
        return;
    Scene scene = model_.scene();
    scene.updateMarks([&](MarkList& marks) { marks.append(draft); });
    // The counter moves one past the number used, so 7 is followed by 8, and stops at the maximum.
    // It changes in the same commit as the mark, so the two stay in step.
    if (draft.tool == Tool::number)
        scene.nextNumber = std::min(draft.number + 1, Scene::maximumCounter);
    if (draft.tool == Tool::arrow && draft.style.arrowKind == ArrowKind::numbered)
        scene.nextArrowNumber = std::min(draft.number + 1, Scene::maximumCounter);
    // These marks are committed without being selected or remembered: the host wants selection to
    // be explicit, or the mark is neither box-resizable, a line, an arrow nor a number.
    if (hosting.requiresExplicitObjectSelection ||
        (!boxResizable(draft) && !lineLike && draft.tool != Tool::number)) {
        model_.commit(scene);
        return;
    }
    // The new mark is selected in the same commit and the revision is read after it;
    // recentDrawingIsCurrent needs both to match.
    if (model_.commit(scene, QSet<QUuid>{draft.id}))
        recentDrawing_ = RecentDrawing{draft.id, draft.tool, currentRevision()};
}

} // namespace zavo

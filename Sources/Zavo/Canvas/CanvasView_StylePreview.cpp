/*
 * A style change can be tried out on a separate scene while the model keeps its own, and is then
 * applied for real or dropped. Starting a preview closes any open text and stores a scene, a
 * revision and a selection; each preview call restyles the selected marks in that stored scene.
 * Finishing throws the stored scene away and sends the style down the ordinary editing path, which
 * goes to the open text session if there is one and otherwise to the model.
 */
#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Document/ShapeAspectGeometry.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"

namespace zavo {

bool CanvasView::beginPropertyStylePreview() {
    if (!finishText())
        return false;
    cancelGesture();
    // Taken after finishText and cancelGesture, so whatever those two change is already part of
    // the recorded revision, selection and scene.
    propertyPreviewRevision_ = currentRevision();
    propertyPreviewSelection_ = model_.editableSelection();
    propertyPreviewScene_ = model_.scene();
    dropSelectionCache();
    lineMeasurementChanged();
    return true;
}

bool CanvasView::propertyPreviewIsCurrent() const {
    return propertyPreviewRevision_ && *propertyPreviewRevision_ == currentRevision() &&
           propertyPreviewScene_;
}

void CanvasView::previewPropertyStyle(const InkStyle& style) {
    if (!style.isSafeStoredStyle() || !propertyPreviewIsCurrent())
        return;
    Scene& scene = *propertyPreviewScene_;
    const auto& marks = scene.marks();
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (!propertyPreviewSelection_.contains(marks[i].id))
            continue;
        // The mark is edited as a copy and put back at the same index, so the order of the marks
        // stays as it was.
        Mark restyled = marks[i];
        restyled.style = style;
        scene.replaceMark(i, std::move(restyled));
    }
    dropSelectionCache();
    lineMeasurementChanged();
    update();
}

bool CanvasView::finishPropertyStylePreview(const InkStyle& style) {
    // Must be read before the cancel below, which clears the recorded revision. If the revision
    // has moved on, the preview is still torn down but the style is not applied.
    const bool current = propertyPreviewRevision_ && *propertyPreviewRevision_ == currentRevision();
    cancelPropertyStylePreview();
    return current && updateEditingStyle(style);
}

void CanvasView::cancelPropertyStylePreview() {
    const bool running = propertyPreviewScene_ || propertyPreviewRevision_;
    propertyPreviewScene_.reset();
    propertyPreviewRevision_.reset();
    propertyPreviewSelection_.clear();
    if (running) {
        dropSelectionCache();
        lineMeasurementChanged();
        update();
    }
}

bool CanvasView::updateEditingStyle(const InkStyle& style) {
    if (hasMarkedFieldText())
        return false;
    if (textSession_ && textMark_) {
        if (textSession_->hasMarkedText() || !style.isSafeStoredStyle())
            return false;
        if (style == textMark_->style)
            return true;
        // The style change is one step of the session's own undo, restoring the mark as it was.
        registerTextGeometryUndo(*textMark_);
        textMark_->style = style;
        dropSelectionCache();
        model_.setStyle(style);
        model_.rememberStyle(style, Tool::text);
        post(canvasUndoAvailabilityDidChange);
        layoutAnnotationText();
        update();
        if (onTextChanged)
            onTextChanged();
        post(SceneModel::annotationStyleChanged);
        return true;
    }
    model_.updateStyle(style);
    return true;
}

// An empty ratio is valid and clears both fields: 1.5 stores 1.5 and locks the shape, while
// nullopt stores nothing and unlocks it.
bool CanvasView::setShapeAspectRatio(std::optional<double> ratio) {
    if (ratio && !ShapeAspectGeometry::isValidRatio(ratio))
        return false;
    if (mouseTracking_ || textSession_ || hasMarkedFieldText())
        return false;
    // The property bar's style: the single selected shape's own, else the current one.
    InkStyle style = propertyInkStyle(model_, this);
    style.shapeAspectRatio = ratio;
    style.shapeAspectLocked = ratio.has_value();
    Rect bounds(0, 0, logicalSize_.width, logicalSize_.height);
    if (regionCaptureMode_ && selectionRect_)
        bounds = *selectionRect_;
    model_.updateStyle(style, bounds);
    return true;
}

} // namespace zavo

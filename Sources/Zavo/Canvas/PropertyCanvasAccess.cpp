#include "Canvas/PropertyCanvasAccess.h"

#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"

namespace zavo {

InkStyle propertyInkStyle(const SceneModel& model, const CanvasView* canvas) {
    if (propertyCanvas::hasTextEditor(canvas) || model.tool() != Tool::select || model.selected().size() != 1)
        return model.style();
    const QUuid id = *model.selected().begin();
    for (const Mark& mark : model.scene().marks())
        if (mark.id == id)
            return model.selectedStyle().ink.value_or(model.style());
    return model.style();
}

namespace propertyCanvas {

bool hasTextEditor(const CanvasView* canvas) {
    return canvas && canvas->textMark().has_value();
}

bool hasMarkedFieldText(const CanvasView* canvas) {
    return canvas && canvas->hasMarkedFieldText();
}

bool updateEditingStyle(CanvasView& canvas, const InkStyle& style) {
    // The canvas applies it to the edited text (one step of the text's own undo) or to the selection.
    return !hasMarkedFieldText(&canvas) && canvas.updateEditingStyle(style);
}

bool beginPropertyStylePreview(CanvasView& canvas) {
    return !hasMarkedFieldText(&canvas) && canvas.beginPropertyStylePreview();
}

void previewPropertyStyle(CanvasView& canvas, const InkStyle& style) {
    // Shown on the canvas only: the model and its history are untouched until the drag ends.
    canvas.previewPropertyStyle(style);
}

bool finishPropertyStylePreview(CanvasView& canvas, const InkStyle& style) {
    return canvas.finishPropertyStylePreview(style);
}

bool setShapeAspectRatio(CanvasView& canvas, std::optional<double> ratio) {
    // The canvas checks the ratio and its busy states and refits within the image or capture region.
    return canvas.setShapeAspectRatio(ratio);
}

void focusCanvas(CanvasView* canvas) {
    if (canvas && canvas->window() && canvas->isVisible())
        canvas->setFocus(Qt::OtherFocusReason);
}

} // namespace propertyCanvas
} // namespace zavo

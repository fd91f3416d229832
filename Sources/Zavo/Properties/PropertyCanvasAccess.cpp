#include "Properties/PropertyCanvasAccess.h"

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

bool hasMarkedFieldText(const CanvasView*) {
    // The canvas keeps no composition of its own yet; fields track their own pre-edit text.
    return false;
}

bool updateEditingStyle(CanvasView& canvas, const InkStyle& style) {
    if (hasMarkedFieldText(&canvas) || hasTextEditor(&canvas))
        return false;
    canvas.model().updateStyle(style);
    return true;
}

bool beginPropertyStylePreview(CanvasView& canvas) {
    return !hasMarkedFieldText(&canvas) && !hasTextEditor(&canvas);
}

void previewPropertyStyle(CanvasView& canvas, const InkStyle&) {
    // The canvas draws no interim style of its own yet; the controls show the value meanwhile.
    canvas.update();
}

bool finishPropertyStylePreview(CanvasView& canvas, const InkStyle& style) {
    return updateEditingStyle(canvas, style);
}

bool setShapeAspectRatio(CanvasView& canvas, std::optional<double> ratio) {
    if (ratio && !(*ratio >= 0.01 && *ratio <= 100))
        return false;
    SceneModel& model = canvas.model();
    InkStyle style = propertyInkStyle(model, &canvas);
    if (ratio)
        style.shapeAspectRatio = ratio;
    style.shapeAspectLocked = ratio.has_value();
    if (hasMarkedFieldText(&canvas) || hasTextEditor(&canvas))
        return false;
    // Selected shapes take the ratio within their own bounds.
    std::optional<Rect> bounds;
    for (const Mark& mark : model.scene().marks())
        if (model.selected().contains(mark.id))
            bounds = mark.bounds();
    model.updateStyle(style, ratio ? bounds : std::nullopt);
    return true;
}

void focusCanvas(CanvasView* canvas) {
    if (canvas && canvas->window() && canvas->isVisible())
        canvas->setFocus(Qt::OtherFocusReason);
}

} // namespace propertyCanvas
} // namespace zavo

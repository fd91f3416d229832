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

void focusCanvas(CanvasView* canvas) {
    if (canvas && canvas->window() && canvas->isVisible())
        canvas->setFocus(Qt::OtherFocusReason);
}

} // namespace propertyCanvas
} // namespace zavo

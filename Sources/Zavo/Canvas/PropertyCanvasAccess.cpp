#include "Canvas/PropertyCanvasAccess.h"

#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"

namespace zavo {
namespace {

// The last selected mark's ink found, kept while the scene and the selected id are the very same: every
// property control asks for it on each change and paint, and finding it walks a large scene.
struct FoundInk {
    const SceneModel* model = nullptr;
    QUuid id;
    Scene scene;
    // None when the id is not a mark's, or a sticker of the same id stands before it.
    std::optional<InkStyle> ink;

    bool answers(const SceneModel& asking, const QUuid& selected) const {
        const Scene& now = asking.scene();
        return model == &asking && id == selected && scene.marks().sharesStorageWith(now.marks()) &&
               scene.layerOrder().sharesStorageWith(now.layerOrder()) &&
               scene.stickers().isSharedWith(now.stickers());
    }
};

} // namespace

InkStyle propertyInkStyle(const SceneModel& model, const CanvasView* canvas) {
    if (propertyCanvas::hasTextEditor(canvas) || model.tool() != Tool::select || model.selected().size() != 1)
        return model.style();
    const QUuid id = *model.selected().begin();
    static FoundInk last;
    if (!last.answers(model, id)) {
        std::optional<InkStyle> ink;
        for (const Mark& mark : model.scene().marks()) {
            if (mark.id == id) {
                ink = model.selectedStyle().ink;
                break;
            }
        }
        last = FoundInk{&model, id, model.scene(), ink};
    }
    return last.ink.value_or(model.style());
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

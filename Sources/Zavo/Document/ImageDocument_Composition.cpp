#include "Canvas/CanvasView.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Document/ImageDocument.h"

#include <QTimer>

namespace zavo {

void ImageDocument::watchCompositions() {
    compositionWatch_ = new FieldCompositionWatch(this);
    const QPointer<FieldCompositionWatch> watch(compositionWatch_);
    const QPointer<CanvasView> canvas(canvas_);
    canvas_->markedFieldTextQuery = [watch, canvas] {
        return watch && canvas && watch->composesOutside(*canvas);
    };
    const QPointer<ImageDocument> self(this);
    compositionWatch_->editingEnded = [self] {
        if (self)
            self->finishDeferredUIRebuild();
    };
}

bool ImageDocument::deferUIRebuild() {
    // Rebuilding would take the composing field away under the input method; the rebuild waits for the
    // field's editing to end instead, and requests meanwhile come to one rebuild.
    if (!canvas_->hasMarkedFieldText())
        return false;
    deferredUIRebuild_ = true;
    return true;
}

void ImageDocument::finishDeferredUIRebuild() {
    if (!deferredUIRebuild_)
        return;
    // The field that ended may still be settling (a committed composition is applied right after); the
    // rebuild runs on the next turn and checks again, since the window may have closed or rebuilt by then.
    const QPointer<ImageDocument> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isOpen() && self->deferredUIRebuild_ && !self->canvas_->hasMarkedFieldText())
            self->rebuildUI();
    });
}

} // namespace zavo

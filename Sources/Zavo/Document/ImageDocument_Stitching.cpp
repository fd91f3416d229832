#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "History/CanvasHistory.h"
#include "Localization/Localizer.h"
#include "LongScreenshot/ImageStitchingController.h"

#include <QGuiApplication>

namespace zavo {

ImageStitchingController* ImageDocument::stitchController() const {
    return stitchController_;
}

// One stitching window per document, seeded with the picture as the document shows it now. The finished
// picture opens as a new document, but only while this one is still open; the window is forgotten when
// it closes and closed with the document.
void ImageDocument::showImageStitching() {
    if (!isOpen() || !inputIdle())
        return;
    if (canvas_->mouseTracking() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    if (history().isEditingHistoryAction())
        return;
    if (stitchController_) {
        host_.presentTaskAuxiliary(stitchController_->window(), canvas_, nullptr, true);
        return;
    }
    const QPointer<ImageDocument> self(this);
    auto completed = [self](const QImage& stitched) {
        if (!self || !self->isOpen())
            return;
        // The stitched picture comes forward in a window of its own: the stitching window, closing next,
        // must not hand the keyboard back to this document and raise it over the new one.
        if (self->stitchController_)
            EditingAuxiliaryPresentation::dismiss(self->stitchController_->window(), false);
        LoadedDocument loaded;
        loaded.image = stitched;
        loaded.name = self->host_.localizer().string(QStringLiteral("Stitched image"));
        DocumentRegistry::Opening how;
        how.imageWindow = true;
        self->host_.documents().open(std::move(loaded), how);
    };
    auto closed = [self] {
        if (!self || !self->stitchController_)
            return;
        self->stitchController_->deleteLater();
        self->stitchController_ = nullptr;
    };
    auto* controller =
        new ImageStitchingController(name_, compositePreparation(), std::move(completed), std::move(closed));
    stitchController_ = controller;
    if (!host_.presentTaskAuxiliary(controller->window(), canvas_, nullptr, true))
        controller->close();
}

} // namespace zavo

#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "Recognition/OCRController.h"
#include "Rendering/SceneRenderer.h"

namespace zavo {

// Recognition, the pixel inspector and stitching all read the finished picture of the document. It is
// rendered on the image work queue from copies and handed over only while the document still shows
// what it was made from, so what they read is always what the user sees.

QImage ImageDocument::renderComposite(const QImage& base, const Scene& scene, Size size) {
    return SceneRenderer::composite(base, scene, size, 1, std::nullopt, false, true);
}

void ImageDocument::cancelOwnedOCR() {
    const std::optional<QUuid> ticket = ownedOCRTicket_;
    ownedOCRTicket_.reset();
    ownedOCRRevision_.reset();
    if (ticket)
        if (OCRController* recognition = host_.ocr())
            recognition->cancelIfCurrent(*ticket);
}

void ImageDocument::recognizeText() {
    prepareComposite(QStringLiteral("Preparing image…"), true,
                     [self = QPointer<ImageDocument>(this)](const QImage& composite, const QUuid& revision,
                                                            const std::optional<QUuid>& ticket) {
                         OCRController* recognition = self ? self->host_.ocr() : nullptr;
                         if (!recognition)
                             return;
                         auto insert = [self, revision](const QString& text) {
                             if (!self)
                                 return false;
                             if (!self->isOpen() || self->currentRevision() != revision) {
                                 self->host_.toast(staleResultMessage, TransientToastContent::Kind::warning);
                                 return false;
                             }
                             if (!self->canvas_->insertAnnotationText(text)) {
                                 self->host_.toast(QStringLiteral("Finish composing text first"));
                                 return false;
                             }
                             if (QWidget* window = self->window()) {
                                 window->raise();
                                 window->activateWindow();
                             }
                             self->canvas_->setFocus();
                             return true;
                         };
                         auto owner = [self, revision] {
                             return self && self->isOpen() && self->preparedResultApplies(revision);
                         };
                         recognition->recognize(composite, self->canvas_, self->window(), std::move(insert),
                                                ticket, std::move(owner));
                     });
}

std::function<QImage(OperationCancellation&)> ImageDocument::compositePreparation() const {
    return [base = base(), scene = shownScene(), size = size()](OperationCancellation& cancellation) {
        cancellation.check();
        return renderComposite(base, scene, size);
    };
}

void ImageDocument::prepareComposite(const QString& title, bool ocr, CompositeDelivery deliver) {
    // Typed values are committed first so the picture shows them; an open composition cannot be.
    if (!inputIdle())
        return;
    const QImage capturedBase = base();
    const Scene capturedScene = shownScene();
    const Size capturedSize = size();
    const QUuid revision = currentRevision();

    const std::shared_ptr<OperationProgress> operation = host_.operations().beginOperation(title, name_);
    const std::shared_ptr<OperationCancellation> token = operation->cancellation();
    registerOperation(operation->id(), token);

    // A newer recognition of this document replaces the older one, which then delivers nothing.
    std::optional<QUuid> ticket;
    if (ocr) {
        // The recognition window's request is this preparation: closing or replacing it cancels the work.
        OCRController* recognition = host_.ocr();
        ticket = recognition ? recognition->beginRequest(token) : QUuid::createUuid();
        ownedOCRTicket_ = ticket;
        ownedOCRRevision_ = revision;
    }

    std::function<QImage()> work = [capturedBase, capturedScene, capturedSize] {
        return renderComposite(capturedBase, capturedScene, capturedSize);
    };
    const QPointer<ImageDocument> self(this);
    ImageWorkQueue::shared().perform<QImage>(
        token, std::move(work), &host_.context(),
        [self, operation, token, revision, ticket, deliver = std::move(deliver)](AsyncResult<QImage> result) {
            auto cleanup = [&] {
                if (self)
                    self->finishOperation(operation->id());
                operation->finish();
            };
            if (!self) {
                cleanup();
                return;
            }
            if (result.error()) {
                self->reportOperationError(result.error(), token);
                cleanup();
                return;
            }
            // Cancelled after the work was done (the window closed while its result was on its way):
            // as quiet as a cancellation that stopped the work.
            if (token->isCancelled()) {
                cleanup();
                return;
            }
            OCRController* recognition = ticket ? self->host_.ocr() : nullptr;
            if (ticket &&
                (self->ownedOCRTicket_ != ticket || (recognition && !recognition->isCurrent(*ticket)))) {
                cleanup();
                return;
            }
            if (!self->isOpen() || !self->preparedResultApplies(revision)) {
                self->host_.toast(staleResultMessage, TransientToastContent::Kind::warning);
                cleanup();
                return;
            }
            try {
                token->commit([&] {
                    if (deliver)
                        deliver(result.get(), revision, ticket);
                });
            } catch (...) {
                self->reportOperationError(std::current_exception(), token);
            }
            cleanup();
        });
}

} // namespace zavo

/*
 * Turns the document as it stands into a picture pinned on the desktop. The main thread settles
 * open input, notes the insertion target and copies the scene and base image; the work queue then
 * encodes them through preparePin. The result returns to the document, which hands the encoded
 * bytes and the captured target to the host. One operation and its cancellation token span both
 * stages, so progress ends only after the host has answered or an earlier exit was taken.
 */
#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageWorkQueue.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Pinning/PreparedPin.h"
#include "Rendering/SceneRenderer.h"

namespace zavo {

void ImageDocument::pinToDesktop() {
    // Typed values in the canvas's input windows and the text being edited become part of the image.
    if (!isOpen() || !canvas_->finishPropertyFieldEditing(nullptr) || !canvas_->finishText())
        return;
    canvas_->cancelGesture();
    // Taken before the encoding starts, so the pin goes to the place that was current when the
    // command was given. Without a target nothing has been registered yet, and returning needs no
    // cleanup.
    const std::optional<DesktopInsertionTarget> target = host_.captureDesktopInsertionTarget();
    if (!target)
        return;
    // Everything the image is made of is taken now: later edits of the document do not reach the pin.
    const Scene scene = history().currentScene();
    const QImage image = base();
    const Size logical = size();
    const ImageOutputOptions options = scene.outputOptions.value_or(canvas_->initialOutputOptions);
    const std::shared_ptr<OperationProgress> operation =
        host_.operations().beginOperation(QStringLiteral("Preparing sticker…"), name_);
    const QUuid operationID = operation->id();
    const std::shared_ptr<OperationCancellation> token = operation->cancellation();
    registerOperation(operationID, token);
    const QPointer<ImageDocument> self(this);
    // Each path out of the callbacks below ends here. The operation is held by the lambda itself,
    // so its progress is finished even when the document has been destroyed.
    auto done = [self, operation, operationID] {
        if (self)
            self->finishOperation(operationID);
        operation->finish();
    };
    ImageWorkQueue::shared().perform<PreparedPin>(
        token,
        [token, scene, image, logical, options] {
            return preparePin(image, scene, logical, options, *token);
        },
        this,
        [self, token, target = *target, done](AsyncResult<PreparedPin> result) {
            if (!self)
                return done();
            if (!result.hasValue()) {
                self->reportOperationError(result.error(), token);
                return done();
            }
            // A window closed meanwhile drops the image without a word.
            if (!self->isOpen())
                return done();
            const PreparedPin& pin = result.get();
            self->host_.pinEncodedImage(pin.png, pin.width, pin.height, target, token, std::nullopt,
                                        [self, token, done](bool, std::exception_ptr error) {
                                            if (self && error)
                                                self->reportOperationError(error, token);
                                            done();
                                        });
        });
}

} // namespace zavo

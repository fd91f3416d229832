// The result panel's output commands: save, copy, open in the image editor, pin to the desktop, cancel.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/CaptureSaving.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ClipboardCopy.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageWorkQueue.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Pinning/PreparedPin.h"
#include "Rendering/SceneRenderer.h"

namespace zavo {

void CaptureResultEditingView::saveImage(const QImage& image, const Scene& scene) {
    if (!isCurrent())
        return;
    const ImageOutputOptions options = outputOptions();
    QPointer<CaptureResultEditingView> self(this);
    CaptureSaveRequest request;
    request.image = image;
    request.scene = scene;
    request.size = editingSize();
    request.options = options;
    request.snapshot = app_->captureOutput().snapshot(options);
    // The panel is the task's window: the save panel opens over it, even while a region overlay of a
    // newer capture, or any other window of the program, is the active one.
    request.sourceWindow = panel_.data();
    request.onBegin = [self](const std::shared_ptr<OperationProgress>& operation) {
        if (!operation)
            return;
        if (self && self->isCurrent()) {
            self->ownedOperations_[operation->id()] = operation->cancellation();
        } else {
            operation->cancellation()->cancel();
            operation->finish();
        }
    };
    request.onFinish = [self](const QUuid& id) {
        if (self)
            self->ownedOperations_.erase(id);
    };
    app_->saveCapture(std::move(request));
}

void CaptureResultEditingView::copyImage() {
    if (!isCurrent() || !canvas_->finishText() || !canvas_->finishPropertyFieldEditing())
        return;
    canvas_->cancelGesture();
    const QUuid revision = canvas_->currentRevision();
    QPointer<CaptureResultEditingView> self(this);
    auto operationID = std::make_shared<QUuid>(QUuid::createUuid());
    ClipboardCopier::Callbacks callbacks;
    callbacks.onBegin = [self, operationID](const std::shared_ptr<OperationCancellation>& token) {
        if (self && self->isCurrent())
            self->ownedOperations_[*operationID] = token;
        else
            token->cancel();
    };
    callbacks.onFinish = [self, operationID] {
        if (self)
            self->ownedOperations_.erase(*operationID);
    };
    callbacks.onCopied = [self, revision] {
        // Work the user began while the image was copied keeps the panel open.
        if (self && self->isCurrent() && self->canvas_->currentRevision() == revision && self->canvasIdle() &&
            self->app_)
            self->app_->dismissResult(self->panel_);
    };
    ClipboardCopier& copier = app_->clipboardCopier();
    copier.copyComposite(editingBase(), model_->scene(), editingSize(), outputOptions(), std::nullopt,
                         std::move(callbacks));
    ownedClipboardID_ = copier.clipboardID();
}

void CaptureResultEditingView::openDocument() {
    if (!isCurrent() || !app_->finishWorkflowInputs())
        return;
    const auto& history = static_cast<const CanvasSceneHistory&>(model_->history()).canvas();
    QPointer<CaptureResultEditingView> self(this);
    if (!app_->openCaptureDocument(editingBase(), model_->scene(), history.persistence(), model_->tool()))
        return;
    if (self && self->app_)
        self->app_->dismissResult(self->panel_);
}

void CaptureResultEditingView::pinToDesktop() {
    if (!isCurrent() || !canvas_->finishPropertyFieldEditing() || !canvas_->finishText())
        return;
    const std::optional<DesktopInsertionTarget> target = app_->captureDesktopInsertionTarget();
    if (!target)
        return;
    canvas_->cancelGesture();
    const QImage image = editingBase();
    const Scene scene = model_->scene();
    const Size size = editingSize();
    const QUuid revision = canvas_->currentRevision();
    const ImageOutputOptions options = outputOptions();
    const std::shared_ptr<OperationProgress> operation =
        app_->operations().beginOperation(QStringLiteral("Preparing sticker…"), QString());
    const std::shared_ptr<OperationCancellation> token = operation->cancellation();
    const QUuid operationID = operation->id();
    ownedOperations_[operationID] = token;
    QPointer<CaptureResultEditingView> self(this);
    auto done = [self, operation, operationID] {
        if (self)
            self->ownedOperations_.erase(operationID);
        operation->finish();
    };
    // Errors reach the user only while the panel still shows the same task and the user did not cancel.
    auto report = [self, revision, token](const std::exception_ptr& error) {
        if (!self || !self->isCurrent() || self->canvas_->currentRevision() != revision || !self->app_)
            return;
        if (token->cancelledBeforeCommit())
            return;
        self->app_->error(error);
    };
    ImageWorkQueue::shared().perform<PreparedPin>(
        token,
        [token, scene, image, size, options] { return preparePin(image, scene, size, options, *token); },
        // The application, not the view, receives the end, so the operation finishes even when the
        // panel went away meanwhile.
        app_.data(),
        [self, token, target = *target, revision, done, report](AsyncResult<PreparedPin> result) {
            if (!result.hasValue()) {
                report(result.error());
                return done();
            }
            // Drawing on the panel meanwhile, or its end, drops the sticker without a word.
            if (!self || !self->isCurrent() || self->canvas_->currentRevision() != revision ||
                !self->canvasIdle() || !self->app_)
                return done();
            const PreparedPin& pin = result.get();
            self->app_->pinEncodedImage(pin.png, pin.width, pin.height, target, token, std::nullopt,
                                        [done, report](bool, std::exception_ptr error) {
                                            if (error)
                                                report(error);
                                            done();
                                        });
        });
}

void CaptureResultEditingView::cancel() {
    // What was being typed is discarded, not committed.
    canvas_->cancelText();
    if (app_)
        app_->dismissResult(panel_);
}

} // namespace zavo

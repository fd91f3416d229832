/*
 * Hands the finished long screenshot to the clipboard, the save flow or an editor document, and
 * opens the settings and editing history panels for its canvas. Copy, save and edit take the same
 * path: commit what is still being typed, then read outputState() and pass its image and scene on,
 * so the state must not be read before the commit. Copy and save also keep a cancellation token in
 * ownedOutputOperations_ while they run. Their callbacks hold a QPointer to the controller, so one
 * that arrives after its destruction does nothing.
 */
#include "Canvas/CanvasView.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Kit/OperationProgress.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Output/ClipboardCopy.h"

namespace zavo {

// Text editing is closed first; property fields are tried only if that succeeds and `textOnly` is
// false. A false result, which a missing canvas also gives, means the caller must drop its
// command.
bool LongCaptureController::commitOutputInputs(bool textOnly) {
    if (!outputCanvas_ || !outputCanvas_->finishText())
        return false;
    return textOnly || outputCanvas_->finishPropertyFieldEditing();
}

bool LongCaptureController::outputCanvasIdle() const {
    return outputCanvas_ && !outputCanvas_->selectionMode() && !outputCanvas_->textMark() &&
           !outputCanvas_->gestureIsCurrent() && !outputCanvas_->hasMarkedFieldText() &&
           !outputCanvas_->hasPendingPropertyField();
}

void LongCaptureController::copyOutput() {
    if (!id_ || !outputCanvas_ || !commitOutputInputs(false))
        return;
    const auto state = outputState();
    if (!state)
        return;
    ClipboardCopier& copier = host_.clipboardCopier();
    const ClipboardCopyOwnership ownership = copier.beginOwnership();
    // The copy may finish after another run has begun, so the token of this run is kept by value
    // for onCopied to compare.
    const QUuid runToken = *id_;
    const QUuid operation = QUuid::createUuid();
    QPointer<LongCaptureController> self(this);
    QPointer<CanvasView> canvas(outputCanvas_);
    ClipboardCopier::Callbacks callbacks;
    // This callback receives no operation ID, so a fresh one is made above and shared with
    // onFinish, which erases the same entry. Saving uses the ID of its progress object instead.
    callbacks.onBegin = [self, operation](const std::shared_ptr<OperationCancellation>& token) {
        if (self && self->id_)
            self->ownedOutputOperations_[operation] = token;
    };
    callbacks.onFinish = [self, operation] {
        if (self)
            self->ownedOutputOperations_.erase(operation);
    };
    // A copy of an untouched, idle result is where the long screenshot ends.
    callbacks.onCopied = [self, canvas, runToken, revision = state->revision] {
        // Closing needs the same run and the same canvas as when the copy was requested; otherwise
        // a late callback would cancel newer work.
        if (!self || !canvas || !self->runs(runToken) || self->outputCanvas_ != canvas)
            return;
        const auto now = self->outputState();
        // If the copy was taken at revision 7 and the scene now stands at 8, the controller stays
        // open, so the later edit is not lost.
        if (!now || now->revision != revision || !self->outputCanvasIdle())
            return;
        self->cancel();
    };
    copier.copyComposite(state->base, state->scene, state->size, state->options, ownership, callbacks);
    ownedClipboardID_ = copier.clipboardID();
}

void LongCaptureController::saveOutput() {
    if (!outputCanvas_ || !commitOutputInputs(false))
        return;
    const auto state = outputState();
    if (!state)
        return;
    CaptureSaveRequest request;
    request.image = state->base;
    request.scene = state->scene;
    request.size = state->size;
    request.options = state->options;
    // The preferences of now, with the canvas's own output options.
    request.snapshot = host_.outputSnapshot(state->options);
    request.sourceWindow = window_.data();
    QPointer<LongCaptureController> self(this);
    request.onBegin = [self](const std::shared_ptr<OperationProgress>& progress) {
        if (self && progress)
            self->ownedOutputOperations_[progress->id()] = progress->cancellation();
    };
    request.onFinish = [self](const QUuid& operation) {
        if (self)
            self->ownedOutputOperations_.erase(operation);
    };
    host_.saveCapture(std::move(request));
}

void LongCaptureController::showGeneralSettings() {
    if (outputCanvas_)
        host_.showTaskSettings(*outputCanvas_);
}

void LongCaptureController::showEditingHistory() {
    if (outputCanvas_)
        host_.showEditingHistory(*outputCanvas_);
}

void LongCaptureController::editOutput() {
    // Property fields are committed too, as Copy and Save do, so that a value just typed reaches the
    // document; a composition still open refuses the command.
    if (!outputCanvas_ || !commitOutputInputs(false))
        return;
    const auto state = outputState();
    if (!state || !outputModel_)
        return;
    // The cast is unchecked: outputModel_ must hold a CanvasSceneHistory here. Its persistence
    // goes along with the image and scene to the opened document.
    const auto& history = static_cast<const CanvasSceneHistory&>(outputModel_->history()).canvas();
    host_.openDocument(state->base, state->scene, documentName, history.persistence());
}

} // namespace zavo

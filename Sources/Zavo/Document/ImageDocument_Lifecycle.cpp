#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "History/CanvasHistory.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "LongScreenshot/ImageStitchingController.h"
#include "Workspace/WorkspaceActions.h"
#include "Workspace/WorkspaceController.h"

#include <QMessageBox>
#include <QPushButton>

namespace zavo {

bool ImageDocument::approveClosing(const QString& message, std::function<void()> afterSaving) {
    if (!canvas_->finishText())
        return false;
    canvas_->cancelGesture();
    if (saving_) {
        host_.toast(savingInProgress);
        return false;
    }
    if (!dirty())
        return true;
    ReviewAnswer answer = ReviewAnswer::cancel;
    const QString question = localized(message);
    if (prompts_.review) {
        answer = prompts_.review(question, name_);
    } else {
        answer = ProductNativeModalPresentation::withModal(nullptr, [&] {
            QMessageBox box(QMessageBox::Warning, question, question);
            box.setInformativeText(name_);
            auto* save = box.addButton(localized(QStringLiteral("Save project")), QMessageBox::AcceptRole);
            auto* cancel = box.addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
            auto* discard =
                box.addButton(localized(QStringLiteral("Discard changes")), QMessageBox::DestructiveRole);
            box.setDefaultButton(save);
            box.exec();
            if (box.clickedButton() == save)
                return ReviewAnswer::saveProject;
            if (box.clickedButton() == discard)
                return ReviewAnswer::discardChanges;
            Q_UNUSED(cancel);
            return ReviewAnswer::cancel;
        });
    }
    switch (answer) {
    case ReviewAnswer::saveProject:
        afterSave_ = std::move(afterSaving);
        saveProject(false);
        return false;
    case ReviewAnswer::discardChanges:
        return true;
    case ReviewAnswer::cancel:
        return false;
    }
    return false;
}

void ImageDocument::closeAction() {
    const QPointer<ImageDocument> self(this);
    std::function<void()> again = [self] {
        if (self)
            self->closeAction();
    };
    if (approveClosing(closingQuestion, again))
        closeDirectly();
}

bool ImageDocument::windowShouldClose() {
    const QPointer<ImageDocument> self(this);
    return approveClosing(closingQuestion, [self] {
        if (self)
            self->closeAction();
    });
}

void ImageDocument::closeDirectly() {
    if (!closing_)
        window_->closeDirectly();
}

void ImageDocument::windowWillClose() {
    if (closing_)
        return;
    closing_ = true;
    // The text recognition this document started is given up first.
    cancelOwnedOCR();
    if (ownedClipboardID_ && *ownedClipboardID_ == host_.clipboardID())
        host_.renewClipboardID();
    ownedClipboardID_.reset();
    for (const auto& [id, cancellation] : documentOperations_)
        if (cancellation)
            cancellation->cancel();
    // The task's auxiliary windows close with it.
    if (stitchController_)
        stitchController_->close();
    EditingAuxiliaryPresentation::closeInputWindows(canvas_);
    // Leaving the list rebuilds the menus and tells the workspace.
    host_.documents().remove(id_);
    if (host_.documents().active() == this)
        host_.documents().setActive(nullptr);
    // The draft goes for good, unless "Copy and finish" has just written it to keep the task recoverable.
    if (!closedByCopy_)
        host_.removeDraft(id_, true);
    // A desktop session this editor stepped back over is all that may be left to return to.
    WorkspaceActions::run(host_.workspace().actions().desktopEditorClosed);
    // The window is not released on close; the document and its window go once the event has ended.
    deleteLater();
}

void ImageDocument::windowDidBecomeKey() {
    // While the quit review runs, the document it will show first must stay the active one.
    if (host_.isReviewingTermination())
        return;
    host_.documents().setActive(this);
    // The editor in front hides the desktop session's overlays; they come back with its next start.
    if (const auto& yield = host_.workspace().actions().desktopYield)
        yield();
}

void ImageDocument::returnHome() {
    if (!canvas_->finishPropertyFieldEditing(nullptr))
        return;
    // Neither the annotation text editor nor a property field may be composing text.
    const TextEditingSession* editor = canvas_->textSession();
    if ((editor && editor->hasMarkedText()) || canvas_->hasMarkedFieldText())
        return;
    if (!host_.canSwitchWorkspace())
        return;
    canvas_->cancelGesture();
    window_->hide();
    host_.showHome();
}

void ImageDocument::clearImage() {
    if (!isOpen() || !host_.canSwitchWorkspace() || !canvas_->finishText())
        return;
    if (saving_) {
        host_.toast(savingInProgress);
        return;
    }
    const Scene& shown = history().currentScene();
    const bool blank = !projectURL_ && !history().canUndo() && !history().canRedo() &&
                       shown.marks().isEmpty() && shown.stickers().isEmpty();
    if (!blank) {
        const QPointer<ImageDocument> self(this);
        if (!approveClosing(clearingQuestion, [self] {
                if (self)
                    self->clearImage();
            }))
            return;
    }
    canvas_->cancelGesture();
    cancelCrop();
    DocumentHost& host = host_;
    closeDirectly();
    host.showEmptyImageWorkspace(true);
}

void ImageDocument::beginCrop() {
    if (cropActive_ || archivedHistoryContext_ || transforming_ || history().isEditingHistoryAction() ||
        !canvas_->finishText())
        return;
    canvas_->cancelGesture();
    cropActive_ = true;
    canvas_->setSelectionMode(true);
    canvas_->selectionHint = QStringLiteral("Return to crop • Escape to cancel");
    // Return and Escape must reach the canvas.
    canvas_->setFocus();
    rebuildUI();
}

void ImageDocument::cancelCrop() {
    // A composition still open in a crop field keeps the selection.
    if (!cropActive_ || canvas_->hasMarkedFieldText())
        return;
    if (!canvas_->regionCaptureMode() && canvas_->selectionMode()) {
        canvas_->setSelectionMode(false);
        if (canvas_->onCancelSelection)
            canvas_->onCancelSelection();
    }
    cropActive_ = false;
    updateStatus();
}

void ImageDocument::reportOperationError(const std::exception_ptr& error,
                                         const std::shared_ptr<OperationCancellation>& cancellation,
                                         bool projectSave) {
    if (!isOpen() || !error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return;
    } catch (...) {
    }
    if (cancellation && cancellation->cancelledBeforeCommit())
        return;
    if (projectSave)
        host_.projectSaveError(error);
    else
        host_.error(error);
}

void ImageDocument::registerOperation(const QUuid& id, std::shared_ptr<OperationCancellation> cancellation) {
    if (!isOpen()) {
        if (cancellation)
            cancellation->cancel();
        return;
    }
    documentOperations_[id] = std::move(cancellation);
}

void ImageDocument::finishOperation(const QUuid& id) {
    documentOperations_.erase(id);
}

} // namespace zavo

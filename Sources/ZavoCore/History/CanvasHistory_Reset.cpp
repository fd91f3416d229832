/*
 * Starts the history over, or goes back to its initial state. Setting an image and clearing
 * everything replace the journal, images and shown state directly and then restart the undo stack,
 * so they cannot be undone. Restoring the initial state is an ordinary journal change through
 * mutate() and can be undone.
 */
#include "Document/ProjectValidation.h"
#include "Foundation/CoreError.h"
#include "History/CanvasHistory.h"

namespace zavo {

// Call this after journal_ and cached_ have their new values, as the single undo entry is copied
// from them.
void CanvasHistory::resetUndoStack() {
    controlUndo_ = {journal_};
    undoCursor_ = 0;
    undoRevisions_ = {cached_.revision};
    previewIndex_.reset();
    editingAction_.reset();
    editingDraft_.reset();
    editingActionSelection_.clear();
    imageCache_.clear();
    // The memo is keyed by cursor and preview position only. One taken at cursor 1 of the old
    // stack would otherwise match cursor 1 of the new one.
    captureUndoCache_.reset();
}

void CanvasHistory::setInitialImage(const QImage& image, std::optional<Size> logicalSize) {
    // An edit of a past action in progress ends here, its draft becoming the start of the new history.
    Scene scene = currentScene();
    const Size size =
        logicalSize.value_or(Size{static_cast<double>(image.width()), static_cast<double>(image.height())});
    const QUuid imageID = QUuid::createUuid();
    resources_ = {{imageID, image}};
    imageCache_.clear();
    // The journal gets the scene before the next statement moves it away. The same image ID links
    // the journal to the entry in resources_.
    setJournal(ActionHistoryJournal(scene, size, imageID));
    cached_ = CanvasState{std::move(scene), image, size, QUuid::createUuid(), "Edit", clock_(), std::nullopt};
    resetUndoStack();
}

bool CanvasHistory::restoreInitial() {
    const auto& imageID = journal_.initialImageID();
    if (imageID && !resources_.contains(*imageID)) {
        notice(CoreError::invalidProject("missing original history image"));
        return false;
    }
    return mutate(false, std::nullopt,
                  [](ActionHistoryJournal& journal) { journal.restoreInitial(std::nullopt); });
}

bool CanvasHistory::clearAllToInitial(bool preservingCurrentGlobals) {
    if (editingAction_)
        return false;
    if (const auto& imageID = journal_.initialImageID(); imageID && !resources_.contains(*imageID)) {
        notice(CoreError::invalidProject("missing original history image"));
        return false;
    }
    // All steps that can throw work on this copy, so a failure returns with the history unchanged.
    ActionHistoryJournal cleared = journal_;
    std::optional<QImage> base;
    try {
        cleared.clearAllToInitial(preservingCurrentGlobals);
        // The image is fetched here because resources_ is emptied below before it is filled again
        // with this one.
        if (cleared.initialImageID()) {
            const auto it = resources_.find(*cleared.initialImageID());
            if (it != resources_.end())
                base = it->second;
        }
        ProjectStore::validateScene(cleared.initialScene(), cleared.initialSize().value_or(Size{1, 1}),
                                    false);
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }

    setJournal(std::move(cleared));
    resources_.clear();
    if (journal_.initialImageID() && base)
        resources_.emplace(*journal_.initialImageID(), *base);
    cached_ = CanvasState{journal_.initialScene(),
                          base,
                          journal_.initialSize(),
                          QUuid::createUuid(),
                          "Edit",
                          clock_(),
                          std::nullopt};
    resetUndoStack();
    // Nothing is left to list, so records() can return this without a replay.
    recordCache_ = QList<HistoryRecord>{};
    return true;
}

} // namespace zavo

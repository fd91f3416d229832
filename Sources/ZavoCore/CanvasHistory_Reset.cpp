#include "CanvasHistory.h"

namespace zavo {

void CanvasHistory::resetUndoStack() {
    controlUndo_ = {journal_};
    undoCursor_ = 0;
    undoRevisions_ = {cached_.revision};
    previewIndex_.reset();
    editingAction_.reset();
    editingDraft_.reset();
    editingActionSelection_.clear();
    imageCache_.clear();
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
    setJournal(ActionHistoryJournal(scene, size, imageID));
    cached_ = CanvasState{std::move(scene), image, size, QUuid::createUuid(), "Edit", clock_(), std::nullopt};
    resetUndoStack();
}

} // namespace zavo

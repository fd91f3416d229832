/*
 * Steps back and forth through the history. While a past position is previewed, a step moves that
 * position within the current actions; otherwise it moves the cursor on the stack of whole
 * journals. Both end in refresh(), and neither is possible while a past action is being edited.
 */
#include "History/CanvasHistory.h"

#include <algorithm>

namespace zavo {

namespace {

// Annotation work: anything beyond the scene-wide settings (frame, output, counters, capture region).
bool containsEdits(const ActionHistoryJournal& journal) {
    // Goes through actions(), not the currentActions() that canRedo() counts. An image edit counts
    // even without mutations.
    return std::any_of(journal.actions().begin(), journal.actions().end(), [](const HistoryAction& action) {
        return action.imageEdit ||
               std::any_of(action.mutations.begin(), action.mutations.end(),
                           [](const HistoryMutation& m) { return m.kind != HistoryMutation::Kind::globals; });
    });
}

} // namespace

bool CanvasHistory::canUndo() const {
    if (editingAction_)
        return false;
    return previewIndex_ ? *previewIndex_ > 0 : undoCursor_ > 0;
}

bool CanvasHistory::canRedo() const {
    if (editingAction_)
        return false;
    if (previewIndex_)
        return *previewIndex_ < journal_.currentActions().size();
    // With three states, cursor 1 allows a redo (2 < 3) and cursor 2 does not.
    return undoCursor_ + 1 < controlUndo_.size();
}

void CanvasHistory::undo() {
    if (canUndo())
        stepUndo(-1);
}

void CanvasHistory::redo() {
    if (canRedo())
        stepUndo(+1);
}

// The caller must have checked canUndo() or canRedo(): the stack cursor is used as an index
// without a bounds check. If the replay fails, the old position, journal and shown state return
// and the error goes to notice().
void CanvasHistory::stepUndo(int direction) {
    const qsizetype previousCursor = undoCursor_;
    const std::optional<std::int64_t> previousPreview = previewIndex_;
    std::optional<ActionHistoryJournal> previousJournal;
    const CanvasState previousState = cached_;
    if (previewIndex_) {
        const std::int64_t count = journal_.currentActions().size();
        previewIndex_ = std::clamp<std::int64_t>(*previewIndex_ + direction, 0, count);
    } else {
        previousJournal = journal_;
        undoCursor_ += direction;
        setJournal(controlUndo_[undoCursor_]);
    }
    try {
        refresh();
    } catch (const std::exception& error) {
        undoCursor_ = previousCursor;
        previewIndex_ = previousPreview;
        if (previousJournal)
            setJournal(std::move(*previousJournal));
        cached_ = previousState;
        imageCache_.clear();
        notice(error);
        return;
    }
    cached_.revision = selectedRevision();
}

bool CanvasHistory::canUndoKeepingCaptureRegion() {
    if (!canUndo() || !currentScene().captureRegion)
        return false;
    if (captureUndoCache_ && captureUndoCache_->cursor == undoCursor_ &&
        captureUndoCache_->preview == previewIndex_)
        return captureUndoCache_->allowed;
    bool allowed = false;
    try {
        // canUndo() held above, so neither the position nor the cursor minus one can be negative.
        const HistoryReplay previous = previewIndex_
                                           ? journal_.replay(*previewIndex_ - 1, false)
                                           : controlUndo_[undoCursor_ - 1].replay(std::nullopt, false);
        const auto& region = previous.scene.captureRegion;
        allowed = region && region->size.width > 0 && region->size.height > 0;
    } catch (const std::exception&) {
        // A state that does not replay cannot be undone into while keeping the region.
    }
    // A failed replay is remembered as false too, so repeated calls at the same position do not
    // try it again.
    captureUndoCache_ = CaptureUndoMemo{undoCursor_, previewIndex_, allowed};
    return allowed;
}

bool CanvasHistory::hasAnnotationHistory() const {
    if (containsEdits(journal_))
        return true;
    // After an undo the annotations may exist only in a state that can be redone, so the newest
    // state on the stack is checked as well.
    return canRedo() && containsEdits(controlUndo_.back());
}

} // namespace zavo

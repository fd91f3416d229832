#include "History/CanvasHistory.h"

namespace zavo {

// ---- the journal-change path

bool CanvasHistory::mutate(bool allowEditing, const std::optional<CanvasState>& prepared,
                           const ChangeStep& change) {
    if (editingAction_ && !allowEditing)
        return false;
    ActionHistoryJournal copy = journal_;
    const std::optional<QList<HistoryRecord>> records = recordCache_;
    try {
        change(copy);
        if (copy == journal_)
            return true;
        // A change after an undo cuts the redo states off the stack; their content stays in the journal.
        if (undoCursor_ + 1 < controlUndo_.size())
            copy.preserveFuture(controlUndo_.back());
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }

    ActionHistoryJournal previousJournal = journal_;
    CanvasState previousState = cached_;
    const std::optional<std::int64_t> previousPreview = previewIndex_;
    setJournal(std::move(copy));
    previewIndex_.reset();
    try {
        if (!prepared) {
            refresh();
        } else {
            // An ordinary edit adds one action at the end. The scene shown is not the one handed in but
            // that action applied to the scene before it, as a replay applies it: a move replays as
            // old + (new - old), which is not always the new position in floating point, and a saved
            // project must replay to exactly what the user sees.
            HistoryReplay replay = journal_.replayingLast(previousState.scene, prepared->scene);
            checkBudget(replay.scene, prepared->base);
            cached_ = *prepared;
            cached_.scene = std::move(replay.scene);
            cached_.size = replay.size;
            cached_.revision = QUuid::createUuid();
            if (records) {
                const QList<HistoryAction> current = journal_.currentActions();
                if (!current.isEmpty() && current.size() == records->size() + 1 &&
                    !replay.records.isEmpty()) {
                    QList<HistoryRecord> extended = *records;
                    extended.append(replay.records.back());
                    recordCache_ = std::move(extended);
                }
            }
        }
    } catch (const std::exception& error) {
        setJournal(std::move(previousJournal));
        previewIndex_ = previousPreview;
        cached_ = std::move(previousState);
        imageCache_.clear();
        notice(error);
        return false;
    }

    controlUndo_.erase(controlUndo_.begin() + undoCursor_ + 1, controlUndo_.end());
    undoRevisions_.erase(undoRevisions_.begin() + undoCursor_ + 1, undoRevisions_.end());
    controlUndo_.append(journal_);
    undoRevisions_.append(cached_.revision);
    if (controlUndo_.size() > maximumUndoStates) {
        controlUndo_.removeFirst();
        undoRevisions_.removeFirst();
    }
    undoCursor_ = controlUndo_.size() - 1;
    return true;
}

// ---- recording

bool CanvasHistory::commit(const Scene& scene) {
    const Scene current = currentScene();
    if (scene == current)
        return true;
    if (editingAction_) {
        editingDraft_ = scene;
        cached_.revision = QUuid::createUuid();
        return true;
    }
    const std::string name = actionName(current, scene);
    const Date now = clock_();
    std::optional<CanvasState> prepared;
    if (!previewIndex_) {
        prepared = cached_;
        prepared->scene = scene;
        prepared->actionName = name;
        prepared->date = now;
    }
    const std::optional<std::int64_t> at = previewIndex_;
    return mutate(false, prepared, [&](ActionHistoryJournal& journal) {
        journal.append(scene, name, now, std::nullopt, std::nullopt, at, current);
    });
}

bool CanvasHistory::append(const CanvasState& state) {
    std::optional<HistoryImageEdit> edit = state.imageEdit;
    std::optional<QUuid> added;
    if (!edit && state.base && !(cached_.base && cached_.base->cacheKey() == state.base->cacheKey())) {
        added = QUuid::createUuid();
        resources_[*added] = *state.base;
        edit = HistoryImageEdit::replace(
            *added, state.size.value_or(Size{static_cast<double>(state.base->width()),
                                             static_cast<double>(state.base->height())}));
    }
    const Scene current = currentScene();
    // A crop or a turn is shown as the replay makes it, image and size included: an earlier image action
    // that is switched on but took no effect leaves the replay's crop elsewhere than the one handed in.
    // A history that does not hold the image it starts from cannot make it; the state handed in stands.
    const std::optional<QUuid> initialImage = journal_.initialImageID();
    const bool replaysImages = initialImage && resources_.count(*initialImage) != 0;
    std::optional<CanvasState> prepared;
    if (!previewIndex_ && !(state.imageEdit && replaysImages))
        prepared = state;
    const std::optional<Size> inputSize = cached_.size;
    const std::optional<std::int64_t> at = previewIndex_;
    const bool recorded = mutate(false, prepared, [&](ActionHistoryJournal& journal) {
        journal.append(state.scene, state.actionName, state.date, edit, inputSize, at, current);
    });
    if (!recorded && added)
        resources_.erase(*added);
    return recorded;
}

bool CanvasHistory::updateImageAction(const QUuid& actionID, const HistoryImageEdit& edit) {
    return mutate(false, std::nullopt,
                  [&](ActionHistoryJournal& journal) { journal.editImageAction(actionID, edit); });
}

bool CanvasHistory::keepVersion() {
    const std::optional<std::int64_t> at = previewIndex_;
    return mutate(false, std::nullopt, [&](ActionHistoryJournal& journal) { journal.keepVersion(at); });
}

bool CanvasHistory::renumberArrowsFromOne() {
    return mutate(false, std::nullopt,
                  [](ActionHistoryJournal& journal) { journal.renumberArrowsFromOne(); });
}

} // namespace zavo

/*
 * Moves the view to past positions, switches actions and versions, and edits a past action.
 * Jumping changes only the preview position, while switching and finishing an edit go through
 * mutate() and become undo steps. An edit runs from beginEditingAction(), through drafts that
 * commit() stores, to finishEditingAction() or cancelEditingAction().
 */
#include "History/CanvasHistory.h"

#include <algorithm>

namespace zavo {

// The result refers to the cache itself, so copy what must outlive the next change. A failed
// replay is cached as an empty list.
const QList<HistoryRecord>& CanvasHistory::records() {
    if (!recordCache_) {
        QList<HistoryRecord> records;
        try {
            records = journal_.replay(std::nullopt, false).records;
        } catch (const std::exception&) {
            // The panel shows an empty list for a journal that does not replay.
        }
        recordCache_ = std::move(records);
    }
    return *recordCache_;
}

// Positions count applied actions: with three actions, 0 shows the start and 3 the last result.
// The journal and undo stack stay, but commit() then records at this position.
void CanvasHistory::jump(std::int64_t position) {
    if (editingAction_)
        return;
    if (position < 0 || position > journal_.currentActions().size())
        return;
    previewIndex_ = position;
    refreshQuietly();
    cached_.revision = selectedRevision();
}

void CanvasHistory::returnToLatest() {
    if (editingAction_)
        return;
    previewIndex_.reset();
    refreshQuietly();
    cached_.revision = undoRevisions_[undoCursor_];
}

void CanvasHistory::cancelEditingAction() {
    editingAction_.reset();
    editingDraft_.reset();
    editingActionSelection_.clear();
    refreshQuietly();
    cached_.revision = selectedRevision();
}

// Replaying as many actions as precede this one gives the size it receives: for index 2, the first
// two are replayed. An action outside the current version, or a failed replay, gives no size.
std::optional<Size> CanvasHistory::inputSize(const QUuid& actionID) const {
    const qsizetype position = journal_.currentVersion().actionIDs.indexOf(actionID);
    if (position < 0)
        return std::nullopt;
    try {
        return journal_.replay(position, false).size;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// If the journal comes out equal, mutate() returns true without adding an undo step.
bool CanvasHistory::setActionsEnabled(const std::set<QUuid>& ids, bool enabled) {
    if (editingAction_)
        return false;
    return mutate(false, std::nullopt,
                  [&](ActionHistoryJournal& journal) { journal.setEnabled(ids, enabled); });
}

bool CanvasHistory::selectVersion(const QUuid& versionID) {
    if (editingAction_)
        return false;
    return mutate(false, std::nullopt,
                  [&](ActionHistoryJournal& journal) { journal.selectVersion(versionID); });
}

bool CanvasHistory::beginEditingAction(const QUuid& requested) {
    // The caller's id may live in this history's own records, which the steps below replace.
    const QUuid actionID = requested;
    if (editingAction_)
        return false;
    const QList<HistoryAction> actions = journal_.currentActions();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](const HistoryAction& action) { return action.id == actionID; });
    if (found == actions.end())
        return false;
    const HistoryAction& action = *found;
    const std::set<QUuid> objectIDs = action.objectIDs();
    const bool changesGlobals =
        std::any_of(action.mutations.begin(), action.mutations.end(),
                    [](const HistoryMutation& m) { return m.kind == HistoryMutation::Kind::globals; });
    // Image edits are changed through updateImageAction(); an action touching neither objects nor
    // globals has nothing to edit.
    if (action.imageEdit || (objectIDs.empty() && !changesGlobals))
        return false;

    const ActionHistoryJournal rememberedJournal = journal_;
    const std::optional<std::int64_t> rememberedPreview = previewIndex_;
    // Both are computed before any member changes, so a throw here needs no rollback.
    std::optional<Scene> draft;
    std::optional<ActionHistoryJournal> preview;
    try {
        draft = journal_.sceneForEditingAction(actionID);
        preview = journal_.enablingActionForPreview(actionID);
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }

    // The state shown is the action's result with the action switched on; the journal itself stays.
    setJournal(std::move(*preview));
    // One past the index, so the action itself is included: index 2 shows the first three actions.
    previewIndex_ = (found - actions.begin()) + 1;
    try {
        refresh();
    } catch (const std::exception& error) {
        setJournal(rememberedJournal);
        previewIndex_ = rememberedPreview;
        refreshQuietly();
        notice(error);
        return false;
    }
    // Only the replay needed the altered journal and position. The recorded ones return, so
    // finishing the edit changes the real journal.
    setJournal(rememberedJournal);
    previewIndex_ = rememberedPreview;

    editingActionSelection_.clear();
    // Only objects present in the draft are selected; IDs of removed ones are dropped.
    for (const QUuid& id : draft->layerOrder()) {
        if (objectIDs.contains(id))
            editingActionSelection_.insert(id);
    }
    editingDraft_ = std::move(draft);
    editingAction_ = actionID;
    // An action that only removed objects leaves nothing to edit.
    if (!objectIDs.empty() && editingActionSelection_.empty()) {
        cancelEditingAction();
        return false;
    }
    cached_.revision = QUuid::createUuid();
    return true;
}

// Returns true when no edit is running. If the change fails, the draft and selection stay, so the
// edit can go on.
bool CanvasHistory::finishEditingAction() {
    if (!editingAction_ || !editingDraft_)
        return true;
    const QUuid actionID = *editingAction_;
    const Scene draft = *editingDraft_;
    // The edit still counts as running here, so mutate() must be told to allow it.
    if (!mutate(true, std::nullopt,
                [&](ActionHistoryJournal& journal) { journal.editAction(actionID, draft); }))
        return false;
    editingAction_.reset();
    editingDraft_.reset();
    editingActionSelection_.clear();
    // An unchanged draft makes mutate() return early without a replay. This one then replaces the
    // past action's view in that case too.
    refreshQuietly();
    cached_.revision = undoRevisions_[undoCursor_];
    return true;
}

} // namespace zavo

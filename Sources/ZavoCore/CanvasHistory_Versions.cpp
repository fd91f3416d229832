/*
 * Moves the canvas between past positions and the latest state, and answers queries by replaying
 * the journal. jump and returnToLatest change previewIndex_ before refreshing and set the revision
 * last; both do nothing while an action is being edited.
 */
#include "CanvasHistory.h"

#include <algorithm>

namespace zavo {

const QList<HistoryRecord>& CanvasHistory::records() {
    if (!recordCache_) {
        QList<HistoryRecord> records;
        try {
            records = journal_.replay(std::nullopt, false).records;
        } catch (const std::exception&) {
            // The panel shows an empty list for a journal that does not replay.
        }
        // An empty list from a failed replay is cached too, so later calls do not replay again
        // while the cache stands.
        recordCache_ = std::move(records);
    }
    return *recordCache_;
}

void CanvasHistory::jump(std::int64_t position) {
    if (editingAction_)
        return;
    // The count itself is a valid position: with 3 actions, 0 to 3 are accepted.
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

} // namespace zavo

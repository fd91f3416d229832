/*
 * Adapts a canvas history to the interface the scene model edits through, passing on its notices
 * and gathering the places that hold badge numbers.
 */
#include "Editing/CanvasSceneHistory.h"

#include "Application/NotificationCenter.h"

namespace zavo {

CanvasSceneHistory::CanvasSceneHistory(std::unique_ptr<CanvasHistory> history,
                                       NotificationCenter& notifications)
    : history_(std::move(history)) {
    // The poster keeps a reference to the notification center, which must outlive the history.
    history_->setNoticePoster(
        [&notifications](const QString& name, const CanvasHistory& sender, const QVariantMap& userInfo) {
            notifications.post(name, &sender, userInfo);
        });
}

badgeNumbering::Sources CanvasSceneHistory::numberingSources() const {
    const QList<ActionHistoryJournal>& states = history_->undoJournals();
    // The newest undo state counts only while it can still be redone.
    const ActionHistoryJournal* newest =
        history_->undoCursor() + 1 < states.size() ? &states.last() : nullptr;
    // With five states, `newest` is null at cursor 4 and the last state at cursor 3.
    return {history_->journal(), newest, &history_->externalNumberReservations, history_->currentScene()};
}

} // namespace zavo

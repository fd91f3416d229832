/*
 * Edits that restructure the journal's versions instead of recording a scene change. keepVersion
 * and restoreInitial run inside update and work on the journal it hands them, forking the current
 * version before they cut its action list or insert into the middle of it. clearAllToInitial
 * instead builds a fresh journal and moves it over this one.
 */
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"

#include <algorithm>

namespace zavo {

void ActionHistoryJournal::keepVersion(std::optional<std::int64_t> at) {
    update([&](ActionHistoryJournal& journal) {
        journal.forkCurrentVersion();
        if (!at)
            return;
        HistoryVersion& kept = journal.mutableCurrentVersion();
        // Clamped to the list: of 5 actions, 3 keeps the first three, 9 keeps five and -2 keeps
        // none.
        kept.actionIDs.resize(
            static_cast<qsizetype>(std::clamp<std::int64_t>(*at, 0, kept.actionIDs.size())));
        // The disabled set may only name actions still listed, so ids cut above leave it too.
        std::erase_if(kept.disabled, [&](const QUuid& id) { return !kept.actionIDs.contains(id); });
    });
}

QUuid ActionHistoryJournal::restoreInitial(std::optional<std::int64_t> at) {
    if (actions_.size() >= maximumActions)
        throw ActionHistoryError::limit();
    return update([&](ActionHistoryJournal& journal) {
        const qsizetype count = journal.currentActions().size();
        const qsizetype position =
            at ? static_cast<qsizetype>(std::clamp<std::int64_t>(*at, 0, count)) : count;
        // Going in at the end leaves the existing order alone, so that case needs no fork.
        if (position < count)
            journal.forkCurrentVersion();
        // A fork lists the same actions, so this is the size where the restoration goes.
        const std::optional<Size> inputSize = journal.replay(position, false).size;

        HistoryAction action;
        action.id = QUuid::createUuid();
        action.name = "Restore initial";
        action.date = Date::now();
        if (initialImageID_ && initialSize_)
            action.imageEdit = HistoryImageEdit::replace(*initialImageID_, *initialSize_);
        action.inputSize = inputSize;
        action.restoresInitial = true;
        journal.mutableCurrentVersion().actionIDs.insert(position, action.id);
        journal.actions_.append(action);
        return action.id;
    });
}

void ActionHistoryJournal::clearAllToInitial(bool preservingCurrentGlobals) {
    Scene scene = preservingCurrentGlobals ? replay().scene : initialScene_;
    scene.setMarks({});
    scene.setStickers({});
    scene.setOrderedIDs({});
    scene.nextArrowNumber = 1;
    scene.nextNumber = 1;
    scene.allowsRepeatedArrowNumbers = false;
    // Built beside the old journal, so a failed budget check leaves this one untouched.
    ActionHistoryJournal cleared(std::move(scene), initialSize_, initialImageID_);
    cleared.requireEditingBudget();
    *this = std::move(cleared);
}

} // namespace zavo

/*
 * Holds the core of the live history: its empty start, its restoration from stored states, the
 * projection and the error notices. The projection works out how many actions each display shows,
 * replays the journals, and switches off groups that span displays but fail on one of them.
 * Restoring fills a fresh history, then checks the budget of every state and projects the live
 * one, so the caller gets a complete history or an exception. The projection reads the live state
 * and the preview but changes neither.
 */
#include "DesktopHistory/DesktopSceneHistory.h"

#include "Foundation/CoreError.h"
#include "Foundation/ZavoError.h"

#include <QHash>
#include <algorithm>

namespace zavo {

bool DesktopSceneHistory::Version::operator==(const Version& other) const {
    return id == other.id && name == other.name && groups == other.groups && journals == other.journals;
}

qsizetype DesktopSceneHistory::State::currentIndex() const {
    for (qsizetype i = 0; i < versions.size(); ++i) {
        if (versions[i].id == current)
            return i;
    }
    // Every operation keeps the current id among the versions; the first version is the safe reading of
    // a state that somehow lost it.
    Q_ASSERT(false);
    return 0;
}

const DesktopSceneHistory::Version& DesktopSceneHistory::State::currentVersion() const {
    return versions[currentIndex()];
}

// Indexing a non-const list detaches shared data first, so edits through this reference leave
// other copies of the state as they were.
DesktopSceneHistory::Version& DesktopSceneHistory::State::currentVersion() {
    return versions[currentIndex()];
}

DesktopSceneHistory::DesktopSceneHistory(Clock clock)
    : numberReservations_(std::make_shared<NumberReservationCache>()), clock_(std::move(clock)) {
    Version original{QUuid::createUuid(), "Original", {}, {}};
    // The id must be read before the version is moved into the list.
    state_.current = original.id;
    state_.versions.append(std::move(original));
}

DesktopSceneHistory DesktopSceneHistory::restoring(QList<State> controlUndo, qsizetype cursor,
                                                   std::optional<std::int64_t> previewIndex, Clock clock) {
    if (controlUndo.isEmpty() || cursor < 0 || cursor >= controlUndo.size())
        throw CoreError::invalidProject("invalid desktop history archive");
    // Applies to every state in the stack, not only the one at the cursor, since undo and redo can
    // make any of them live. currentIndex() relies on this rule.
    for (const State& state : controlUndo) {
        const bool known = std::any_of(state.versions.begin(), state.versions.end(),
                                       [&](const Version& version) { return version.id == state.current; });
        if (!known)
            throw CoreError::invalidProject("invalid desktop history archive");
    }
    DesktopSceneHistory history(std::move(clock));
    // The live state must be copied out before the next line moves the stack away.
    history.state_ = controlUndo[cursor];
    history.controlUndo_ = std::move(controlUndo);
    history.cursor_ = cursor;
    history.previewIndex_ = previewIndex;
    for (const State& state : std::as_const(history.controlUndo_))
        history.validateBudget(state);
    // The result is dropped; only a possible exception matters. It runs last because it reads the
    // state and the preview set above.
    history.projection();
    return history;
}

// Works from the disabled set of each journal's current version. One switched-off action makes the
// whole group count as disabled: with a and b on one display and c on another, disabling c alone
// gives false.
bool DesktopSceneHistory::enabled(const Group& group, const Journals& journals) {
    for (const auto& [display, ids] : group.members) {
        const auto journal = journals.find(display);
        if (journal == journals.end())
            return false;
        const std::set<QUuid>& disabled = journal->second.currentVersion().disabled;
        if (disabled.empty())
            continue;
        for (const QUuid& id : ids) {
            if (disabled.contains(id))
                return false;
        }
    }
    return true;
}

DesktopSceneHistory::Projection DesktopSceneHistory::projection(std::optional<std::int64_t> limit) const {
    return project(limit, nullptr);
}

DesktopSceneHistory::Projection
DesktopSceneHistory::project(std::optional<std::int64_t> limit,
                             std::map<DisplayID, HistoryReplay>* replays) const {
    const Version& version = current();
    const auto groupCount = static_cast<std::int64_t>(version.groups.size());
    // An explicit limit wins over the preview, and the preview over the full count. With 5 groups
    // and a preview of 3, no limit shows 3, a limit of 9 is cut to 5 and -1 becomes 0.
    const std::int64_t effective = limit.value_or(previewIndex_.value_or(groupCount));
    const auto shown = static_cast<qsizetype>(std::clamp<std::int64_t>(effective, 0, groupCount));

    Projection result;
    result.journals = version.journals;
    // Groups list a journal's actions in order, so a plain count marks where to stop. If two
    // groups have 2 and 3 actions on a display and one group is shown, the limit is 2. A display
    // without a part gets 0, so the lookup during replay finds an entry for each journal.
    for (const auto& entry : version.journals) {
        std::int64_t count = 0;
        for (qsizetype i = 0; i < shown; ++i) {
            const auto member = version.groups[i].members.find(entry.first);
            if (member != version.groups[i].members.end())
                count += member->second.size();
        }
        result.actionLimits.emplace(entry.first, count);
    }

    // Only groups that span displays can take effect on one display and not on another.
    QList<const Group*> candidates;
    for (qsizetype i = 0; i < shown; ++i) {
        const Group& group = version.groups[i];
        if (group.members.size() >= 2 && enabled(group, version.journals))
            candidates.append(&group);
    }
    // Returns without replaying, so the caller's replays stay untouched and it must replay the
    // journals itself.
    if (candidates.isEmpty())
        return result;

    // Blocking one group can make a later one fail in turn, so passes repeat until one blocks nothing.
    for (qsizetype pass = 0; pass <= shown; ++pass) {
        std::map<DisplayID, HistoryReplay> replayed;
        // Points into the replays declared just above, which must stay alive and unchanged while
        // the groups are judged.
        std::map<DisplayID, QHash<QUuid, const HistoryRecord*>> recordsByDisplay;
        for (const auto& [display, journal] : result.journals) {
            HistoryReplay& replay =
                replayed.emplace(display, journal.replay(result.actionLimits.at(display), false))
                    .first->second;
            auto& index = recordsByDisplay[display];
            for (const HistoryRecord& record : replay.records)
                index.insert(record.action.id, &record);
        }
        bool blockedAny = false;
        for (const Group* group : std::as_const(candidates)) {
            // Skipping blocked groups makes the loop end: every pass but the last adds at least
            // one, so 3 shown groups need at most 4 passes.
            if (result.blockedGroups.contains(group->id))
                continue;
            bool sound = true;
            for (const auto& [display, ids] : group->members) {
                const auto index = recordsByDisplay.find(display);
                for (const QUuid& id : ids) {
                    const HistoryRecord* record =
                        index == recordsByDisplay.end() ? nullptr : index->second.value(id, nullptr);
                    if (!record || !record->effective || record->inactiveReason) {
                        sound = false;
                        break;
                    }
                }
                if (!sound)
                    break;
            }
            if (sound)
                continue;
            result.blockedGroups.insert(group->id);
            blockedAny = true;
            for (const auto& [display, ids] : group->members) {
                const auto journal = result.journals.find(display);
                if (journal != result.journals.end())
                    journal->second.setEnabled(std::set<QUuid>(ids.begin(), ids.end()), false);
            }
        }
        if (!blockedAny) {
            // Only a pass that blocked nothing has replays that match the final journals. Those of
            // earlier passes were made before a group was switched off.
            if (replays)
                *replays = std::move(replayed);
            break;
        }
    }
    return result;
}

std::string DesktopSceneHistory::noticeMessage(const std::exception& error) {
    // Only the application's own errors supply their text. Any other exception, such as a failed
    // allocation, gives the general sentence.
    if (const auto* own = dynamic_cast<const ZavoError*>(&error))
        return own->message();
    return "Unable to complete";
}

void DesktopSceneHistory::notice(const std::exception& error) const {
    // Without a poster the failure is dropped silently.
    if (!noticePoster_)
        return;
    QVariantMap userInfo;
    userInfo.insert(noticeMessageKey, QString::fromStdString(noticeMessage(error)));
    userInfo.insert(noticeIsErrorKey, true);
    noticePoster_(sceneBudgetNotice, userInfo);
}

} // namespace zavo

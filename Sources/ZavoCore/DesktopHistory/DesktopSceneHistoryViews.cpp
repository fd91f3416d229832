/*
 * Presents a history that spans several displays as plain lists, and adds displays to it. A
 * version holds groups of actions and one journal per display; a group names its actions by
 * display and id, so one shown record is pieced together from several journals. The live state is
 * state_, while controlUndo_ holds the stack of states behind it. Adding a display therefore
 * changes both, and afterwards replaces the cache of number reservations that is filled from them.
 */
#include "DesktopHistory/DesktopSceneHistory.h"

namespace zavo {

namespace {

// The distant past of the platform clock: year 1 of the common era.
constexpr Date distantPast{-63'114'076'800.0};

} // namespace

QList<HistoryVersion> DesktopSceneHistory::versions() const {
    QList<HistoryVersion> result;
    result.reserve(state_.versions.size());
    for (const Version& version : state_.versions) {
        HistoryVersion shown{version.id, version.name, {}, {}};
        shown.actionIDs.reserve(version.groups.size());
        for (const Group& group : version.groups) {
            shown.actionIDs.append(group.id);
            // Judged against the journals of the version being listed, which need not be the
            // current one.
            if (!enabled(group, version.journals))
                shown.disabled.insert(group.id);
        }
        result.append(std::move(shown));
    }
    return result;
}

QList<DesktopSceneHistory::Step> DesktopSceneHistory::steps() const {
    // The opening entry stands before the first group and has no date of its own. The list is thus
    // one longer than the groups: with three groups it has four entries, and group 0 is entry 1.
    QList<Step> result{Step{"Desktop", distantPast}};
    for (const Group& group : current().groups)
        result.append(Step{group.name, group.date});
    return result;
}

// Merges each group of the current version into one record. The journals are replayed first and
// indexed by action id, then each group collects its members from those indexes.
QList<HistoryRecord> DesktopSceneHistory::records() const {
    const Version& version = current();
    Projection projected;
    try {
        projected = projection(static_cast<std::int64_t>(version.groups.size()));
    } catch (const std::exception&) {
        // Without a projection there is nothing to replay for any display, so the whole list is
        // empty. A failure in a single journal below costs only that display.
        return {};
    }
    std::map<DisplayID, QHash<QUuid, HistoryRecord>> recordsByDisplay;
    for (const auto& [display, journal] : projected.journals) {
        try {
            const HistoryReplay replay = journal.replay(std::nullopt, false);
            // Created only after the replay has succeeded, so a display whose replay throws has no
            // index and is skipped in the lookup below.
            auto& index = recordsByDisplay[display];
            for (const HistoryRecord& record : replay.records)
                index.insert(record.action.id, record);
        } catch (const std::exception&) {
            // The display's part of each record is missing; the others still show.
        }
    }

    QList<HistoryRecord> result;
    result.reserve(version.groups.size());
    for (const Group& group : version.groups) {
        // Points into the hashes of recordsByDisplay, which must not change while these pointers
        // are in use.
        QList<const HistoryRecord*> members;
        for (const auto& [display, ids] : group.members) {
            const auto index = recordsByDisplay.find(display);
            if (index == recordsByDisplay.end())
                continue;
            for (const QUuid& id : ids) {
                const auto found = index->second.constFind(id);
                if (found != index->second.cend())
                    members.append(&*found);
            }
        }
        const bool isEnabled = enabled(group, version.journals);
        const bool blocked = projected.blockedGroups.contains(group.id);

        HistoryRecord record;
        record.action.id = group.id;
        record.action.name = group.name;
        record.action.date = group.date;
        record.enabled = isEnabled;
        // The first matching reason wins: disabled, then blocked, then the first member that gives
        // a reason. A group that is both disabled and blocked shows "Disabled".
        if (!isEnabled) {
            record.inactiveReason = "Disabled";
        } else if (blocked) {
            record.inactiveReason = blockedReason;
        } else {
            for (const HistoryRecord* member : std::as_const(members)) {
                if (member->inactiveReason) {
                    record.inactiveReason = member->inactiveReason;
                    break;
                }
            }
        }
        // One effective member is enough: a group whose action took effect on one of two displays
        // still counts as effective.
        record.effective = !members.isEmpty() && !blocked && isEnabled &&
                           std::any_of(members.begin(), members.end(),
                                       [](const HistoryRecord* member) { return member->effective; });
        // Here every member must agree. The test for an empty list matters because all_of is true
        // for no elements, which would mark a group without found members as restoring the initial
        // scene.
        record.action.restoresInitial =
            !members.isEmpty() &&
            std::all_of(members.begin(), members.end(),
                        [](const HistoryRecord* member) { return member->action.restoresInitial; });
        for (const HistoryRecord* member : std::as_const(members))
            record.action.mutations.append(member->action.mutations);
        result.append(std::move(record));
    }
    return result;
}

void DesktopSceneHistory::includeDisplays(const Scenes& scenes) {
    // One new journal per display serves every version of every state, so the live state stays equal to
    // the stack entry it came from.
    Journals added;
    // Only displays unknown to the current version get a journal, so repeating the call with the
    // same scenes adds nothing.
    for (const auto& [display, scene] : scenes) {
        if (!current().journals.contains(display))
            added.emplace(display, ActionHistoryJournal(scene));
    }
    if (!added.empty()) {
        const auto include = [&](State& state) {
            for (Version& version : state.versions) {
                for (const auto& [display, journal] : added)
                    version.journals.insert_or_assign(display, journal);
            }
        };
        include(state_);
        for (State& state : controlUndo_)
            include(state);
        // Sets remembered so far were computed without the new journals. The cache is replaced
        // rather than emptied because copies of this history may still be using it.
        replaceReservationCache();
    }
    // Seeds the stack on first use. This comes after the journals were added, so the first entry
    // already contains them and equals state_.
    if (controlUndo_.isEmpty()) {
        controlUndo_.append(state_);
        cursor_ = 0;
    }
}

std::set<std::int64_t> DesktopSceneHistory::reservedNumbers(DisplayID display, Tool tool,
                                                            const std::set<QUuid>& excluding) const {
    if (tool != Tool::arrow && tool != Tool::number)
        return {};
    // The callback runs, if at all, before result() returns, so it can capture the arguments by
    // reference.
    return numberReservations_->result(display, tool, excluding, [&] {
        std::set<std::int64_t> numbers;
        const auto collect = [&](const State& state) {
            for (const Version& version : state.versions) {
                const auto journal = version.journals.find(display);
                if (journal == version.journals.end())
                    continue;
                // merge moves over only numbers not yet present, so one used in several journals
                // or versions is kept once.
                numbers.merge(journal->second.reservedNumbers(tool, excluding));
            }
        };
        // Once the stack exists it includes the live state, so state_ is not walked again. The
        // whole stack counts, whatever cursor_ is, which keeps numbers reserved that appear only
        // in an undone state.
        if (controlUndo_.isEmpty()) {
            collect(state_);
        } else {
            for (const State& state : controlUndo_)
                collect(state);
        }
        return numbers;
    });
}

} // namespace zavo

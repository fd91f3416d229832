/*
 * Rebuilds per-display journals from the archive's flat action list and its versions of groups,
 * then replays them into scenes. One routine assembles and validates a single display's journal,
 * and the others call it for each display in turn. The effective views first cut the wanted
 * version down to the preview, then pass the journals on so that groups spanning displays are
 * switched off where they cannot work as a whole. The archive itself is never changed: cuts and
 * switches are made on copies. An unknown display or version, or a preview out of range, raises an
 * invalid-project error.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Foundation/CoreError.h"

#include <QHash>
#include <algorithm>

namespace zavo {

namespace {

// The part of a group on one display: its first member there.
const DesktopHistoryGroupMember* partOn(const DesktopHistoryGroup& group, DisplayID display) {
    // The result points into the group, so it holds only while the group lives unchanged. Null
    // means that the group has no part on this display.
    for (const auto& member : group.members) {
        if (member.displayID == display)
            return &member;
    }
    return nullptr;
}

} // namespace

ActionHistoryJournal DesktopHistoryArchive::journal(DisplayID display,
                                                    const QList<DesktopHistoryVersion>& versions,
                                                    const QUuid& currentVersionID) const {
    const auto found = std::find_if(displays.begin(), displays.end(),
                                    [&](const DesktopHistoryDisplay& entry) { return entry.id == display; });
    if (found == displays.end())
        throw CoreError::invalidProject("unknown archived display");

    // Takes the display's actions in archive order, including those that none of the given
    // versions list. The versions refer to them by id.
    QList<HistoryAction> journalActions;
    for (const auto& entry : actions) {
        if (entry.displayID == display)
            journalActions.append(entry.action);
    }

    QList<HistoryVersion> journalVersions;
    journalVersions.reserve(versions.size());
    for (const auto& version : versions) {
        // A version that has no part on this display still gets an entry, with empty lists.
        // Without it the current id could be missing from this journal, and project() would reject
        // it.
        HistoryVersion result{version.id, version.name, {}, {}};
        for (const auto& group : version.groups) {
            const DesktopHistoryGroupMember* part = partOn(group, display);
            if (!part)
                continue;
            // Group order becomes action order. If the parts here are [a, b] and [c], the version
            // lists [a, b, c]; if the second group is disabled, its disabled set is {c}.
            result.actionIDs.append(part->actionIDs);
            if (version.disabled.contains(group.id))
                result.disabled.insert(part->actionIDs.begin(), part->actionIDs.end());
        }
        journalVersions.append(std::move(result));
    }

    ActionHistoryJournal result = ActionHistoryJournal::assembled(
        found->initialScene, found->size, std::nullopt, std::move(journalActions), std::move(journalVersions),
        currentVersionID);
    result.validate();
    return result;
}

ActionHistoryJournal DesktopHistoryArchive::journal(DisplayID display,
                                                    const std::optional<QUuid>& versionID) const {
    return journal(display, versions, versionID.value_or(currentVersionID));
}

// Uses the revision's own versions with the archive's displays and actions. The preview is not
// applied and no group is blocked, unlike effectiveJournals().
DesktopHistoryArchive::Journals
DesktopHistoryArchive::journals(const DesktopHistoryRevision& revision) const {
    Journals result;
    for (const auto& display : displays)
        result.insert_or_assign(display.id,
                                journal(display.id, revision.versions, revision.currentVersionID));
    return result;
}

DesktopHistoryArchive::Journals
DesktopHistoryArchive::effectiveJournals(const std::optional<QUuid>& versionID) const {
    const QUuid shown = versionID.value_or(currentVersionID);
    const auto found =
        std::find_if(versions.begin(), versions.end(),
                     [&](const DesktopHistoryVersion& version) { return version.id == shown; });
    if (found == versions.end())
        throw CoreError::invalidProject("unknown desktop history version");

    // The preview cut below works on this copy. The copy has the same order as the original, so
    // the offset of the found version is valid in both.
    QList<DesktopHistoryVersion> arranged = versions;
    DesktopHistoryVersion& version = arranged[found - versions.begin()];
    // Only the current state is seen at the preview position; a version asked for by id is seen whole.
    if (!versionID && navigation && navigation->previewIndex) {
        // With 3 groups, a preview of 2 keeps the first two, 0 keeps none and 3 keeps all; -1 or 4
        // throws.
        const std::int64_t preview = *navigation->previewIndex;
        if (preview < 0 || preview > version.groups.size())
            throw CoreError::invalidProject("invalid desktop history preview");
        version.groups.resize(static_cast<qsizetype>(preview));
        // A version's disabled set may name only groups that it lists, so ids of the groups just
        // cut off are dropped.
        std::set<QUuid> kept;
        for (const auto& group : std::as_const(version.groups)) {
            if (version.disabled.contains(group.id))
                kept.insert(group.id);
        }
        version.disabled = std::move(kept);
    }

    Journals result;
    for (const auto& display : displays)
        result.insert_or_assign(display.id, journal(display.id, arranged, shown));
    // The reference points into the arranged list, so project() judges exactly the groups the
    // journals were built from, after any cut.
    return project(std::move(result), version);
}

DesktopHistoryArchive::Scenes
DesktopHistoryArchive::effectiveScenes(const std::optional<QUuid>& versionID) const {
    Scenes result;
    for (const auto& [display, journal] : effectiveJournals(versionID))
        result.insert_or_assign(display, journal.replay(std::nullopt, false).scene);
    return result;
}

DesktopHistoryArchive::Journals DesktopHistoryArchive::project(Journals journals,
                                                               const DesktopHistoryVersion& version) {
    for (auto& [display, journal] : journals) {
        // Looks for the id before selecting it, so a journal lacking the version fails with a
        // clear error.
        const bool known = std::any_of(journal.versions().begin(), journal.versions().end(),
                                       [&](const HistoryVersion& held) { return held.id == version.id; });
        if (!known)
            throw CoreError::invalidProject("unknown history version");
        journal.selectVersion(version.id);
    }

    // A group that spans displays takes effect on all of them or on none. Blocking one can make a later
    // one fail in turn, so passes repeat until one blocks nothing.
    const bool anyCandidate =
        std::any_of(version.groups.begin(), version.groups.end(), [&](const auto& group) {
            return group.members.size() >= 2 && !version.disabled.contains(group.id);
        });
    // With no enabled group on two or more displays there is nothing to block, so the replays are
    // skipped.
    if (!anyCandidate)
        return journals;
    std::set<QUuid> blocked;
    for (qsizetype pass = 0;; ++pass) {
        std::map<DisplayID, HistoryReplay> replays;
        // The index holds pointers to records inside the replays. Both are rebuilt in each pass,
        // because blocking a group makes the earlier replays out of date.
        std::map<DisplayID, QHash<QUuid, const HistoryRecord*>> records;
        for (const auto& [display, journal] : journals) {
            const HistoryReplay& replay =
                replays.insert_or_assign(display, journal.replay(std::nullopt, false)).first->second;
            auto& index = records[display];
            for (const HistoryRecord& record : replay.records)
                index.insert(record.action.id, &record);
        }

        bool blockedAny = false;
        // All groups are judged by the replays made at the start of the pass. If B needs an object
        // made by A and A is blocked here, B is found out in the next pass.
        for (const auto& group : version.groups) {
            if (group.members.size() < 2 || version.disabled.contains(group.id) || blocked.contains(group.id))
                continue;
            bool sound = true;
            for (const auto& member : group.members) {
                const auto index = records.find(member.displayID);
                for (const QUuid& id : member.actionIDs) {
                    const HistoryRecord* record =
                        index == records.end() ? nullptr : index->second.value(id, nullptr);
                    // An action without a record counts as failed, just like one that is
                    // ineffective or inactive. One such action is enough to block the group.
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
            blocked.insert(group.id);
            blockedAny = true;
            // Switches the group off on every display it touches, including those where its
            // actions worked.
            for (const auto& member : group.members) {
                const auto journal = journals.find(member.displayID);
                if (journal != journals.end())
                    journal->second.setEnabled(
                        std::set<QUuid>(member.actionIDs.begin(), member.actionIDs.end()), false);
            }
        }
        // A blocked group is not examined again, so every pass but the last blocks at least one
        // more. Three groups need at most four passes, numbered 0 to 3, which the second condition
        // allows.
        if (!blockedAny || pass == version.groups.size())
            break;
    }
    return journals;
}

} // namespace zavo

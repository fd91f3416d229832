/*
 * Converts the live history into its archive form and back. On the way out, undo states become
 * revisions that hold only versions, groups and action ids, while the actions themselves go once
 * into a shared table. On the way in, the journals are rebuilt from that table for each revision,
 * and the resulting states are handed to restoring() with cursor and preview position. The archive
 * is validated at both ends: after it is assembled and before it is read.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Foundation/CoreError.h"

#include <QSet>

namespace zavo {

namespace {

// Turns one state into a revision without its actions: groups carry ids only, so archive() has to
// supply the matching entries separately.
DesktopHistoryRevision encoded(const DesktopSceneHistory::State& state) {
    DesktopHistoryRevision revision;
    revision.currentVersionID = state.current;
    for (const auto& version : state.versions) {
        DesktopHistoryVersion stored{version.id, version.name, {}, {}};
        for (const auto& group : version.groups) {
            DesktopHistoryGroup storedGroup{group.id, group.name, group.date, {}};
            // The member map is ordered by display number, as the archive lists members.
            for (const auto& [display, ids] : group.members)
                storedGroup.members.append({display, ids});
            stored.groups.append(std::move(storedGroup));
            // The switch is stored per group, not per action: enabled() works it out from the
            // version's journals, and a group that is off puts its id into the version's disabled
            // set.
            if (!DesktopSceneHistory::enabled(group, version.journals))
                stored.disabled.insert(group.id);
        }
        revision.versions.append(std::move(stored));
    }
    return revision;
}

// Inverse of encoded(): one set of journals is built for the whole revision, and each version
// receives its own copy with that version selected.
DesktopSceneHistory::State restored(const DesktopHistoryArchive& archive,
                                    const DesktopHistoryRevision& revision) {
    DesktopSceneHistory::Journals journals;
    for (auto&& [display, journal] : archive.journals(revision))
        journals.insert_or_assign(display, std::move(journal));
    DesktopSceneHistory::State state;
    state.current = revision.currentVersionID;
    for (const auto& version : revision.versions) {
        // The selection stays in the journals, so each later version starts from them.
        for (auto& [display, journal] : journals)
            journal.selectVersion(version.id);
        // The journals are copied, not moved, because the next version in the loop still needs
        // them.
        DesktopSceneHistory::Version live{version.id, version.name, journals, {}};
        for (const auto& group : version.groups) {
            DesktopSceneHistory::Group liveGroup{group.id, group.name, group.date, {}};
            for (const auto& member : group.members)
                liveGroup.members.insert_or_assign(member.displayID, member.actionIDs);
            live.groups.append(std::move(liveGroup));
        }
        state.versions.append(std::move(live));
    }
    return state;
}

} // namespace

// Throws when the chosen display has no journal in the current version. The three maps may be
// incomplete, as each missing entry has a fallback, and displays found only in other versions are
// not listed.
DesktopHistoryArchive DesktopSceneHistory::archive(DisplayID chosenDisplay,
                                                   const std::map<DisplayID, std::string>& names,
                                                   const std::map<DisplayID, Size>& sizes,
                                                   const std::map<DisplayID, double>& pixelScales) const {
    const Version& version = current();
    if (!version.journals.contains(chosenDisplay))
        throw CoreError::invalidProject("unknown archived display");

    QList<DesktopHistoryDisplay> displays;
    for (const auto& [display, journal] : version.journals) {
        DesktopHistoryDisplay stored;
        stored.id = display;
        const auto name = names.find(display);
        // Display 3 without an entry is stored as "Display 3".
        stored.name = name != names.end() ? name->second : "Display " + std::to_string(display);
        const auto size = sizes.find(display);
        // The caller's size comes first, then the size the journal began with, and 1 by 1 if
        // neither is known.
        stored.size = size != sizes.end() ? size->second : journal.initialSize().value_or(Size{1, 1});
        stored.initialScene = journal.initialScene();
        const auto scale = pixelScales.find(display);
        stored.pixelScale = scale != pixelScales.end() ? scale->second : 1.0;
        displays.append(std::move(stored));
    }

    // With no undo list yet, the present state stands in as the single revision, so navigation has
    // at least one.
    const QList<State> states = controlUndo().isEmpty() ? QList<State>{state()} : controlUndo();
    // Keyed by the text of the action id, the order the archive lists actions in; a later occurrence of
    // an id replaces the earlier one. Actions no group names are left out.
    std::map<std::string, DesktopHistoryActionEntry> entries;
    for (const State& stored : states) {
        for (const Version& each : stored.versions) {
            for (const auto& [display, journal] : each.journals) {
                // Collected per display and per version: an id that a group lists under another
                // display does not let this journal's action through.
                QSet<QUuid> named;
                for (const Group& group : each.groups) {
                    const auto member = group.members.find(display);
                    if (member != group.members.end())
                        named.unite(QSet<QUuid>(member->second.begin(), member->second.end()));
                }
                for (const HistoryAction& action : journal.actions()) {
                    if (named.contains(action.id))
                        entries.insert_or_assign(json::uuidText(action.id),
                                                 DesktopHistoryActionEntry{display, action});
                }
            }
        }
    }
    QList<DesktopHistoryActionEntry> actions;
    actions.reserve(static_cast<qsizetype>(entries.size()));
    for (auto& [id, entry] : entries)
        actions.append(std::move(entry));

    DesktopHistoryNavigation navigation;
    for (const State& stored : states)
        navigation.revisions.append(encoded(stored));
    navigation.cursor = controlUndo().isEmpty() ? 0 : cursor();
    navigation.previewIndex = previewIndex();

    // The present state is also written at the top level; fromArchive() reads that copy only when
    // there is no navigation.
    DesktopHistoryRevision own = encoded(state());
    DesktopHistoryArchive result(chosenDisplay, own.currentVersionID, std::move(displays), std::move(actions),
                                 std::move(own.versions), std::move(navigation));
    result.validate();
    return result;
}

// Validation comes first because the rebuilding below follows the archive's ids without checking
// them itself.
DesktopSceneHistory DesktopSceneHistory::fromArchive(const DesktopHistoryArchive& archive, Clock clock) {
    archive.validate();
    QList<State> controlUndo;
    qsizetype cursor = 0;
    std::optional<std::int64_t> previewIndex;
    if (archive.navigation) {
        for (const auto& revision : archive.navigation->revisions)
            controlUndo.append(restored(archive, revision));
        cursor = static_cast<qsizetype>(archive.navigation->cursor);
        previewIndex = archive.navigation->previewIndex;
    } else {
        // Without navigation the top-level versions form the only undo state, at cursor 0 with no
        // preview, so there is nothing to undo or redo after loading.
        controlUndo.append(restored(archive, {archive.versions, archive.currentVersionID}));
    }
    return restoring(std::move(controlUndo), cursor, previewIndex, std::move(clock));
}

} // namespace zavo

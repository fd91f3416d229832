/*
 * Drives the desktop history through a `Desk`, whose `stroke` commits one drawn action per listed
 * display, and checks what lands in the current version, its groups, its per-display journals and
 * the undo stack. A commit takes changed journals, turns their new actions into one group and adds
 * one undo state; the stack starts with one entry and `cursor()` is the index of the entry in use.
 * `jump` shows only the first groups and adds no entry. Refused calls are checked by comparing
 * `Navigation` snapshots taken before and after. The command tests run switching, versions,
 * restoring, clearing and previews over the same state.
 */
#include "DesktopHistoryTestSupport.h"
#include "History/ActionHistoryError.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

TEST(DesktopHistoryCommit, NamesDatesAndAppendsOneGroupPerUserAction) {
    Desk desk;
    // The second stroke lists display 2 before display 1, so the date 1003 expected below cannot
    // come from the display that was drawn first.
    ASSERT_TRUE(desk.stroke({2}, "Pen"));
    ASSERT_TRUE(desk.stroke({2, 1}, "Pen"));

    ASSERT_EQ(desk->current().groups.size(), 2);
    const auto& single = desk.group(0);
    EXPECT_EQ(single.name, "Pen");
    EXPECT_EQ(single.date, Date{1001});
    EXPECT_EQ(single.members.size(), 1u);
    // `mid(0, 1)` takes only the first of display 2's two actions, because the second stroke has
    // already extended the same journal.
    EXPECT_EQ(single.members.at(2), desk->current().journals.at(2).currentVersion().actionIDs.mid(0, 1));

    // Two displays gained an action: named as a move, dated by the lower display's first new action.
    const auto& spanning = desk.group(1);
    EXPECT_EQ(spanning.name, "Move stickers to display");
    EXPECT_EQ(spanning.date, Date{1003});
    EXPECT_EQ(spanning.members.size(), 2u);
    // The starting state plus one entry per stroke makes three. The second stroke added two
    // actions but one entry, since entries count user actions and not displays.
    EXPECT_EQ(desk->controlUndo().size(), 3);
    EXPECT_EQ(desk->cursor(), 2);
    EXPECT_EQ(desk->state(), desk->controlUndo().last());
}

TEST(DesktopHistoryCommit, RecordsNothingWhenNoDisplayGainedAnAction) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1}));
    ASSERT_TRUE(desk.stroke({1}));
    ASSERT_TRUE(desk->jump(1));
    const Navigation before(desk.history);

    // Handing back the same journals gains nothing. The snapshot is taken after the jump, so the
    // refusal is compared with a history that is showing a preview.
    EXPECT_FALSE(desk->commitJournals(desk->current().journals));
    // Only dropped actions: nothing is recorded either.
    ActionHistoryJournal dropped = desk->current().journals.at(1);
    dropped.keepVersion(0);
    EXPECT_FALSE(desk->commitJournals({{1, dropped}}));
    EXPECT_EQ(Navigation(desk.history), before);
}

TEST(DesktopHistoryCommit, KeepsTheJournalsOfDisplaysNotPassed) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({2}));
    // A copy, so it still holds display 2's journal as it was once the commit has changed the
    // state.
    const ActionHistoryJournal second = desk->current().journals.at(2);
    ASSERT_TRUE(desk->commitJournals({{1, desk.drawn(1)}}));
    EXPECT_EQ(desk->current().journals.at(2), second);
    EXPECT_EQ(desk.group(1).members.size(), 1u);
}

TEST(DesktopHistoryCommit, InsertsIntoANewVersionAtThePreviewIndex) {
    Desk desk;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(desk.stroke({1, 2}));
    ASSERT_TRUE(desk->keepVersion());
    ASSERT_TRUE(desk->jump(2));
    const QList<QUuid> shown{desk.group(0).id, desk.group(1).id};

    // Five groups exist and two are shown. The stroke goes in at index 2 and the three hidden
    // groups stay behind it: 2 + 1 + 3 = 6. `keepVersion` made the second version, so this one is
    // the third.
    ASSERT_TRUE(desk.stroke({1}));
    EXPECT_EQ(desk->state().versions.size(), 3);
    EXPECT_EQ(desk->current().name, "Version 3");
    ASSERT_EQ(desk->current().groups.size(), 6);
    EXPECT_EQ(desk.group(0).id, shown[0]);
    EXPECT_EQ(desk.group(1).id, shown[1]);
    EXPECT_EQ(desk.group(2).members.begin()->first, 1u);
    EXPECT_EQ(desk.group(2).members.size(), 1u);
    EXPECT_FALSE(desk->previewIndex());
    // An insertion in the middle has to reach groups and journals alike: read in order, the groups
    // must give exactly the journal's visible actions, also on display 2, which gained none.
    for (DisplayID display : {1u, 2u})
        EXPECT_EQ(Desk::grouped(desk->current(), display),
                  desk->current().journals.at(display).currentVersion().actionIDs);
}

TEST(DesktopHistoryCommit, RefusesANewVersionPastTwenty) {
    Desk desk;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(desk.stroke({1}));
    // One version exists from the start, so the loop begins at 1 and adds 19 to reach 20.
    for (int i = 1; i < Desktop::maximumVersions; ++i)
        ASSERT_TRUE(desk->keepVersion());
    ASSERT_EQ(desk->state().versions.size(), 20);
    // Showing two of three groups makes the next stroke need a version of its own. Without the
    // preview it would extend the current version and never meet the version limit.
    ASSERT_TRUE(desk->jump(2));
    const Navigation before(desk.history);

    EXPECT_EQ(failureOf([&] { desk.stroke({1}); }), Desktop::versionLimitReason);
    EXPECT_EQ(Navigation(desk.history), before);
}

TEST(DesktopHistoryCommit, GivesAnEditedPastActionsGroupItsReplacement) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1, 2}));
    ASSERT_TRUE(desk.stroke({1}));
    // A copy rather than a reference, because the commit puts a different group in this place and
    // the old one is compared at the end.
    const Desktop::Group edited = desk.group(0);
    const QUuid old = edited.members.at(1).front();

    ActionHistoryJournal journal = desk->current().journals.at(1);
    Scene scene = journal.sceneForEditingAction(old);
    scene.updateMarks([](MarkList& marks) { marks.front().points.append(Point{40, 40}); });
    journal.editAction(old, scene);
    // The edited action gets a new id but keeps the old one's position, so the front of the list
    // is the replacement.
    const QUuid replacement = journal.currentVersion().actionIDs.front();
    ASSERT_NE(replacement, old);

    ASSERT_TRUE(desk->commitJournals({{1, journal}}));
    // An edit adds a version, not a group. Of the two groups only the one that held the old action
    // changes: it gets a new id and a new date, while its action on display 2 stays the same.
    EXPECT_EQ(desk->state().versions.size(), 2);
    ASSERT_EQ(desk->current().groups.size(), 2);
    const Desktop::Group& changed = desk.group(0);
    EXPECT_NE(changed.id, edited.id);
    EXPECT_EQ(changed.date, desktopNow());
    EXPECT_EQ(changed.members.at(1), QList<QUuid>{replacement});
    EXPECT_EQ(changed.members.at(2), edited.members.at(2));
    // The old version still holds the action as it was.
    EXPECT_EQ(desk->state().versions.front().groups.front(), edited);
}

TEST(DesktopHistoryCommit, KeepsTheUndoneFutureAsAVersion) {
    Desk desk;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(desk.stroke({1, 2}));
    const QUuid original = desk->current().id;
    ASSERT_TRUE(desk->undo());
    ASSERT_TRUE(desk->undo());
    ASSERT_EQ(desk->cursor(), 1);

    // After two undos one group is left. Drawing here starts a second version with 1 + 1 = 2
    // groups, while the original keeps all three.
    ASSERT_TRUE(desk.stroke({3}));
    ASSERT_EQ(desk->state().versions.size(), 2);
    const auto& kept = desk->state().versions.front();
    EXPECT_EQ(kept.id, original);
    EXPECT_EQ(kept.groups.size(), 3);
    EXPECT_EQ(desk->current().name, "Version 2");
    EXPECT_EQ(desk->current().groups.size(), 2);
    // The new work's journals also hold the undone actions, so their versions can be shown again.
    EXPECT_EQ(desk->current().journals.at(1).actions().size(), 3);
    // The two undone entries have left the stack: the start, the first stroke and the new stroke
    // remain. What was undone is reached through the kept version instead.
    EXPECT_EQ(desk->controlUndo().size(), 3);
    EXPECT_EQ(desk->cursor(), 2);
    ASSERT_TRUE(desk->selectVersion(original));
    EXPECT_EQ(desk->scenes().at(2).marks().size(), 3);
}

TEST(DesktopHistoryCommit, KeepsAtMostOneHundredAndOneUndoStates) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1}));
    const QUuid group = desk.group(0).id;
    // Each round is a real change and adds one entry: even rounds disable the group and odd rounds
    // enable it. From two entries, 99 rounds fill a stack of 101.
    for (int i = 0; desk->controlUndo().size() < Desktop::maximumUndoStates; ++i)
        ASSERT_TRUE(desk->setActionsEnabled({group}, i % 2 == 1));
    const Desktop::State second = desk->controlUndo()[1];

    // Asks for the opposite of the current switch, so the call is a change however the loop ended.
    // The last round, 98, disabled the group, so this enables it.
    ASSERT_TRUE(desk->setActionsEnabled({group}, !desk->versions().front().disabled.empty()));
    EXPECT_EQ(desk->controlUndo().size(), Desktop::maximumUndoStates);
    // The oldest entry is dropped, which makes the former second the first. The cursor stays on
    // the last index, 100, and does not run past the end.
    EXPECT_EQ(desk->controlUndo().front(), second);
    EXPECT_EQ(desk->cursor(), Desktop::maximumUndoStates - 1);
}

TEST(DesktopHistoryCommit, RefusesTheHundredAndFirstGroup) {
    Desk desk;
    // `1 + i % 3` deals the strokes over displays 1, 2 and 3, so no single journal holds a hundred
    // actions when the limit on groups is met.
    for (int i = 0; i < Desktop::maximumGroups; ++i)
        ASSERT_TRUE(desk.stroke({static_cast<DisplayID>(1 + i % 3)}));
    const Navigation before(desk.history);
    // A full history refuses the stroke and gives up no older group for it, unlike the undo stack,
    // which drops its oldest entry.
    EXPECT_EQ(failureOf([&] { desk.stroke({3}); }), Desktop::historyFullReason);
    EXPECT_EQ(Navigation(desk.history), before);
}

// ---- commands

TEST(DesktopHistoryCommands, SwitchAGroupOnEveryDisplayItSpans) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1, 2}));
    const QUuid id = desk.group(0).id;
    const auto members = *desk->actionMembers(id);

    ASSERT_TRUE(desk->setActionsEnabled({id}, false));
    // The switch has to reach the action on each display, or half of the change would stay
    // visible. The stroke drew one action per display, so `ids.front()` is the whole list.
    for (const auto& [display, ids] : members)
        EXPECT_TRUE(desk->current().journals.at(display).currentVersion().disabled.contains(ids.front()));
    EXPECT_EQ(desk->controlUndo().size(), 3);
    // The version's summary names disabled groups by group id, while the journals checked above
    // name disabled actions by action id.
    EXPECT_EQ(desk->versions().front().disabled, std::set<QUuid>{id});
    EXPECT_TRUE(desk->scenes().at(1).marks().isEmpty());

    ASSERT_TRUE(desk->setActionsEnabled({id}, true));
    EXPECT_EQ(desk->controlUndo().size(), 4);
    EXPECT_EQ(desk->scenes().at(2).marks().size(), 1);

    // A set that names no group changes nothing but the preview.
    ASSERT_TRUE(desk->jump(0));
    // The unknown id gives true and not a failure, and the entry count stays at 4.
    ASSERT_TRUE(desk->setActionsEnabled({uuid(7)}, false));
    EXPECT_EQ(desk->controlUndo().size(), 4);
    EXPECT_FALSE(desk->previewIndex());
    EXPECT_FALSE(desk->actionMembers(uuid(7)));
}

TEST(DesktopHistoryCommands, SelectingAVersion) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1}));
    const QUuid first = desk->current().id;
    ASSERT_TRUE(desk->keepVersion());
    ASSERT_TRUE(desk.stroke({1}));
    const auto entries = desk->controlUndo().size();

    // An unknown version is refused without a notice; `notices` is still empty at the end of the
    // test.
    EXPECT_FALSE(desk->selectVersion(uuid(5)));
    ASSERT_TRUE(desk->jump(0));
    // Selecting the version already in use only ends the preview and costs no undo entry.
    EXPECT_TRUE(desk->selectVersion(desk->current().id));
    EXPECT_FALSE(desk->previewIndex());
    EXPECT_EQ(desk->controlUndo().size(), entries);

    EXPECT_TRUE(desk->selectVersion(first));
    EXPECT_EQ(desk->current().id, first);
    // The second stroke came after `keepVersion`, so the first version has one mark on display 1
    // where the later version has two.
    EXPECT_EQ(desk->scenes().at(1).marks().size(), 1);
    EXPECT_TRUE(desk.notices.empty());
}

TEST(DesktopHistoryCommands, KeepVersionCopiesTheCurrentVersionOrItsPreview) {
    Desk desk;
    // Display 1 is in all five strokes, display 2 in strokes 0, 2 and 4, and display 3 in strokes
    // 1 and 3.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(desk.stroke({1, static_cast<DisplayID>(2 + i % 2)}));
    ASSERT_TRUE(desk->keepVersion());
    ASSERT_TRUE(desk->keepVersion());
    const Desktop::Version third = desk->current();

    ASSERT_TRUE(desk->keepVersion());
    EXPECT_EQ(desk->current().name, "Version 4");
    EXPECT_EQ(desk->current().groups, third.groups);
    EXPECT_EQ(desk->current().journals, third.journals);

    // A copy made during a preview ends where the preview ends. Of strokes 0 and 1, display 1 has
    // two actions and display 3 has one, and the journals must be cut at the same point as the
    // groups.
    ASSERT_TRUE(desk->jump(2));
    ASSERT_TRUE(desk->keepVersion());
    EXPECT_EQ(desk->current().name, "Version 5");
    ASSERT_EQ(desk->current().groups.size(), 2);
    for (const auto& [display, journal] : desk->current().journals)
        EXPECT_EQ(journal.currentVersion().actionIDs, Desk::grouped(desk->current(), display));
    EXPECT_EQ(desk->current().journals.at(1).currentVersion().actionIDs.size(), 2);
    EXPECT_EQ(desk->current().journals.at(3).currentVersion().actionIDs.size(), 1);
    EXPECT_FALSE(desk->previewIndex());
}

TEST(DesktopHistoryCommands, KeepVersionAtTheLimitOnlyNotifies) {
    Desk desk;
    for (int i = 1; i < Desktop::maximumVersions; ++i)
        ASSERT_TRUE(desk->keepVersion());
    const Navigation before(desk.history);
    // Here the limit is reported by false and a notice, whereas a stroke that needs a version past
    // the limit fails with an error.
    EXPECT_FALSE(desk->keepVersion());
    EXPECT_EQ(desk.notices, std::vector<std::string>{ActionHistoryError::versionLimit().message()});
    EXPECT_EQ(Navigation(desk.history), before);
}

TEST(DesktopHistoryCommands, RestoreInitialIsOneUndoableGroup) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1, 2, 3}));
    ASSERT_TRUE(desk->restoreInitial());
    // One group covers all three displays, so the single undo below brings every drawing back.
    ASSERT_EQ(desk->current().groups.size(), 2);
    EXPECT_EQ(desk.group(1).name, "Restore initial");
    EXPECT_EQ(desk.group(1).members.size(), 3u);
    for (const auto& [display, scene] : desk->scenes())
        EXPECT_TRUE(scene.marks().isEmpty()) << display;
    ASSERT_TRUE(desk->undo());
    EXPECT_EQ(desk->scenes().at(3).marks().size(), 1);

    // Without displays there is nothing to restore: the call gives false, leaves no empty group
    // behind and sends no notice.
    Desk bare(std::initializer_list<DisplayID>{});
    EXPECT_FALSE(bare->restoreInitial());
    EXPECT_TRUE(bare->current().groups.isEmpty());
    EXPECT_TRUE(bare.notices.empty());
}

TEST(DesktopHistoryCommands, ClearAllStartsAgainAndCannotBeUndone) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1, 2}));
    ASSERT_TRUE(desk->keepVersion());
    ASSERT_TRUE(desk->clearAllToInitial());
    ASSERT_EQ(desk->state().versions.size(), 1);
    EXPECT_EQ(desk->current().name, "Original");
    EXPECT_TRUE(desk->current().groups.isEmpty());
    // The three displays keep a journal each, but with no actions left. `actions()` also lists
    // actions outside the current version, so its being empty means that nothing hidden remains
    // either.
    EXPECT_EQ(desk->current().journals.size(), 3u);
    EXPECT_TRUE(desk->current().journals.at(1).actions().isEmpty());
    EXPECT_EQ(desk->controlUndo().size(), 1);
    EXPECT_EQ(desk->cursor(), 0);
    EXPECT_TRUE(desk->costByAction().isEmpty());
    // The stack holds only the cleared state, so there is no earlier entry to go to.
    EXPECT_FALSE(desk->undo());
}

TEST(DesktopHistoryCommands, PreviewWalksTheGroups) {
    Desk desk;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(desk.stroke({1, 2}));
    const auto entries = desk->controlUndo().size();

    const auto initial = desk->jump(0);
    ASSERT_TRUE(initial);
    for (const auto& [display, scene] : *initial)
        EXPECT_TRUE(scene.marks().isEmpty()) << display;
    // During a preview, undo and redo move the preview index and not the undo stack. At index 0
    // undo stops and does not fall through to the stack, so the cursor stays on the last entry.
    EXPECT_FALSE(desk->undo());
    EXPECT_EQ(desk->cursor(), entries - 1);

    // Index 3 shows all three groups, yet it still counts as a preview: redo finds no further
    // group, and undo steps back to index 2.
    const auto all = desk->jump(3);
    ASSERT_TRUE(all);
    EXPECT_EQ(desk->previewIndex(), 3);
    EXPECT_EQ(all->at(1).marks().size(), 3);
    EXPECT_FALSE(desk->redo());
    const auto back = desk->undo();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(2).marks().size(), 2);
    EXPECT_EQ(desk->previewIndex(), 2);

    // Valid indexes run from 0 to the number of groups, here 3. A refused jump keeps the preview
    // that was showing.
    EXPECT_FALSE(desk->jump(-1));
    EXPECT_FALSE(desk->jump(4));
    EXPECT_EQ(desk->previewIndex(), 2);
    EXPECT_EQ(desk->controlUndo().size(), entries);
}

// A state whose scenes cannot be built: display 1 holds an action whose mark does not decode. It passes
// the budget and the projection, which replays nothing without a group that spans displays.
void addUnreadableAction(Desk& desk) {
    ActionHistoryJournal journal = desk->current().journals.at(1);
    HistoryMutation broken;
    broken.kind = HistoryMutation::Kind::createMark;
    broken.objectID = uuid(90);
    broken.payload = QByteArray("{\"not\":\"a mark\"}");
    HistoryAction unreadable = action(90, {broken});
    // Written straight into the journal's lists, so the payload is not decoded on the way in. The
    // id must be listed in the versions too, or the commit would find no new visible action to
    // group.
    ActionHistoryJournalTestAccess::actions(journal).append(unreadable);
    for (auto& version : ActionHistoryJournalTestAccess::versions(journal))
        version.actionIDs.append(unreadable.id);
    // A failing ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(desk->commitJournals({{1, journal}}));
}

TEST(DesktopHistoryCommands, NavigationThatCannotShowItsScenesIsTakenBack) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({2}));
    addUnreadableAction(desk);
    // The commit succeeds although display 1 cannot be shown. The groups are now one that can be
    // shown, the unreadable one, and another that can.
    ASSERT_TRUE(desk.stroke({2}));

    // Undo and a preview land on states whose scenes fail: nothing moves.
    const Navigation atTip(desk.history);
    // Undo leads to the state with two groups, the second of them unreadable, and `jump(2)` would
    // show the same two.
    EXPECT_FALSE(desk->undo());
    EXPECT_EQ(Navigation(desk.history), atTip);
    EXPECT_FALSE(desk->jump(2));
    EXPECT_EQ(Navigation(desk.history), atTip);

    // Redo from states that show towards ones that do not, through the stack and through the groups.
    Desk clean;
    ASSERT_TRUE(clean.stroke({2}));
    addUnreadableAction(clean);
    ASSERT_TRUE(clean->undo());
    const Navigation below(clean.history);
    EXPECT_FALSE(clean->redo());
    EXPECT_EQ(Navigation(clean.history), below);

    // The first group alone can be shown. Redo would move the preview to 2 and bring in the
    // unreadable group.
    ASSERT_TRUE(desk->jump(1));
    const Navigation previewing(desk.history);
    EXPECT_FALSE(desk->redo());
    EXPECT_EQ(Navigation(desk.history), previewing);
}

} // namespace
} // namespace zavo::test

/*
 * Drives a canvas history through Harness and checks what the journal, its versions, the undo list
 * and the shown scene hold after resets, action edits and version changes. The tests record
 * actions with addMark, commit or append, run one larger operation, and read the outcome back
 * through state(), journal() and undoJournals(). An edit goes from beginEditingAction through a
 * commit of the changed editingDraft to finishEditingAction or cancelEditingAction, and that
 * commit leaves the journal alone. Since undoJournals() already holds one entry before the first
 * action, three recorded marks give a size of four.
 */
#include "CanvasHistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;

namespace {

TEST(CanvasHistoryReset, SetInitialImageDuringAnEditKeepsTheDraft) {
    Harness h;
    ASSERT_TRUE(h.addMark());
    ASSERT_TRUE(h->beginEditingAction(h->journal().actions().front().id));
    Scene draft = *h->editingDraft();
    // The shift by 7 makes the draft differ from the recorded action, so the comparison with
    // initialScene() below can tell which of the two was kept.
    draft.updateMarks([](MarkList& marks) { marks[0].translate(7, 0); });
    ASSERT_TRUE(h->commit(draft));
    h->setInitialImage(quadrants(4, 4));
    EXPECT_FALSE(h->isEditingHistoryAction());
    EXPECT_EQ(h->journal().initialScene(), draft);
    // The reset folds the edit into the new starting scene and leaves a single version, so no
    // version of the edited action remains.
    EXPECT_EQ(h->journal().versions().size(), 1);
    EXPECT_EQ(h->journal().versions().front().name, "Original");
}

TEST(CanvasHistoryReset, RestoreInitialIsOneUndoableActionAtTheEnd) {
    Harness h;
    h->setInitialImage(quadrants(40, 30));
    for (double x : {10.0, 20.0, 30.0})
        ASSERT_TRUE(h.addMark(Tool::pen, x));
    // Moves the preview back to the point after the first action. Restoring must still go behind
    // all three marks: 3 + 1 gives the 4 actions below, where adding at the previewed point would
    // give 2.
    h->jump(1);
    ASSERT_TRUE(h->restoreInitial());
    EXPECT_FALSE(h->previewIndex());
    const auto actions = h->journal().currentActions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions.back().name, "Restore initial");
    EXPECT_TRUE(h->state().scene.marks().isEmpty());
    // One undo takes back the restore alone and shows all three marks, not the single mark that
    // was being previewed.
    h->undo();
    EXPECT_EQ(h->state().scene.marks().size(), 3);
}

TEST(CanvasHistoryReset, ClearAllToInitialKeepsOrDropsTheSceneWideSettings) {
    const ImageFrameStyle frame(InkColor(0, 0, 0, 1), 4, 1, InkColor::white(), 0,
                                ImageFramePlacement::outside);
    // Both runs must drop the marks and reset the counter; only the frame and the capture region
    // depend on the flag.
    for (bool preserving : {true, false}) {
        SCOPED_TRACE(preserving);
        Harness h;
        h->setInitialImage(quadrants(40, 30));
        ASSERT_TRUE(h.addMark(Tool::number));
        Scene scene = h->state().scene;
        scene.imageFrame = frame;
        scene.captureRegion = Rect{1, 2, 30, 20};
        ASSERT_TRUE(h->commit(scene));
        // A copied QImage shares its pixels and its cacheKey with the source, so equal keys after
        // the clearing show that the base still refers to the same image data and was not rebuilt.
        const QImage base = *h->state().base;
        ASSERT_TRUE(h->clearAllToInitial(preserving));
        const Scene& shown = h->state().scene;
        EXPECT_TRUE(shown.marks().isEmpty());
        EXPECT_EQ(shown.nextNumber, 1);
        EXPECT_EQ(shown.imageFrame, preserving ? std::optional(frame) : std::nullopt);
        EXPECT_EQ(shown.captureRegion, preserving ? std::optional(Rect{1, 2, 30, 20}) : std::nullopt);
        EXPECT_EQ(h->state().base->cacheKey(), base.cacheKey());
        // Unlike restoreInitial, which adds an action, clearing empties the action list and leaves
        // nothing to undo.
        EXPECT_TRUE(h->journal().actions().isEmpty());
        EXPECT_FALSE(h->canUndo());
        // The cached records must be present and empty. The assertion comes first because the next
        // line dereferences them.
        ASSERT_TRUE(h->cachedRecords());
        EXPECT_TRUE(h->cachedRecords()->isEmpty());
    }
}

TEST(CanvasHistoryReset, ClearAllWithoutAnImageAndWithAMissingOne) {
    Harness h;
    ASSERT_TRUE(h.addMark());
    // With no initial image, clearing still succeeds and leaves neither a base nor a resource
    // behind.
    ASSERT_TRUE(h->clearAllToInitial(false));
    EXPECT_TRUE(h->resources().empty());
    EXPECT_FALSE(h->state().base);

    // A journal naming an image the history does not hold.
    Harness missing;
    ASSERT_TRUE(missing.addMark());
    const CanvasState prepared = missing->state();
    // Puts the ID into the journal without adding an image for it, so both operations below have
    // an initial image to look up and fail to find it.
    ASSERT_TRUE(
        missing->mutate(false, prepared, [](ActionHistoryJournal& j) { j.setInitialImageID(uuid(5)); }));
    const ActionHistoryJournal before = missing->journal();
    EXPECT_FALSE(missing->clearAllToInitial(true));
    EXPECT_FALSE(missing->restoreInitial());
    EXPECT_EQ(missing->journal(), before);
    // The starting entry, the added mark and the mutate call make 3, so neither refused operation
    // left an undo step.
    EXPECT_EQ(missing->undoJournals().size(), 3);
    // Each of the two refusals reports the general notice once.
    EXPECT_EQ(missing.notices, std::vector<std::string>(2, generalNotice));
}

TEST(CanvasHistoryVersions, EditingAPastActionMakesANewVersion) {
    Harness h;
    for (double x : {10.0, 20.0, 30.0})
        ASSERT_TRUE(h.addMark(Tool::pen, x));
    const QUuid second = h->journal().currentActions()[1].id;
    ASSERT_TRUE(h->beginEditingAction(second));
    EXPECT_EQ(h->editingActionSelection().size(), 1);
    // While an action is edited, the scene ends with that action: the second of three marks is
    // open, so two are shown.
    EXPECT_EQ(h->state().scene.marks().size(), 2);
    // Editing blocks every other change and both undo directions.
    EXPECT_FALSE(h->beginEditingAction(h->journal().currentActions()[0].id));
    EXPECT_EQ(h->editingAction(), second);
    EXPECT_FALSE(h->canUndo());
    EXPECT_FALSE(h->canRedo());
    EXPECT_FALSE(h->restoreInitial());
    EXPECT_FALSE(h->clearAllToInitial(false));
    EXPECT_FALSE(h->keepVersion());
    // jump returns nothing to check, so the missing preview index is what shows that it was
    // ignored.
    h->jump(0);
    EXPECT_FALSE(h->previewIndex());

    const ActionHistoryJournal before = h->journal();
    Scene draft = *h->editingDraft();
    draft.updateMarks([](MarkList& marks) { marks[1].translate(0, 9); });
    const QUuid revision = h->state().revision;
    ASSERT_TRUE(h->commit(draft));
    // A commit during the edit goes to the draft: the journal and the four undo entries stay as
    // they were, and only the state's revision changes.
    EXPECT_EQ(h->journal(), before);
    EXPECT_EQ(h->undoJournals().size(), 4);
    EXPECT_NE(h->state().revision, revision);

    ASSERT_TRUE(h->finishEditingAction());
    EXPECT_FALSE(h->isEditingHistoryAction());
    EXPECT_EQ(h->journal().versions().size(), 2);
    EXPECT_EQ(h->journal().currentVersion().name, "Version 2");
    // Finishing adds the whole edit as one undo step, 4 + 1, however the draft was changed before.
    EXPECT_EQ(h->undoJournals().size(), 5);
    EXPECT_EQ(h->state().revision, h->undoRevisions().back());
    // The mark's first point had y 10, and the draft moved it by 9.
    EXPECT_EQ(h->state().scene.marks()[1].points[0].y, 19);
    EXPECT_TRUE(h.notices.empty());
    // With no edit open, finishing has nothing to do and still counts as success.
    EXPECT_TRUE(h->finishEditingAction());
}

TEST(CanvasHistoryVersions, ActionsThatCannotBeEditedAreRefusedQuietly) {
    Harness h;
    h->setInitialImage(quadrants(40, 30));
    ASSERT_TRUE(h.addMark());
    // Committing an empty scene records an action that only removes the mark; it becomes
    // actions[1]. The initial image is not an action, so the mark itself is actions[0].
    ASSERT_TRUE(h->commit(Scene{}));
    CanvasState cropped = h->state();
    cropped.imageEdit = HistoryImageEdit::crop(Rect{0, 0, 20, 20});
    cropped.size = Size{20, 20};
    ASSERT_TRUE(h->append(cropped));
    Scene counters = h->state().scene;
    counters.nextArrowNumber = 4;
    ASSERT_TRUE(h->commit(counters));
    const auto actions = h->journal().currentActions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_FALSE(h->beginEditingAction(actions[1].id)) << "only removed objects";
    EXPECT_FALSE(h->beginEditingAction(actions[2].id)) << "image action";
    EXPECT_FALSE(h->beginEditingAction(uuid(77))) << "not in the version";
    EXPECT_FALSE(h->isEditingHistoryAction());
    EXPECT_FALSE(h->editingDraft());
    EXPECT_TRUE(h->editingActionSelection().empty());
    // A counter change is a scene-wide change, which can be edited.
    EXPECT_TRUE(h->beginEditingAction(actions[3].id));
    h->cancelEditingAction();
    EXPECT_FALSE(h->isEditingHistoryAction());
    EXPECT_TRUE(h.notices.empty());
}

TEST(CanvasHistoryVersions, EnablingKeepingAndSelectingVersions) {
    Harness h;
    for (double x : {10.0, 20.0})
        ASSERT_TRUE(h.addMark(Tool::pen, x));
    const QUuid first = h->journal().currentActions()[0].id;
    // The first action is already enabled and the other ID is unknown, so nothing changes: the
    // call succeeds, but the undo list stays at 3.
    EXPECT_TRUE(h->setActionsEnabled({first, uuid(99)}, true));
    EXPECT_EQ(h->undoJournals().size(), 3);
    ASSERT_TRUE(h->setActionsEnabled({first}, false));
    EXPECT_EQ(h->undoJournals().size(), 4);
    EXPECT_FALSE(h->records()[0].enabled);
    EXPECT_EQ(h->state().scene.marks().size(), 1);
    h->undo();
    EXPECT_TRUE(h->records()[0].enabled);

    const QUuid original = h->journal().currentVersionID();
    // Keeping a version while previewing takes only the actions up to that point, here one of two.
    // The original version keeps both, as selecting it again shows.
    h->jump(1);
    ASSERT_TRUE(h->keepVersion());
    EXPECT_EQ(h->journal().currentVersion().actionIDs.size(), 1);
    ASSERT_TRUE(h->selectVersion(original));
    EXPECT_EQ(h->state().scene.marks().size(), 2);
    EXPECT_FALSE(h->selectVersion(uuid(42)));
    // Exactly one notice in the whole test: the unknown version is reported, while the unknown
    // action ID above passed silently.
    EXPECT_EQ(h.notices, std::vector<std::string>{generalNotice});
    EXPECT_EQ(h->inputSize(uuid(42)), std::nullopt);
}

// A recorded layer order names the objects there were; an object it does not name, such as one whose
// deletion is switched off afterwards, comes after the named ones. So a deleted object switched back on
// returns to its own place while nothing later reordered, and in front of what later actions ordered.
TEST(CanvasHistoryVersions, ADeletionSwitchedOffPutsTheObjectWhereTheRecordedOrdersLeaveIt) {
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "with a later drawing" : "as the last action");
        Harness h;
        for (double x : {10.0, 20.0, 30.0})
            ASSERT_TRUE(h.addMark(Tool::rectangle, x));
        const LayerOrder drawn = h->state().scene.layerOrder();
        const QUuid a = drawn[0], b = drawn[1], c = drawn[2];
        Scene deleted = h->state().scene;
        deleted.updateMarks(
            [&](MarkList& marks) { marks.removeIf([&](const Mark& m) { return m.id == b; }); });
        ASSERT_TRUE(h->commit(deleted));
        const QUuid deletion = h->journal().actions().back().id;
        if (later) {
            ASSERT_TRUE(h.addMark(Tool::rectangle, 40));
        }
        // With the later drawing this is a, c and the new object; without it, a and c.
        const QList<QUuid> shown = h->state().scene.layerOrder().toList();

        ASSERT_TRUE(h->setActionsEnabled({deletion}, false));
        // As the last action, the deletion takes its own order with it and b is back between a and
        // c. With a later drawing, that action's recorded order (a, c, new) still applies and does
        // not name b, so b follows it.
        QList<QUuid> expected{a, b, c};
        if (later)
            expected = {a, c, shown.back(), b};
        EXPECT_EQ(h->state().scene.layerOrder().toList(), expected);
        // Switching on and off again must give the same two orders, so the order depends on which
        // actions are enabled and not on how often they were switched.
        ASSERT_TRUE(h->setActionsEnabled({deletion}, true));
        EXPECT_EQ(h->state().scene.layerOrder().toList(), shown);
        ASSERT_TRUE(h->setActionsEnabled({deletion}, false));
        EXPECT_EQ(h->state().scene.layerOrder().toList(), expected);
    }
}

} // namespace

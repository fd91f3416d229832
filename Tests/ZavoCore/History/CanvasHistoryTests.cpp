/*
 * Exercises a live canvas history: changes enter through commit() with a scene, append() with a
 * whole canvas state or mutate() with a function that edits the journal. A change that alters the
 * journal adds it to the undo stack with a revision, and undo and redo swap in the journal at the
 * cursor. A failing change returns false, leaves journal, state and stack as they were, and posts
 * a message that the Harness collects in notices. Several tests write journals through the test
 * access to reach states that ordinary edits would not produce.
 */
#include "CanvasHistoryTestSupport.h"
#include "History/ActionHistoryError.h"
#include "Rendering/SceneRenderer.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zavo;
using namespace zavo::test;

namespace {

// The given scene is the starting point and not an action, so its mark can't be undone. The record
// cache exists from the start and is empty. Undo and redo at the ends of the stack leave the
// revision alone.
TEST(CanvasHistory, NewHistoryShowsItsSceneWithOneUndoState) {
    const Scene scene = adding({}, markAt(Tool::pen, 1, 1));
    Harness h(scene);
    EXPECT_EQ(h->state().scene, scene);
    EXPECT_EQ(h->state().actionName, "Edit");
    EXPECT_FALSE(h->state().base);
    EXPECT_EQ(h->undoJournals().size(), 1);
    EXPECT_EQ(h->undoRevisions(), QList<QUuid>{h->state().revision});
    ASSERT_TRUE(h->cachedRecords());
    EXPECT_TRUE(h->cachedRecords()->isEmpty());
    EXPECT_FALSE(h->canUndo());
    EXPECT_FALSE(h->canRedo());
    const QUuid revision = h->state().revision;
    h->undo();
    h->redo();
    EXPECT_EQ(h->state().revision, revision);
}

TEST(CanvasHistory, ActionNamesFollowTheFirstMatchingDifference) {
    const Scene base = adding({}, markAt(Tool::pen, 1, 1));
    // Several scenes differ from the base in two ways at once, which pins down the order of the
    // checks: here a text mark is added too, yet the changed region gives the name.
    Scene region = adding(base, markAt(Tool::text, 3, 3));
    region.captureRegion = Rect{0, 0, 10, 10};
    Scene ratio = base;
    ratio.captureAspectRatio = 1.5;
    Scene frame = adding(base, markAt(Tool::pen, 2, 2));
    frame.imageFrame =
        ImageFrameStyle(InkColor(0, 0, 0, 1), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    Scene output = base;
    output.outputOptions = ImageOutputOptions{};
    Scene counters = base;
    counters.nextNumber = 7;
    // A new numbered mark also moves the counter on. The mark's tool then names the action,
    // "Number"; "Numbering" is left for a change of the counter alone.
    Scene countersAndMark = adding(base, markAt(Tool::number, 2, 2));
    countersAndMark.nextNumber = 9;
    Sticker sticker(smallPng(), Rect{0, 0, 2, 2}, 1, false, true, true);
    // The sticker is added while the only mark goes, and the addition wins over "Delete".
    Scene stickerAndFewerMarks = base;
    stickerAndFewerMarks.setMarks({});
    stickerAndFewerMarks.setStickers({sticker});
    // The reverse mix: a mark made with the select tool is added while the sticker goes, and the
    // name is the plain "Edit".
    Scene markAndFewerStickers = adding({}, markAt(Tool::pen, 1, 1));
    markAndFewerStickers = adding(markAndFewerStickers, markAt(Tool::select, 1, 1));
    Scene withSticker = base;
    withSticker.setStickers({sticker});
    // The number of marks stays the same, so nothing counts as added or removed and the name falls
    // through to "Edit".
    Scene moved = base;
    moved.updateMarks([](MarkList& marks) { marks[0].translate(4, 4); });

    const struct {
        const char* label;
        // References, so the scenes above must outlive the table. The temporary Scene{} in the
        // "mark removed" row lives as long as the array, because brace initialisation of an
        // aggregate extends its lifetime.
        const Scene& from;
        const Scene& to;
        std::string name;
    } cases[] = {
        {"region with a new mark", base, region, "Selection"},
        {"aspect ratio", base, ratio, "Selection"},
        {"frame with a new mark", base, frame, "Image frame"},
        {"output options", base, output, "Image output"},
        {"counter only", base, counters, "Numbering"},
        {"counter with a new mark", base, countersAndMark, "Number"},
        {"new sticker", base, stickerAndFewerMarks, "Add sticker\u2026"},
        {"mark added, sticker removed", withSticker, markAndFewerStickers, "Edit"},
        {"mark removed", base, Scene{}, "Delete"},
        {"moved", base, moved, "Edit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanvasHistory::actionName(c.from, c.to), c.name) << c.label;
}

TEST(CanvasHistory, NoticeMessagesAndTheirNotification) {
    // History errors show a text of their own, and invalidOperation() passes its text on word for
    // word. Core errors share the general notice, so details such as a missing image don't reach
    // the user, and other exceptions get the short fallback.
    const struct {
        std::function<void()> raise;
        std::string message;
    } cases[] = {
        {[] { throw ActionHistoryError::limit(); },
         "History is full. Existing records were preserved. Save this project and start a new document."},
        {[] { throw ActionHistoryError::versionLimit(); },
         "History version limit reached. Existing versions were preserved. Save this project and start a new "
         "document."},
        {[] { throw ActionHistoryError::numberConflict(); },
         "This change would duplicate an arrow number. Renumber this version first."},
        {[] { throw ActionHistoryError::invalidOperation("Exactly this."); }, "Exactly this."},
        {[] { throw CoreError::invalidProject("missing source history image"); }, generalNotice},
        {[] { throw CoreError::tooLarge(); }, generalNotice},
        {[] { throw std::runtime_error("disk"); }, "Unable to complete"},
    };
    for (const auto& c : cases) {
        Harness h;
        // Really thrown and caught by reference to the base class, so notice() receives the error
        // with its actual type and can tell the kinds apart.
        try {
            c.raise();
        } catch (const std::exception& error) {
            h->notice(error);
        }
        // Comparing the whole list also checks that one error posts exactly one notice.
        EXPECT_EQ(h.notices, std::vector<std::string>{c.message});
    }
}

TEST(CanvasHistory, BudgetCountsEachImageObjectOnceUpToExactly512MiB) {
    // 8192 x 16384 pixels of four bytes: exactly the budget.
    const QImage full(8192, 16384, QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(full.sizeInBytes(), CanvasHistory::memoryBudget);
    Harness h;
    EXPECT_NO_THROW(h->checkBudget(Scene{}, full));
    // The limit itself is allowed: the full image passes with an empty scene. A single mark adds
    // to the count and tips it over, so scene content is charged as well as pixels.
    EXPECT_EQ(failureOf([&] { h->checkBudget(adding({}, markAt(Tool::pen, 1, 1)), full); }), "tooLarge");
}

TEST(CanvasHistory, CommitRecordsOneNamedActionWithoutReplaying) {
    Harness h;
    const Scene shown = h->state().scene;
    // Committing the scene already shown succeeds but records no action and adds no undo state.
    EXPECT_TRUE(h->commit(shown));
    EXPECT_TRUE(h->journal().actions().isEmpty());
    EXPECT_EQ(h->undoJournals().size(), 1);

    ASSERT_TRUE(h.addMark(Tool::arrow));
    EXPECT_EQ(h->journal().actions().size(), 1);
    EXPECT_EQ(h->journal().actions().front().name, "Arrow");
    EXPECT_EQ(h->state().actionName, "Arrow");
    EXPECT_EQ(h->state().date, fixedDate());
    EXPECT_EQ(h->undoJournals().size(), 2);
    EXPECT_EQ(h->undoRevisions().back(), h->state().revision);
    // The record list grew by one instead of being dropped.
    ASSERT_TRUE(h->cachedRecords());
    EXPECT_EQ(h->cachedRecords()->size(), 1);
    EXPECT_EQ(h->records().front().action.name, "Arrow");
    EXPECT_TRUE(h.notices.empty());
}

// Three marks make four states, indices 0 to 3, and two undos bring the cursor from 3 to 1.
// Revisions are compared with those noted beforehand, because going back must show the recorded
// revision and not a new one.
TEST(CanvasHistory, UndoAndRedoSwapWholeJournalsAndKeepRecordedRevisions) {
    Harness h;
    for (double x : {10.0, 20.0, 30.0})
        ASSERT_TRUE(h.addMark(Tool::pen, x));
    const QList<QUuid> revisions = h->undoRevisions();
    const Scene third = h->state().scene;
    h->undo();
    h->undo();
    EXPECT_EQ(h->undoCursor(), 1);
    EXPECT_EQ(h->state().scene.marks().size(), 1);
    EXPECT_EQ(h->state().revision, revisions[1]);
    EXPECT_EQ(h->journal(), h->undoJournals()[1]);
    EXPECT_TRUE(h->canRedo());
    h->redo();
    h->redo();
    EXPECT_EQ(h->state().scene, third);
    EXPECT_EQ(h->state().revision, revisions[3]);
    EXPECT_FALSE(h->canRedo());
}

TEST(CanvasHistory, AChangeAfterUndoKeepsTheAbandonedActionsInTheJournal) {
    Harness h;
    for (double x : {10.0, 20.0, 30.0})
        ASSERT_TRUE(h.addMark(Tool::pen, x));
    // Two undos leave one pen action in effect and two states ahead of the cursor. The new change
    // drops those two states and adds its own, giving three with the cursor on 2. The journal
    // keeps all four actions, but its current version uses two: the first pen and the rectangle.
    h->undo();
    h->undo();
    ASSERT_TRUE(h.addMark(Tool::rectangle, 40));
    EXPECT_FALSE(h->canRedo());
    EXPECT_EQ(h->undoJournals().size(), 3);
    EXPECT_EQ(h->undoCursor(), 2);
    EXPECT_EQ(h->journal().actions().size(), 4);
    EXPECT_EQ(h->journal().currentActions().size(), 2);
}

TEST(CanvasHistory, TheUndoStackKeepsTheLast101States) {
    Harness h;
    // Changes of the initial scene record no action, so more states than the action limit can be made.
    for (int n = 2; n <= 103; ++n) {
        Scene scene;
        scene.nextNumber = n;
        // With no prepared state passed, the state shown has to come from the edited journal.
        ASSERT_TRUE(h->mutate(false, std::nullopt,
                              [&](ActionHistoryJournal& journal) { journal.setInitialScene(scene); }));
    }
    // The 102 changes and the starting state make 103 states, so the two oldest fall off: the
    // start and the one with number 2. The oldest left has number 3, and 100 undos lead to it from
    // the newest.
    EXPECT_EQ(h->undoJournals().size(), CanvasHistory::maximumUndoStates);
    EXPECT_EQ(h->undoRevisions().size(), CanvasHistory::maximumUndoStates);
    int steps = 0;
    while (h->canUndo()) {
        h->undo();
        ++steps;
    }
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(h->state().scene.nextNumber, 3);
}

TEST(CanvasHistory, AChangeThatLeavesTheJournalEqualPushesNothing) {
    Harness h;
    const QUuid revision = h->state().revision;
    // The journal is compared after the step: one that comes out equal counts as success but gets
    // no new state or revision.
    EXPECT_TRUE(h->mutate(false, std::nullopt, [](ActionHistoryJournal&) {}));
    EXPECT_EQ(h->undoJournals().size(), 1);
    EXPECT_EQ(h->state().revision, revision);
}

TEST(CanvasHistory, AFailedChangeStepPostsTheNoticeAndChangesNothing) {
    Harness h;
    ASSERT_TRUE(h.addMark());
    const ActionHistoryJournal before = h->journal();
    const QUuid revision = h->state().revision;
    // The exception doesn't leave mutate(): it turns into a false result and one notice. The two
    // undo states are the start and the mark added above.
    EXPECT_FALSE(
        h->mutate(false, std::nullopt, [](ActionHistoryJournal&) { throw ActionHistoryError::limit(); }));
    EXPECT_EQ(h->journal(), before);
    EXPECT_EQ(h->state().revision, revision);
    EXPECT_EQ(h->undoJournals().size(), 2);
    EXPECT_EQ(h.notices.size(), 1);
}

TEST(CanvasHistory, ACommitPastTheBudgetIsRefusedWithTheGeneralNotice) {
    Harness h;
    // The image alone uses up the whole budget, so setting it works and the smallest addition
    // afterwards is too much.
    h->setInitialImage(QImage(8192, 16384, QImage::Format_ARGB32_Premultiplied));
    const QUuid revision = h->state().revision;
    EXPECT_FALSE(h.addMark());
    EXPECT_EQ(h.notices, std::vector<std::string>{generalNotice});
    EXPECT_TRUE(h->journal().actions().isEmpty());
    EXPECT_EQ(h->state().revision, revision);
    EXPECT_EQ(h->undoJournals().size(), 1);
}

TEST(CanvasHistory, ImageStepsWithoutALogicalSizeWorkInPixels) {
    Harness h;
    const QImage original = quadrants(40, 30);
    // Two pixels to a logical unit: 40 x 30 pixels shown as 20 x 15.
    h->setInitialImage(original, Size{20, 15});
    // A crop of the logical right half takes the right half of the pixels.
    CanvasState cropped = h->state();
    // The edit is recorded in logical units while the base is cut in pixels, so x 10 and width 10
    // here become 20 and 20 in the next line.
    cropped.imageEdit = HistoryImageEdit::crop(Rect{10, 0, 10, 15});
    cropped.base = SceneRenderer::crop(original, Rect{20, 0, 20, 30});
    cropped.size = Size{10, 15};
    ASSERT_TRUE(h->append(cropped));
    // Going back and forward makes the history supply the image itself instead of showing the
    // state handed in.
    h->undo();
    h->redo();
    EXPECT_EQ(h->state().base->size(), QSize(20, 30));
    EXPECT_EQ(h->state().base->pixel(0, 0), qRgb(0, 255, 0));

    // Without a logical size the rectangle is taken as pixels and a turn leaves the size unknown.
    ActionHistoryJournal journal(Scene{}, std::nullopt, uuid(9));
    // Taken as pixels, the crop leaves 20 x 10, and the turn makes that 10 x 20, the size expected
    // at the end.
    HistoryAction crop = action(1);
    crop.imageEdit = HistoryImageEdit::crop(Rect{0, 0, 20, 10});
    HistoryAction turn = action(2);
    turn.imageEdit = HistoryImageEdit::rotateClockwise();
    turn.inputSize = Size{20, 10};
    turn.imageDependencies = {uuid(1)};
    ActionHistoryJournalTestAccess::actions(journal) = {crop, turn};
    ActionHistoryJournalTestAccess::versions(journal)[0].actionIDs = {uuid(1), uuid(2)};
    Harness plain;
    plain->setInitialImage(original);
    // A copy of the image table, needed for the id under which the history registered the picture.
    // The journal above was built with a placeholder id, and unless it is replaced the replay
    // would find no source image.
    const auto resources = plain->resources();
    ASSERT_TRUE(plain->mutate(false, std::nullopt, [&](ActionHistoryJournal& j) {
        j = journal;
        j.setInitialImageID(resources.begin()->first);
    }));
    EXPECT_EQ(plain->state().base->size(), QSize(10, 20));
}

TEST(CanvasHistory, AppendRegistersANewBaseImageAsAReplaceEdit) {
    Harness h;
    const QImage first = quadrants(40, 30);
    h->setInitialImage(first);
    // The base is the image already shown, so append() records a plain scene change with no image
    // edit.
    CanvasState same = h->state();
    same.scene = adding(same.scene, markAt(Tool::pen, 1, 1));
    same.actionName = "Pen";
    ASSERT_TRUE(h->append(same));
    EXPECT_FALSE(h->journal().actions().back().imageEdit);

    const QImage pasted = quadrants(8, 6);
    const struct {
        std::optional<Size> size;
        Size recorded;
    } cases[] = {{Size{4, 3}, Size{4, 3}}, {std::nullopt, Size{8, 6}}};
    for (const auto& c : cases) {
        CanvasState replaced = h->state();
        // copy() makes a deep copy with a new cache key, so both rounds count as new images
        // although their pixels are equal. With the initial image that gives the three resources
        // at the end.
        replaced.base = pasted.copy();
        replaced.size = c.size;
        replaced.actionName = "Paste image";
        ASSERT_TRUE(h->append(replaced));
        const auto& edit = h->journal().actions().back().imageEdit;
        ASSERT_TRUE(edit && edit->isReplace());
        // When the state has no size, the edit records the pixel size, 8 x 6; otherwise the given
        // 4 x 3.
        EXPECT_EQ(edit->size, c.recorded);
        EXPECT_TRUE(h->resources().contains(edit->resource));
    }
    // An undone replacement keeps its image, which still counts against the budget.
    h->undo();
    EXPECT_EQ(h->resources().size(), 3);
}

TEST(CanvasHistory, CaptureRegionUndoAndAnnotationQueries) {
    Harness h;
    Scene scene = h->state().scene;
    // A region without width, to stand one step back from the next commit. Plain undo may return
    // to it, but canUndoKeepingCaptureRegion() says no.
    scene.captureRegion = Rect{0, 0, 0, 40};
    ASSERT_TRUE(h->commit(scene));
    scene.captureRegion = Rect{0, 0, 50, 40};
    ASSERT_TRUE(h->commit(scene));
    // Back one step the region has no width.
    EXPECT_TRUE(h->canUndo());
    EXPECT_FALSE(h->canUndoKeepingCaptureRegion());
    ASSERT_TRUE(h->captureUndoMemo());
    // The cursor is 2 after two commits on the starting state. The memo is present while the step
    // back would lose the region; after the third commit the previous region is 50 wide and the
    // memo is empty.
    EXPECT_EQ(h->captureUndoMemo()->cursor, 2);
    scene.captureRegion = Rect{0, 0, 60, 40};
    ASSERT_TRUE(h->commit(scene));
    EXPECT_FALSE(h->captureUndoMemo());
    EXPECT_TRUE(h->canUndoKeepingCaptureRegion());

    scene.imageFrame =
        ImageFrameStyle(InkColor(0, 0, 0, 1), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(h->commit(scene));
    // Regions and an image frame don't count as annotations; the first mark does.
    EXPECT_FALSE(h->hasAnnotationHistory());
    ASSERT_TRUE(h.addMark());
    EXPECT_TRUE(h->hasAnnotationHistory());
    h->undo();
    // The mark lives only in the redo state.
    EXPECT_TRUE(h->hasAnnotationHistory());
}

TEST(CanvasHistory, AChangeWhilePreviewingGoesInAfterThePreviewedAction) {
    Harness h;
    for (double x : {10.0, 20.0, 30.0, 40.0, 50.0})
        ASSERT_TRUE(h.addMark(Tool::pen, x));
    const QList<QUuid> ids = h->journal().currentVersion().actionIDs;
    // A commit during a preview builds on the third action instead of the last.
    h->jump(3);
    ASSERT_TRUE(h.addMark(Tool::ellipse, 60));
    EXPECT_FALSE(h->previewIndex());
    // The insertion makes a second version and leaves the first one stored. The current order is
    // the first three pens, the ellipse, then the last two pens, so the new action has index 3
    // there although it is the last in the journal's store.
    EXPECT_EQ(h->journal().versions().size(), 2);
    const QList<QUuid> current = h->journal().currentVersion().actionIDs;
    ASSERT_EQ(current.size(), 6);
    EXPECT_EQ(current.mid(0, 3), ids.mid(0, 3));
    EXPECT_EQ(h->journal().actions().back().id, current[3]);
    EXPECT_EQ(h->state().scene.marks().size(), 6);
    // The state shown is the replay, named after the version's last action.
    EXPECT_EQ(h->state().actionName, "Pen");
    EXPECT_EQ(h->records()[3].action.name, "Ellipse");
}

TEST(CanvasHistory, AFailedAppendRemovesTheImageItRegistered) {
    Harness h;
    ASSERT_TRUE(h.addMark());
    CanvasState withImage = h->state();
    // The image fits the budget on its own, but the mark already in the scene takes the total past
    // it. The history started without images, so an empty table afterwards shows that the refused
    // one was taken out again.
    withImage.base = QImage(8192, 16384, QImage::Format_ARGB32_Premultiplied);
    withImage.size = Size{8, 16};
    EXPECT_FALSE(h->append(withImage));
    EXPECT_TRUE(h->resources().empty());
    EXPECT_EQ(h->journal().actions().size(), 1);
    EXPECT_EQ(h.notices, std::vector<std::string>{generalNotice});
}

TEST(CanvasHistory, AFailingRedoLeavesCursorJournalAndStateAsTheyWere) {
    Harness h;
    // A taken-over state is not replayed, so a journal that cannot replay can sit on the stack.
    ActionHistoryJournal broken(Scene{}, Size{10, 10}, uuid(9));
    HistoryAction crop = action(1);
    crop.imageEdit = HistoryImageEdit::crop(Rect{0, 0, 5, 5});
    // The crop needs the image uuid(9), which this history doesn't hold, so replaying the journal
    // must fail.
    ActionHistoryJournalTestAccess::actions(broken) = {crop};
    ActionHistoryJournalTestAccess::versions(broken)[0].actionIDs = {uuid(1)};
    const CanvasState prepared = h->state();
    // Passing the prepared state lets the journal onto the stack unreplayed. The undo that follows
    // reaches the starting journal, which has no image step, and the redo is the first to replay
    // the crop.
    ASSERT_TRUE(h->mutate(false, prepared, [&](ActionHistoryJournal& j) { j = broken; }));
    h->undo();
    ASSERT_EQ(h->undoCursor(), 0);
    const QUuid revision = h->state().revision;
    h->redo();
    EXPECT_EQ(h->undoCursor(), 0);
    // Cursor and journal have to move together: had one advanced before the replay failed, the
    // journal would no longer match the stack entry under the cursor.
    EXPECT_EQ(h->journal(), h->undoJournals()[0]);
    EXPECT_EQ(h->state().revision, revision);
    EXPECT_FALSE(h->previewIndex());
    EXPECT_EQ(h.notices, std::vector<std::string>{generalNotice});
}

} // namespace

namespace {

// The frame is independent of the image's 4 x 4 pixels, so a test can pick any position and size.
Sticker tinySticker(Rect frame) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return Sticker(SceneRenderer::encode(image), frame, 1, false, true, true);
}

} // namespace

// A move replays as old + (new - old), and a sticker frame goes through its corners: in floating point
// neither always gives back the value the edit stored. What the canvas shows after an edit is what a
// saved project replays to, bit for bit, so the project can be saved and read back.
TEST(CanvasHistory, TheSceneShownAfterAnEditIsTheOneItsHistoryReplaysTo) {
    struct Case {
        const char* name;
        std::function<Scene(const Scene&)> edit;
    };
    // The long decimals are there to make the arithmetic round. Small whole numbers such as 40 and
    // 30 are exact in floating point and would hide a difference.
    const Mark mark(Tool::rectangle, {Point{7.9593264969866055, 12.76180023190426}, Point{40, 30}}, {},
                    plainStyle(), 1);
    const Sticker sticker = tinySticker(Rect{427.4505773960147, 4.482071512943122, 168.07793170597088, 80});
    const std::vector<Case> cases = {
        {"mark moved far",
         [](const Scene& scene) {
             Scene next = scene;
             next.updateMarks([](MarkList& marks) {
                 Mark moved = marks[0];
                 moved.points = {Point{214.4516688423793, 1012.4335583925807}, Point{246.49, 1030.67}};
                 marks[0] = moved;
             });
             return next;
         }},
        {"sticker moved",
         [](const Scene& scene) {
             Scene next = scene;
             next.updateStickers([](QList<Sticker>& stickers) {
                 // Only the origin changes here, and only the size in the case below. Corners are
                 // sums of the two, so either change can shift the last bits of the width or
                 // height derived back from them.
                 stickers[0].frame.origin = Point{100.33333333333333, 169.91306880543104};
             });
             return next;
         }},
        {"sticker resized",
         [](const Scene& scene) {
             Scene next = scene;
             next.updateStickers([](QList<Sticker>& stickers) {
                 stickers[0].frame.size = Size{333.84682048870883, 11.8};
             });
             return next;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene start({mark}, {sticker});
        Harness h;
        // The logical size is four thirds of the pixel size, itself a value without an exact
        // representation, and is compared exactly below as well.
        h->setInitialImage(quadrants(800, 500), Size{1066.6666666666667, 666.6666666666666});
        ASSERT_TRUE(h->commit(start));
        // The edit starts from the scene the canvas shows after the first commit, not from start,
        // as a user's edit would.
        ASSERT_TRUE(h->commit(c.edit(h->state().scene)));
        // An exact comparison without tolerance. Both sides must come from the same calculation,
        // so showing the edited scene as it was passed in would fail wherever the replay rounds
        // differently.
        EXPECT_EQ(h->state().scene, h->journal().replay().scene);
        EXPECT_EQ(h->state().size, h->journal().replay().size);
        ASSERT_EQ(h->records().size(), 2);
        EXPECT_TRUE(h->records().back().effective);
    }
}

/*
 * Checks how a canvas history is turned into a value that can be stored and brought back.
 * persistence() takes the journal, the images and the navigation, meaning undo revisions, cursor
 * and preview; encode() makes an archive of it for restore(), while adoptPersistence() takes the
 * value directly. The value can also be changed without a live history, by appending a scene,
 * recovering live text or scaling pixels. Cursor and preview are separate positions: the cursor
 * picks an undo state, the preview a number of actions.
 */
#include "CanvasHistoryTestSupport.h"
#include "History/CanvasHistoryPersistence.h"

#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;

namespace {

// A history on a 40 x 30 image with `count` pen marks, one action each.
void withMarks(Harness& h, int count) {
    // Setting the image gives the first undo state and each mark adds one, so `count` marks leave
    // count + 1 states with the cursor at `count`.
    h->setInitialImage(quadrants(40, 30));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(h.addMark(Tool::pen, 10.0 * (i + 1)));
}

// Going through bytes also runs the checks made while parsing, which an archive handed over in
// memory does not meet.
ActionHistoryArchive throughJson(const ActionHistoryArchive& archive) {
    return ActionHistoryArchive::fromJsonBytes(json::dumpBytes(archive.toJson()));
}

void expectUnchanged(CanvasHistory& history, const ActionHistoryJournal& journal, const QUuid& revision,
                     qsizetype undoStates) {
    EXPECT_EQ(history.journal(), journal);
    EXPECT_EQ(history.state().revision, revision);
    EXPECT_EQ(history.undoJournals().size(), undoStates);
}

TEST(CanvasHistoryPersistence, ARoundTripKeepsThePreviewAndTheUndoStates) {
    Harness source;
    withMarks(source, 3);
    source->jump(2);
    const CanvasHistoryPersistence value = source->persistence();
    ASSERT_TRUE(value.navigation);
    EXPECT_EQ(value.navigation->previewIndex, 2);
    EXPECT_EQ(value.navigation->cursor, 3);
    // During a preview the state's revision is the id of the last action shown, here the second of
    // three.
    const QUuid second = source->journal().currentActions()[1].id;

    const ActionHistoryArchive archive = throughJson(value.encode());
    Harness restored;
    ASSERT_TRUE(restored->restore(archive));
    EXPECT_EQ(restored->previewIndex(), 2);
    EXPECT_EQ(restored->state().revision, second);
    EXPECT_EQ(restored->state().scene.marks().size(), 2);
    EXPECT_EQ(restored->undoRevisions(), source->undoRevisions());
    EXPECT_EQ(restored->undoCursor(), 3);
    EXPECT_EQ(restored->state().base->size(), QSize(40, 30));
    restored->returnToLatest();
    EXPECT_EQ(restored->state().scene, source->journal().replay().scene);
    restored->undo();
    // The preview did not move the cursor, so undo steps from 3 to 2 even though only two marks
    // had been on view.
    EXPECT_EQ(restored->state().revision, source->undoRevisions()[2]);

    Harness adopted;
    adopted->adoptPersistence(value);
    EXPECT_EQ(adopted->previewIndex(), 2);
    EXPECT_EQ(adopted->state().revision, second);
}

TEST(CanvasHistoryPersistence, ASingleStateGivesOneRevisionAndAdoptsBack) {
    Harness h;
    const CanvasHistoryPersistence value = h->persistence();
    ASSERT_TRUE(value.navigation);
    EXPECT_EQ(value.navigation->revisions.size(), 1);
    EXPECT_EQ(value.navigation->cursor, 0);
    Harness other;
    withMarks(other, 2);
    // The adopted value replaces the two marks and their undo states; nothing of the previous
    // history is merged in.
    other->adoptPersistence(value);
    EXPECT_EQ(other->state().revision, h->state().revision);
    EXPECT_EQ(other->undoJournals().size(), 1);

    // A stored history without navigation comes back as a single undo state.
    Harness source;
    withMarks(source, 2);
    ActionHistoryArchive archive = source->persistence().encode();
    archive.navigation.reset();
    ASSERT_TRUE(other->restore(archive));
    EXPECT_EQ(other->undoJournals().size(), 1);
    EXPECT_EQ(other->state().scene.marks().size(), 2);
}

TEST(CanvasHistoryPersistence, ACursorPastTheRevisionsIsRefusedAndChangesNothing) {
    Harness source;
    withMarks(source, 2);
    CanvasHistoryPersistence value = source->persistence();
    // An image and two marks give three revisions, so valid cursors are 0 to 2 and this one, 3, is
    // the first that is not.
    value.navigation->cursor = value.navigation->revisions.size();

    Harness h;
    withMarks(h, 1);
    h->jump(0);
    const ActionHistoryJournal journal = h->journal();
    const QUuid revision = h->state().revision;
    EXPECT_EQ(failureOf([&] { h->adoptPersistence(value); }), "invalid history navigation cursor");
    expectUnchanged(*h, journal, revision, 2);
    EXPECT_EQ(h->previewIndex(), 0);
    // Still the one image of this history: the refused value must not leave its own image behind.
    EXPECT_EQ(h->resources().size(), 1);

    // The stored form is refused as it is read, and an archive built in memory when it is restored.
    value.navigation->cursor = value.navigation->revisions.size() - 1;
    // The cursor was put back in range so that encode() works on a valid value and only the
    // archive carries the bad one.
    ActionHistoryArchive archive = value.encode();
    archive.navigation->cursor = archive.navigation->revisions.size();
    EXPECT_EQ(failureOf([&] { throughJson(archive); }), "invalid history navigation cursor");
    EXPECT_NE(failureOf([&] { h->restore(archive); }), "ok");
    expectUnchanged(*h, journal, revision, 2);
}

TEST(CanvasHistoryPersistence, EncodeCountsImagesBeforeEncodingAndSharesTheirData) {
    Harness h;
    h->setInitialImage(quadrants(4, 4));
    const QImage shared = quadrants(2, 2);
    for (qsizetype count : {101, 102}) {
        CanvasHistoryPersistence value = h->persistence();
        // The map already holds the initial image, so the loop goes by the map's size, not by i:
        // 100 new ids make 101 images, which is still accepted, and one more is refused.
        for (int i = 1; value.images.size() < static_cast<std::size_t>(count); ++i)
            value.images[uuid(i)] = shared;
        if (count == 101) {
            const ActionHistoryArchive archive = value.encode();
            ASSERT_EQ(archive.images.size(), 101);
            EXPECT_EQ(archive.images[0].png.size() > 0, true);
            // Every id of the shared image carries the same bytes.
            EXPECT_EQ(archive.images[0].png, archive.images[1].png);
        } else {
            EXPECT_EQ(failureOf([&] { value.encode(); }), "tooLarge");
        }
    }
}

TEST(CanvasHistoryPersistence, AppendingCutsTheRedoFutureButKeepsItsActions) {
    Harness h;
    withMarks(h, 3);
    h->undo();
    h->undo();
    const CanvasHistoryPersistence value = h->persistence();
    const Scene scene = adding(h->state().scene, markAt(Tool::text, 5, 5, QStringLiteral("late")));
    const CanvasHistoryPersistence appended =
        value.appending(scene, "Text", std::nullopt, std::nullopt, fixedDate());
    ASSERT_TRUE(appended.navigation);
    // Two undos leave the cursor at 1 of revisions 0 to 3. Appending drops 2 and 3 and adds the
    // new one, which makes three revisions with the cursor on the last, while the journal keeps
    // the three old actions beside the new one.
    EXPECT_EQ(appended.navigation->revisions.size(), 3);
    EXPECT_EQ(appended.navigation->cursor, 2);
    EXPECT_FALSE(appended.navigation->previewIndex);
    EXPECT_FALSE(appended.navigationJournals);
    EXPECT_EQ(appended.journal.actions().size(), 4);
    EXPECT_EQ(appended.journal.replay().scene, scene);
    EXPECT_EQ(appended.journal.actions().back().name, "Text");

    // Nothing to record: the merged value, navigation as it was.
    const CanvasHistoryPersistence same =
        value.appending(h->state().scene, "Text", std::nullopt, std::nullopt);
    EXPECT_EQ(same.navigation, value.navigation);
    EXPECT_FALSE(same.navigationJournals);
    EXPECT_EQ(same.journal.actions().size(), 3);

    // A preview cuts the current version at the previewed point.
    Harness previewing;
    withMarks(previewing, 3);
    previewing->jump(1);
    const CanvasHistoryPersistence cut = previewing->persistence().appending(
        adding(previewing->state().scene, markAt(Tool::line, 1, 1)), "Line", std::nullopt, std::nullopt);
    // The preview shows one action, so the current version keeps that one and gains the line. The
    // other two marks leave the version but stay among the journal's four actions.
    EXPECT_EQ(cut.journal.currentActions().size(), 2);
    EXPECT_EQ(cut.journal.actions().size(), 4);
    Harness check;
    check->adoptPersistence(cut);
    EXPECT_EQ(check->state().scene.marks().size(), 2);
}

TEST(CanvasHistoryPersistence, AppendingDropsTheOldestOf101Revisions) {
    Harness h;
    CanvasHistoryPersistence value = h->persistence();
    // 101 undo states of one journal, the cursor on the last.
    const HistoryNavigationRevision only = value.navigation->revisions.front();
    value.navigation->revisions.clear();
    value.navigationJournals->clear();
    for (int i = 0; i < 101; ++i) {
        value.navigation->revisions.append({only.versions, only.currentVersionID, uuid(i + 1)});
        // Revisions and journals are parallel lists, so each revision added here gets a journal at
        // the same index.
        value.navigationJournals->append(value.journal);
    }
    value.navigation->cursor = 100;
    const CanvasHistoryPersistence appended =
        value.appending(adding(h->state().scene, markAt(Tool::pen, 1, 1)), "Pen", std::nullopt, std::nullopt);
    EXPECT_EQ(appended.navigation->revisions.size(), 101);
    EXPECT_EQ(appended.navigation->cursor, 100);
    EXPECT_FALSE(appended.navigation->previewIndex);
    // The new revision would be number 102, so the oldest, uuid(1), goes. The cursor stays at 100,
    // which is again the last index.
    EXPECT_EQ(appended.navigation->revisions.front().revision, uuid(2));
    EXPECT_EQ(appended.journal.actions().size(), 1);
}

TEST(CanvasHistoryPersistence, RecoveringAddsTheLiveTextOnlyWhenItDiffers) {
    Harness h;
    ASSERT_TRUE(h->commit(adding({}, markAt(Tool::text, 5, 5, QStringLiteral("Hel")))));
    const CanvasHistoryPersistence value = h->persistence();
    const CanvasHistoryPersistence unchanged = value.recovering(h->state().scene);
    EXPECT_EQ(unchanged.journal, value.journal);
    EXPECT_EQ(unchanged.navigation, value.navigation);

    Scene live = h->state().scene;
    // Only the text differs from the recorded scene, and that is enough for one more action; the
    // equal scene above added none.
    live.updateMarks([](MarkList& marks) { marks[0].text = QStringLiteral("Hello"); });
    const CanvasHistoryPersistence recovered = value.recovering(live, fixedDate());
    EXPECT_EQ(recovered.journal.actions().size(), 2);
    EXPECT_EQ(recovered.journal.actions().back().name, "Recovered text");
    EXPECT_EQ(recovered.journal.replay().scene, live);
}

TEST(CanvasHistoryPersistence, PixelScalingDoublesTheJournalOnly) {
    Harness h;
    withMarks(h, 1);
    const CanvasHistoryPersistence value = h->persistence();
    const CanvasHistoryPersistence scaled = value.pixelScaled(2);
    EXPECT_EQ(scaled.journal.initialSize(), (Size{80, 60}));
    EXPECT_EQ(scaled.journal.replay().scene.marks()[0].points[0], (Point{20, 20}));
    EXPECT_EQ(scaled.navigation, value.navigation);
    ASSERT_EQ(scaled.images.size(), 1);
    // The equal cache key shows that the picture is passed on as it is, without resampling,
    // although the journal now speaks of 80 x 60.
    EXPECT_EQ(scaled.images.begin()->second.cacheKey(), value.images.begin()->second.cacheKey());
    EXPECT_FALSE(scaled.navigationJournals);
}

} // namespace

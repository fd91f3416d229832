/*
 * Checks what a canvas history reports about itself: its starting state, the name it gives to a
 * change between two scenes, the notice it raises for an error, and its memory limit. A Harness
 * owns the history under test and collects the notices it sends, so each test builds its own and
 * shares nothing with the others.
 */
#include "ActionHistoryError.h"
#include "CanvasHistoryTestSupport.h"
#include "SceneRenderer.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace zavo;
using namespace zavo::test;

namespace {

TEST(CanvasHistory, NewHistoryShowsItsSceneWithOneUndoState) {
    const Scene scene = adding({}, markAt(Tool::pen, 1, 1));
    Harness h(scene);
    EXPECT_EQ(h->state().scene, scene);
    EXPECT_EQ(h->state().actionName, "Edit");
    EXPECT_FALSE(h->state().base);
    EXPECT_EQ(h->undoJournals().size(), 1);
    // The single undo entry is the current state itself, which is why nothing can be undone
    // although the list is not empty.
    EXPECT_EQ(h->undoRevisions(), QList<QUuid>{h->state().revision});
    ASSERT_TRUE(h->cachedRecords());
    EXPECT_TRUE(h->cachedRecords()->isEmpty());
    EXPECT_FALSE(h->canUndo());
    EXPECT_FALSE(h->canRedo());
    const QUuid revision = h->state().revision;
    // With nothing to step to, both calls must do nothing; an unchanged revision shows that no new
    // state was made.
    h->undo();
    h->redo();
    EXPECT_EQ(h->state().revision, revision);
}

TEST(CanvasHistory, ActionNamesFollowTheFirstMatchingDifference) {
    const Scene base = adding({}, markAt(Tool::pen, 1, 1));
    // Carries two differences, a new text mark and a region, to show that the region decides the
    // name. The frame scene below does the same with a pen mark.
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
    Scene countersAndMark = adding(base, markAt(Tool::number, 2, 2));
    countersAndMark.nextNumber = 9;
    Sticker sticker(smallPng(), Rect{0, 0, 2, 2}, 1, false, true, true);
    // A sticker is gained while the mark is lost, and the gain wins: the name is not "Delete".
    Scene stickerAndFewerMarks = base;
    stickerAndFewerMarks.setMarks({});
    stickerAndFewerMarks.setStickers({sticker});
    Scene markAndFewerStickers = adding({}, markAt(Tool::pen, 1, 1));
    markAndFewerStickers = adding(markAndFewerStickers, markAt(Tool::select, 1, 1));
    Scene withSticker = base;
    withSticker.setStickers({sticker});
    Scene moved = base;
    moved.updateMarks([](QList<Mark>& marks) { marks[0].translate(4, 4); });

    const struct {
        const char* label;
        // References avoid copying the scenes. The Scene{} written in a row lives as long as the
        // table, because brace initialisation of an aggregate extends a temporary's lifetime.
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
    // The history's own errors carry a text for the user. A CoreError is replaced by the general
    // notice, so its internal wording is not shown, and any other exception gives a short fixed
    // text.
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
        // A new harness for each row, so that the list compared below holds just this row's
        // notice.
        Harness h;
        try {
            c.raise();
        } catch (const std::exception& error) {
            // The error arrives as a std::exception reference, which keeps its real type, so the
            // history can still choose the text by it.
            h->notice(error);
        }
        EXPECT_EQ(h.notices, std::vector<std::string>{c.message});
    }
}

TEST(CanvasHistory, BudgetCountsEachImageObjectOnceUpToExactly512MiB) {
    // 8192 x 16384 pixels of four bytes: exactly the budget.
    const QImage full(8192, 16384, QImage::Format_ARGB32_Premultiplied);
    // 8192 x 16384 x 4 = 536870912 bytes. Should the budget change, the test stops here and the
    // checks below do not run with an image that no longer sits on the limit.
    ASSERT_EQ(full.sizeInBytes(), CanvasHistory::memoryBudget);
    Harness h;
    // Reaching the budget exactly is allowed; the one small mark in the next check is enough to
    // exceed it.
    EXPECT_NO_THROW(h->checkBudget(Scene{}, full));
    EXPECT_EQ(failureOf([&] { h->checkBudget(adding({}, markAt(Tool::pen, 1, 1)), full); }), "tooLarge");
}

} // namespace

/*
 * Feeds hand-built archives to a canvas history and checks what it shows, what undo, redo and
 * preview then do, and that a refused archive leaves the earlier history in place. StoredHistory
 * writes actions and undo states straight into a journal, archive() adds the source image as a
 * PNG, and restore() takes the result, in one test after a trip through JSON. The ids come from
 * separate ranges, so a revision tells where a state came from: low numbers are actions and 500
 * upwards are undo states. The failure tests copy the journal and revision first and compare them
 * afterwards with expectUnchanged.
 */
#include "CanvasHistoryTestSupport.h"
#include "History/ActionHistoryArchive.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;

namespace {

// The journal names this id as its initial image and archive() stores the PNG under it. The two
// must agree, since replaying an image step looks up its source pixels by id.
const QUuid imageID = uuid(900);

// A stored history on a 40 x 30 image as a canvas leaves it: `actions` recorded one per undo state, the
// cursor on the last state.
struct StoredHistory {
    ActionHistoryJournal journal{Scene{}, Size{40, 30}, imageID};
    HistoryNavigationArchive navigation;

    explicit StoredHistory(const QList<HistoryAction>& actions) {
        // Copied by value before the loop, so the actions added to the journal's version below
        // don't reach it and the first undo state keeps an empty action list.
        const HistoryVersion original = journal.currentVersion();
        navigation.revisions.append(HistoryNavigationRevision{{original}, original.id, uuid(500)});
        for (const HistoryAction& action : actions) {
            // Writing through the test access keeps the ids and contents exactly as the test gave
            // them. An action has to enter both lists: the journal's store and the action ids of
            // the version that uses it.
            Access::actions(journal).append(action);
            Access::versions(journal)[0].actionIDs.append(action.id);
            // The revision number is worked out before the append: the list already holds the
            // original state, so the first action gets uuid(501) and three actions end at
            // uuid(503).
            navigation.revisions.append(
                HistoryNavigationRevision{journal.versions(), journal.currentVersionID(),
                                          uuid(500 + static_cast<int>(navigation.revisions.size()))});
        }
        navigation.cursor = navigation.revisions.size() - 1;
    }

    // Navigation is passed in rather than read from the member, so a test can hand over an altered
    // copy, or none, with the same journal and image.
    ActionHistoryArchive archive(std::optional<HistoryNavigationArchive> stored) const {
        return ActionHistoryArchive(journal, {HistoryImageResource{imageID, pngOf(quadrants(40, 30))}},
                                    std::move(stored));
    }
    ActionHistoryArchive archive() const { return archive(navigation); }
};

// The mark's id is kept apart from the action's: action 3 is uuid(3) and creates mark uuid(103).
HistoryAction markAction(int id, double x) {
    Mark mark = markAt(Tool::pen, x, 10);
    mark.id = uuid(100 + id);
    HistoryAction result = action(id, {creation(mark)});
    return result;
}

QList<HistoryAction> markActions(int count) {
    QList<HistoryAction> actions;
    for (int i = 1; i <= count; ++i)
        actions.append(markAction(i, 2.0 * i));
    return actions;
}

ActionHistoryArchive throughJson(const ActionHistoryArchive& archive) {
    return ActionHistoryArchive::fromJsonBytes(json::dumpBytes(archive.toJson()));
}

// A PNG whose header announces a large image and whose data holds almost nothing: all a crafted file needs
// to claim an enormous bitmap. Its header reads fine; decoding it fails for want of data.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    // Bitwise CRC-32 as PNG uses it. Subtracting the low bit from zero gives a mask of all ones or
    // all zeros, so the polynomial is mixed in just when that bit is set. The cast to quint8
    // matters where char is signed: a byte such as 0x89 would otherwise be sign-extended and
    // disturb the upper 24 bits.
    const auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xffffffffu;
        for (char byte : data) {
            crc ^= static_cast<quint8>(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Builds one PNG chunk. The length counts the body alone, while the checksum covers the type
    // and the body; both are big-endian.
    const auto chunk = [&](const char* type, const QByteArray& body) {
        QByteArray length(4, '\0');
        qToBigEndian(static_cast<quint32>(body.size()), length.data());
        const QByteArray typed = QByteArray(type) + body;
        QByteArray crc(4, '\0');
        qToBigEndian(crc32(typed), crc.data());
        return length + typed + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    // Eight bits per channel and colour type 6, RGBA, make four bytes per pixel, so 8000 x 7000
    // announces 224,000,000 bytes. The three header bytes after these stay zero.
    header[8] = 8;
    header[9] = 6;
    // The data bytes contain zeros, so their length is given explicitly; without it QByteArray
    // would stop at the first zero and keep three of the eight.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

void expectUnchanged(CanvasHistory& history, const ActionHistoryJournal& journal, const QUuid& revision,
                     qsizetype undoStates) {
    EXPECT_EQ(history.journal(), journal);
    EXPECT_EQ(history.state().revision, revision);
    EXPECT_EQ(history.undoJournals().size(), undoStates);
}

TEST(CanvasHistoryRestore, ARoundTripKeepsThePreviewAndTheUndoStates) {
    const StoredHistory stored(markActions(3));
    HistoryNavigationArchive navigation = stored.navigation;
    // The preview index differs from the cursor on purpose: the stack stands on state 3 while the
    // canvas shows the result of the first two actions. A previewed state carries the id of its
    // last action as revision, here uuid(2).
    navigation.previewIndex = 2;
    Harness h;
    ASSERT_TRUE(h->restore(throughJson(stored.archive(navigation))));
    EXPECT_EQ(h->previewIndex(), 2);
    EXPECT_EQ(h->state().revision, uuid(2));
    EXPECT_EQ(h->state().scene.marks().size(), 2);
    EXPECT_EQ(h->undoCursor(), 3);
    ASSERT_EQ(h->undoRevisions().size(), 4);
    EXPECT_EQ(h->undoRevisions()[3], uuid(503));
    ASSERT_TRUE(h->state().base);
    EXPECT_EQ(h->state().base->size(), QSize(40, 30));
    EXPECT_EQ(h->state().base->pixel(0, 0), qRgb(255, 0, 0));

    // Leaving the preview shows the state at the undo cursor again, with all three marks and its
    // stored revision uuid(503).
    h->returnToLatest();
    EXPECT_EQ(h->state().scene.marks().size(), 3);
    EXPECT_EQ(h->state().revision, uuid(503));
    // Outside a preview, undo moves along the stored stack, so the revision is now uuid(502) and
    // not the action id uuid(2) seen for the same two marks in the preview.
    h->undo();
    EXPECT_EQ(h->state().scene.marks().size(), 2);
    EXPECT_EQ(h->state().revision, uuid(502));
    EXPECT_EQ(h->journal(), h->undoJournals()[2]);
    h->redo();
    EXPECT_EQ(h->state().revision, uuid(503));
    EXPECT_TRUE(h.notices.empty());
}

TEST(CanvasHistoryRestore, ACursorPastTheRevisionsIsRefusedAndChangesNothing) {
    const StoredHistory stored(markActions(2));
    Harness h;
    ASSERT_TRUE(h->restore(stored.archive()));
    // Puts the history into a preview, so that the refused restore can be shown to leave the
    // preview index alone as well.
    h->jump(1);
    const ActionHistoryJournal journal = h->journal();
    const QUuid revision = h->state().revision;

    HistoryNavigationArchive navigation = stored.navigation;
    // Two actions make three revisions with indices 0 to 2, so 3 is the first value out of range.
    navigation.cursor = navigation.revisions.size();
    const ActionHistoryArchive archive = stored.archive(navigation);
    EXPECT_EQ(failureOf([&] { throughJson(archive); }), "invalid history navigation cursor");
    // This archive goes to restore() straight from memory, past the JSON reader that refused it
    // above, so restore() has to reject the cursor too.
    EXPECT_NE(failureOf([&] { h->restore(archive); }), "ok");
    expectUnchanged(*h, journal, revision, 3);
    EXPECT_EQ(h->previewIndex(), 1);
    EXPECT_EQ(h->resources().size(), 1);
}

// The journal alone still yields the latest scene with both marks, but there is no earlier state
// to go back to.
TEST(CanvasHistoryRestore, WithoutNavigationASingleUndoStateRemains) {
    const StoredHistory stored(markActions(2));
    Harness h;
    ASSERT_TRUE(h->restore(stored.archive(std::nullopt)));
    EXPECT_EQ(h->undoJournals().size(), 1);
    EXPECT_FALSE(h->canUndo());
    EXPECT_EQ(h->state().scene.marks().size(), 2);
    EXPECT_EQ(h->undoRevisions(), QList<QUuid>{h->state().revision});
}

TEST(CanvasHistoryRestore, ImagesThatTogetherDecodePastTheBudgetAreRefusedBeforeDecoding) {
    // Each header announces 8000 x 7000 pixels (about 224 MB decoded). Three distinct ones pass 512 MiB
    // together and are refused from their headers alone, before the first reaches the decoder (which would
    // report the data as damaged); identical data counts once and so reaches the decoder.
    const QByteArray one = pngHeaderOnly(8000, 7000);
    // Three images come to 672,000,000 bytes against a limit of 536,870,912, whereas two would
    // still fit. One row more or less is enough to make the data distinct. The expected message
    // shows which check stopped the restore.
    const struct {
        QList<QByteArray> pngs;
        std::string failure;
    } cases[] = {
        {{one, pngHeaderOnly(8000, 7001), pngHeaderOnly(8000, 7002)}, "tooLarge"},
        {{one, one, one}, CoreError::invalidImage().message()},
    };
    const StoredHistory stored(markActions(1));
    for (const auto& c : cases) {
        QList<HistoryImageResource> images;
        for (int i = 0; i < c.pngs.size(); ++i)
            images.append(HistoryImageResource{uuid(i + 1), c.pngs[i]});
        const ActionHistoryArchive archive(ActionHistoryJournal(Scene{}), images);
        Harness h;
        // A good history goes in first, so that there is something to preserve: one action, hence
        // the two undo states expected below.
        ASSERT_TRUE(h->restore(stored.archive()));
        const ActionHistoryJournal journal = h->journal();
        const QUuid revision = h->state().revision;
        EXPECT_EQ(failureOf([&] { h->restore(archive); }), c.failure);
        expectUnchanged(*h, journal, revision, 2);
    }
}

TEST(CanvasHistoryRestore, UndoAndRedoAcrossACropAndARotation) {
    // The crop takes the right half of the 40 x 30 image and the turn makes its 20 x 30 result 30
    // x 20. The top left pixel follows: red at first, green after the crop, and yellow once the
    // turn brings the lower left corner up.
    HistoryAction crop = action(2);
    crop.imageEdit = HistoryImageEdit::crop(Rect{20, 0, 20, 30});
    crop.inputSize = Size{40, 30};
    HistoryAction turn = action(3);
    turn.imageEdit = HistoryImageEdit::rotateClockwise();
    turn.inputSize = Size{20, 30};
    // An action lists the image steps it builds on: the turn names the crop, and the last mark
    // names both.
    turn.imageDependencies = {uuid(2)};
    HistoryAction last = markAction(4, 3);
    last.imageDependencies = {uuid(2), uuid(3)};
    const StoredHistory stored({markAction(1, 25), crop, turn, last});
    Harness h;
    ASSERT_TRUE(h->restore(stored.archive()));

    // The assertion inside returns from the lambda alone, not from the test, so the label tells
    // which stage failed.
    const auto shows = [&](QSize pixels, Size size, QRgb topLeft, qsizetype marks, const char* label) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(h->state().base);
        EXPECT_EQ(h->state().base->size(), pixels);
        EXPECT_EQ(h->state().size, size);
        EXPECT_EQ(h->state().base->pixel(0, 0), topLeft);
        EXPECT_EQ(h->state().scene.marks().size(), marks);
    };
    shows({30, 20}, Size{30, 20}, qRgb(255, 255, 0), 2, "latest");
    h->undo();
    shows({30, 20}, Size{30, 20}, qRgb(255, 255, 0), 1, "turned");
    h->undo();
    shows({20, 30}, Size{20, 30}, qRgb(0, 255, 0), 1, "cropped");
    h->undo();
    shows({40, 30}, Size{40, 30}, qRgb(255, 0, 0), 1, "original");
    h->redo();
    h->redo();
    shows({30, 20}, Size{30, 20}, qRgb(255, 255, 0), 1, "turned again");
    // Each image step ran once; later replays take the cached results.
    EXPECT_EQ(h->imageCache().size(), 2);
    // A QImage computed afresh would have a new cache key, so an equal key after undo and redo
    // means that the stored result was used.
    const qint64 turned = h->state().base->cacheKey();
    h->undo();
    h->redo();
    EXPECT_EQ(h->state().base->cacheKey(), turned);
    h->redo();
    shows({30, 20}, Size{30, 20}, qRgb(255, 255, 0), 2, "latest again");
    EXPECT_TRUE(h.notices.empty());
}

TEST(CanvasHistoryRestore, AMissingSourceImageFailsTheAdoptionAndKeepsTheHistory) {
    HistoryAction crop = action(1);
    crop.imageEdit = HistoryImageEdit::crop(Rect{0, 0, 5, 5});
    crop.inputSize = Size{40, 30};
    const StoredHistory stored({crop});
    Harness h;
    ASSERT_TRUE(h->restore(stored.archive()));
    const ActionHistoryJournal journal = h->journal();
    const QUuid revision = h->state().revision;
    // A copy of the journal that names an image the history doesn't hold. Its crop needs those
    // pixels, so the replay can't start, and adoptJournal() throws instead of posting a notice.
    ActionHistoryJournal orphan = stored.journal;
    orphan.setInitialImageID(uuid(901));
    EXPECT_EQ(failureOf([&] { h->adoptJournal(orphan); }), "missing source history image");
    expectUnchanged(*h, journal, revision, 2);
}

TEST(CanvasHistoryRestore, PreviewStepsThroughTheCurrentVersion) {
    const StoredHistory stored(markActions(5));
    Harness h;
    ASSERT_TRUE(h->restore(stored.archive()));
    const Scene latest = h->state().scene;

    // With five actions the valid indices run from 0 to 5; a jump to either side of that range is
    // ignored and starts no preview.
    h->jump(-1);
    h->jump(6);
    EXPECT_FALSE(h->previewIndex());
    // Index 0 lies before the first action. Undo is unavailable there although the stack cursor is
    // still 5, because undo and redo step through the preview while one is shown.
    h->jump(0);
    EXPECT_TRUE(h->state().scene.marks().isEmpty());
    EXPECT_EQ(h->state().revision, uuid(500));
    EXPECT_FALSE(h->canUndo());
    h->redo();
    EXPECT_EQ(h->previewIndex(), 1);
    EXPECT_EQ(h->state().revision, uuid(1));
    // The last index shows the same scene as the latest state but still counts as a preview, until
    // returnToLatest() ends it.
    h->jump(5);
    EXPECT_EQ(h->state().scene, latest);
    EXPECT_FALSE(h->canRedo());
    EXPECT_EQ(h->previewIndex(), 5);
    // The journal and the undo stack stay while previewing.
    EXPECT_EQ(h->undoCursor(), 5);
    EXPECT_EQ(h->journal(), h->undoJournals()[5]);
    h->returnToLatest();
    EXPECT_FALSE(h->previewIndex());
    EXPECT_EQ(h->state().revision, uuid(505));
    EXPECT_EQ(h->inputSize(uuid(3)), (Size{40, 30}));
    EXPECT_EQ(h->inputSize(uuid(42)), std::nullopt);
}

TEST(CanvasHistoryRestore, SetInitialImageStartsASingleStateHistoryFromTheSceneShown) {
    // Without a logical size the pixel size is used; with one, the 300 x 200 pixels count as 150 x
    // 100.
    const struct {
        std::optional<Size> logical;
        Size size;
    } cases[] = {{std::nullopt, Size{300, 200}}, {Size{150, 100}, Size{150, 100}}};
    for (const auto& c : cases) {
        const StoredHistory stored(markActions(3));
        Harness h;
        ASSERT_TRUE(h->restore(stored.archive()));
        // The preview decides what is carried over: the new initial scene has the one mark shown
        // at index 1, not the three of the latest state.
        h->jump(1);
        const QImage image = quadrants(300, 200);
        h->setInitialImage(image, c.logical);
        EXPECT_EQ(h->journal().initialSize(), c.size);
        EXPECT_EQ(h->state().size, c.size);
        // Equal cache keys mean that the base shares the pixel data of the image passed in. The
        // resource of the restored history is gone, which leaves one entry.
        EXPECT_EQ(h->state().base->cacheKey(), image.cacheKey());
        ASSERT_EQ(h->resources().size(), 1);
        EXPECT_EQ(h->journal().initialImageID(), h->resources().begin()->first);
        EXPECT_EQ(h->journal().initialScene().marks().size(), 1);
        EXPECT_TRUE(h->journal().actions().isEmpty());
        EXPECT_FALSE(h->previewIndex());
        EXPECT_FALSE(h->cachedRecords());
        EXPECT_TRUE(h->records().isEmpty());
        EXPECT_FALSE(h->canUndo());
        EXPECT_FALSE(h->canRedo());
        EXPECT_EQ(h->state().actionName, "Edit");
        EXPECT_EQ(h->undoRevisions(), QList<QUuid>{h->state().revision});
    }
}

TEST(CanvasHistoryRestore, TheInitialImageShownCountsOnceAgainstTheBudget) {
    // Exactly the budget, held as the initial resource and shown as the base: counted twice it is 1 GiB.
    // The small logical size keeps the scene within the project's pixel limits.
    const QImage full(8192, 16384, QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(full.sizeInBytes(), CanvasHistory::memoryBudget);
    Harness h;
    h->setInitialImage(full, Size{100, 200});
    // The image passed in, the base and the initial resource share one cache key. The pixels are
    // left unset, as the test reads just size and key.
    EXPECT_NO_THROW(h->checkBudget(Scene{}, full));
    EXPECT_NO_THROW(h->refresh());
    EXPECT_EQ(h->state().base->cacheKey(), full.cacheKey());
}

} // namespace

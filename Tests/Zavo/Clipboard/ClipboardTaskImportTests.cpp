/*
 * Tests importing clipboard items into a canvas as stickers and text. An import is started with a
 * cancellation token and a check that says whether it is still wanted, and its result arrives
 * later through a callback. The tests act between the start and that result, then spin the event
 * loop until it is there. Refusal gives false, failure gives an error, and in both cases the scene
 * must stay as it was.
 */
#include "../Canvas/CanvasTestSupport.h"
#include "AsyncTestSupport.h"
#include "Clipboard/ClipboardTaskImport.h"
#include "ClipboardStore/ClipboardHistoryError.h"
#include "ClipboardTestSupport.h"
#include "Foundation/CoreError.h"

namespace zavo::test {
namespace {

// Imports into a real canvas of 1000 x 800 over the fixture's own image queue.
class ClipboardTaskImportTest : public CanvasFixture {
public:
    void SetUp() override { makeCanvas({1000, 800}, sampleBase(1000, 800)); }

    // Starts an import; the outcome arrives in `outcome`.
    void start(
        std::vector<ClipboardTaskItem> items, std::function<bool()> current = [] { return true; }) {
        // Clears the previous result, so that the waits below can't be satisfied by an old one. A
        // started import has to be awaited before the next start, since its callback writes to the
        // same field.
        outcome.reset();
        token = OperationCancellation::make();
        ClipboardTaskImport::run(std::move(items), *canvas, token, std::move(current), queue,
                                 [this](AsyncResult<bool> result) { outcome = result; });
    }
    // True only for a result that holds true. A refusal and an error both give false, so tests
    // that care about the error use failedWith instead.
    bool finish() {
        EXPECT_TRUE(spinUntil([this] { return outcome.has_value(); }));
        return outcome && outcome->hasValue() && outcome->get();
    }
    template <class Error> bool failedWith() {
        EXPECT_TRUE(spinUntil([this] { return outcome.has_value(); }));
        if (!outcome || outcome->hasValue())
            return false;
        // The error is held as an exception pointer, so rethrowing it is the way to test its type.
        // Types derived from Error match as well.
        try {
            std::rethrow_exception(outcome->error());
        } catch (const Error&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    static ClipboardTaskItem image(int w = 400, int h = 300) {
        return ClipboardTaskItem::makeImage(pngBytes(w, h));
    }
    static ClipboardTaskItem text(QString t) { return ClipboardTaskItem::makeText(std::move(t)); }

    ImageWorkQueue queue;
    std::shared_ptr<OperationCancellation> token;
    std::optional<AsyncResult<bool>> outcome;
    bool current = true;
};

TEST_F(ClipboardTaskImportTest, ImagesAndTextGoInsideTheSelectionAsOneUndoableEdit) {
    // The selection is 300 x 40, low enough for its height to limit both the text inset and the
    // sticker size.
    canvas->setRegionCaptureMode(true);
    canvas->setSelectionRect(Rect(100, 200, 300, 40));
    // An annotation made beforehand gives the layer order and the undo something to preserve.
    const Mark box(Tool::rectangle, {{10, 10}, {50, 50}}, {}, model.style(), 1);
    ASSERT_TRUE(model.commit(Scene({box}, {})));
    const Scene before = scene();
    start({image(), text("a"), image(80, 60), text("b")});
    ASSERT_TRUE(finish());
    ASSERT_EQ(scene().stickers().size(), 2u);
    ASSERT_EQ(scene().marks().size(), 2u);
    const Mark& mark = scene().marks().last();
    // The two texts are joined by a line break into one mark, although an image stood between
    // them.
    EXPECT_EQ(mark.text, "a\nb");
    // Here min(300 / 4, 24) = 24 and min(40 / 4, 24) = 10, giving (124, 210). The container loses
    // the inset on both sides: 300 - 2 * 24 = 252.
    EXPECT_EQ(mark.points.first(), Point(124, 210)) << "min(w/4, 24) and min(h/4, 24) from the corner";
    EXPECT_EQ(*mark.textContainerWidth, 252);
    for (const Sticker& sticker : scene().stickers()) {
        EXPECT_GE(sticker.frame.minX(), 100);
        EXPECT_GE(sticker.frame.minY(), 200);
        EXPECT_LE(sticker.frame.maxX(), 400 + 1e-9);
        EXPECT_LE(sticker.frame.maxY(), 240 + 1e-9) << "inside the selection";
        // 0.65 * 40 = 26. Both images have a 4:3 shape, so both end up at this height.
        EXPECT_NEAR(sticker.frame.height(), 26, 1e-9) << "at most 65% of the selection's height";
    }
    EXPECT_FALSE(canvas->selectionMode());
    EXPECT_EQ(model.tool(), Tool::select);
    // The two stickers and the text are left selected; the earlier box is not.
    EXPECT_EQ(model.selected().size(), 3);
    // Each new object goes behind everything already there: the text, then the later image, then the first.
    const QList<QUuid> order{mark.id, scene().stickers()[1].id, scene().stickers()[0].id, box.id};
    EXPECT_EQ(scene().layerOrder(), order) << "the task's own annotation stays on top";

    model.undo();
    EXPECT_EQ(scene(), before) << "one undo removes the stickers and the text";
}

TEST_F(ClipboardTaskImportTest, RefusesOrFailsWithoutChangingTheCanvas) {
    const Scene before = scene();
    start({});
    EXPECT_FALSE(finish());
    start(std::vector<ClipboardTaskItem>(33, text("x")));
    EXPECT_FALSE(finish());
    start({text("x")}, [] { return false; });
    EXPECT_FALSE(finish());

    // The joining line break counts towards the limit: 999,999 + 1 + 0 is accepted, and one more
    // character is refused.
    start({text(QString(999'999, 'a')), text("")});
    EXPECT_TRUE(finish()) << "exactly 1,000,000 bytes joined";
    // Text imported alone is left open for typing. Dropping it keeps the scene equal to the one
    // compared at the end.
    canvas->cancelText();
    start({text(QString(1'000'000, 'a')), text("")});
    EXPECT_TRUE(failedWith<ClipboardHistoryError>()) << "1,000,001 bytes";

    start({ClipboardTaskItem::makeImage(QByteArray("not an image"))});
    EXPECT_TRUE(failedWith<CoreError>());
    // 64 * 1,048,576 + 1 bytes, one more than 64 MiB.
    start({ClipboardTaskItem::makeImage(QByteArray(67'108'865, '\0'))});
    EXPECT_TRUE(failedWith<CoreError>()) << "over the sticker data limit, refused before decoding";
    EXPECT_EQ(scene(), before);
}

TEST_F(ClipboardTaskImportTest, ChangesDuringTheBuildInsertNothing) {
    const Scene before = scene();
    struct Change {
        const char* what;
        std::function<void(ClipboardTaskImportTest&)> act;
    };
    // The order of the rows matters: the undo takes back the edit of the row before it, so the
    // scene ends up as it began.
    const Change changes[] = {
        {"an edit",
         [](ClipboardTaskImportTest& t) {
             EXPECT_TRUE(t.model.commit(
                 Scene({Mark(Tool::rectangle, {{10, 10}, {50, 50}}, {}, t.model.style(), 1)}, {})));
         }},
        {"an undo",
         [](ClipboardTaskImportTest& t) {
             t.model.undo();
         }},
        {"typing",
         [](ClipboardTaskImportTest& t) {
             t.canvas->beginText(Mark(Tool::text, {{30, 30}}, QStringLiteral("hi"), t.model.style(), 1));
         }},
        {"a moved selection",
         [](ClipboardTaskImportTest& t) {
             t.canvas->setSelectionRect(Rect(1, 1, 50, 50));
         }},
        {"a stale window",
         [](ClipboardTaskImportTest& t) {
             t.current = false;
         }},
    };
    for (const Change& change : changes) {
        current = true;
        // The check reads the member when it is called, so a change to it after the start is seen
        // by the running import.
        start({image(2000, 2000)}, [this] { return current; });
        // The change is made before finish() spins the event loop, so it comes ahead of the
        // import's result.
        change.act(*this);
        EXPECT_FALSE(finish()) << change.what;
        // Ends the typing begun by one of the rows, so that it can't be the reason the next import
        // is refused.
        canvas->cancelText();
    }
    EXPECT_EQ(scene(), before) << "only the user's edit and its undo happened";
    EXPECT_EQ(scene().stickers().size(), 0);

    start({image()});
    // Cancelling must surface as an error of its own type, not as the plain false of a refusal.
    token->cancel();
    EXPECT_TRUE(failedWith<CancellationError>()) << "closing the window cancels";
    EXPECT_EQ(scene(), before);
}

TEST_F(ClipboardTaskImportTest, TextAloneGoesIntoTheTextTool) {
    canvas->setRegionCaptureMode(true);
    canvas->setSelectionMode(true);
    // With no image among the items, the import must still succeed and leave selection mode.
    start({text("a"), text("b")});
    EXPECT_TRUE(finish());
    EXPECT_FALSE(canvas->selectionMode());
}

} // namespace
} // namespace zavo::test

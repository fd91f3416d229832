/*
 * Checks how image sources become stickers, first as plain preparation against a scene and a
 * document size, then as an import into an open document. Preparation decodes, scales and places
 * the pictures and reports limits as errors. An import runs this in the background and touches the
 * document only when the result comes back, so the fixture tests start it, sometimes change the
 * document in between, and then wait for the shell's list of operations to empty. What happened is
 * read from the scene, the alerts and the toasts, which the steps of one test share through a
 * single shell.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Document/Sticker.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "History/CanvasHistory.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The colour is irrelevant to the tests; the pixel size decides the frame that preparation is
// expected to give.
QByteArray picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    return pngOf(image);
}

// The kind of CoreError `run` throws; none when it throws nothing or something else.
std::optional<CoreError::Kind> coreErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const CoreError& error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// The frame is the image scaled by the smaller of the two ratios to 240 x 180, centred on the
// given point and then pushed back inside the document. A ratio above 1 is not applied, so small
// images keep their size.
TEST(StickerPreparation, StickersAreShrunkToAShareOfTheDocumentAndKeptInside) {
    struct Case {
        const char* name;
        QSize image;
        Point centre;
        Rect frame;
    };
    // A 400 x 300 document: at most 240 x 180 for one sticker.
    const Case cases[] = {
        {"small, never enlarged", {40, 30}, {200, 150}, Rect(180, 135, 40, 30)},
        {"very wide", {1000, 100}, {200, 150}, Rect(80, 138, 240, 24)},
        {"very tall", {100, 1000}, {200, 150}, Rect(191, 60, 18, 180)},
        {"exactly the share", {240, 180}, {200, 150}, Rect(80, 60, 240, 180)},
        {"view near the bottom-right corner", {100, 100}, {390, 290}, Rect(300, 200, 100, 100)},
        {"view before the top-left corner", {100, 100}, {-50, -50}, Rect(0, 0, 100, 100)},
    };
    // This token is never cancelled, so an error from preparation cannot come from cancellation.
    OperationCancellation running;
    for (const Case& c : cases) {
        const QList<Sticker> stickers = ImageDocument::prepareStickers(
            Scene(), {EditorStickerSource::bytes(picture(c.image.width(), c.image.height()))}, running,
            Size{400, 300}, c.centre);
        // The lines below index the first sticker, so a wrong count has to end the test here.
        ASSERT_EQ(stickers.size(), 1) << c.name;
        // For 1000 x 100 the ratio is 0.24, giving 240 x 24 with its top at 150 - 12 = 138. For
        // the centre (390, 290) the origin would be (340, 240), which is held back to (300, 200)
        // so that 100 x 100 still fits.
        EXPECT_EQ(stickers[0].frame, c.frame) << c.name;
        EXPECT_EQ(stickers[0].opacity, 1) << c.name;
        EXPECT_FALSE(stickers[0].locked) << c.name;
        EXPECT_TRUE(stickers[0].includedInCapture && stickers[0].visible) << c.name;
        // Re-encoded as PNG at the image's own pixel size.
        EXPECT_EQ(QImage::fromData(stickers[0].png, "PNG").size(), c.image) << c.name;
    }
}

// Later sources are shifted by 16 in both directions from the one before: x runs 180, 196, 212 and
// y runs 135, 151, 167. The last frame ends at (252, 197), well inside 400 x 300, so clamping does
// not distort the steps.
TEST(StickerPreparation, SourcesCascadeInOrder) {
    OperationCancellation running;
    const QList<Sticker> stickers = ImageDocument::prepareStickers(
        Scene(),
        {EditorStickerSource::bytes(picture(40, 30)), EditorStickerSource::bytes(picture(40, 30)),
         EditorStickerSource::bytes(picture(40, 30))},
        running, Size{400, 300}, Point{200, 150});
    ASSERT_EQ(stickers.size(), 3);
    EXPECT_EQ(stickers[0].frame, Rect(180, 135, 40, 30));
    EXPECT_EQ(stickers[1].frame, Rect(196, 151, 40, 30));
    EXPECT_EQ(stickers[2].frame, Rect(212, 167, 40, 30));
    // Equal bytes must still give different ids, because selection and layer order refer to
    // stickers by id.
    EXPECT_NE(stickers[0].id, stickers[1].id);
}

TEST(StickerPreparation, LimitsAreCheckedAndTheirErrorsPassThrough) {
    using Kind = CoreError::Kind;
    // Filled to exactly the maximum, so that a single further sticker breaks the limit although
    // its picture is fine.
    Scene full;
    full.updateStickers([](QList<Sticker>& stickers) {
        for (qsizetype i = 0; i < Scene::maximumStickers; ++i)
            stickers.append(Sticker(smallPng(), Rect(0, 0, 2, 2), 1, false, true, true));
    });
    struct Case {
        const char* name;
        Scene scene;
        EditorStickerSource source;
        std::optional<Kind> error;
    };
    // The two 64 MiB cases sit on either side of the limit and are told apart by the error kind.
    // At four bytes a pixel, 20000 x 20000 needs about 1526 MiB, far over the decoded limit
    // although the encoded data is tiny.
    const Case cases[] = {
        // Refused by its size alone: zeros would otherwise fail as an undecodable image.
        {"data one byte over 64 MiB", Scene(),
         EditorStickerSource::bytes(QByteArray(ImageDocument::maximumStickerDataBytes + 1, '\0')),
         Kind::tooLarge},
        {"data of exactly 64 MiB reaches the decoder", Scene(),
         EditorStickerSource::bytes(QByteArray(ImageDocument::maximumStickerDataBytes, '\0')),
         Kind::invalidImage},
        {"decoded size over 512 MiB", Scene(), EditorStickerSource::bytes(pngHeaderOnly(20000, 20000)),
         Kind::tooLarge},
        {"undecodable data", Scene(), EditorStickerSource::bytes(QByteArray("not a picture")),
         Kind::invalidImage},
        {"not a file", Scene(), EditorStickerSource::url(QString()), Kind::invalidImage},
        {"one sticker too many", full, EditorStickerSource::bytes(picture(4, 4)), Kind::invalidProject},
        {"an ordinary picture", Scene(), EditorStickerSource::bytes(picture(4, 4)), std::nullopt},
    };
    OperationCancellation running;
    for (const Case& c : cases) {
        const auto kind = coreErrorOf([&] {
            ImageDocument::prepareStickers(c.scene, {c.source}, running, Size{400, 300}, Point{0, 0});
        });
        EXPECT_EQ(kind, c.error) << c.name;
    }
    // The source is an ordinary small picture, so cancellation is the one reason left for
    // preparation to throw.
    OperationCancellation cancelled;
    cancelled.cancel();
    EXPECT_THROW(ImageDocument::prepareStickers(Scene(), {EditorStickerSource::bytes(picture(4, 4))},
                                                cancelled, Size{400, 300}, Point{0, 0}),
                 CancellationError);
}

struct StickerFixture : ::testing::Test {
    // The body runs before the shell member is destroyed, so the documents go while the
    // application they belong to still exists. The loop walks its own copy of the list, since
    // deleting a document may change the registry.
    ~StickerFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    // The size matches the preparation tests, so a 40 x 30 picture stays unscaled here too.
    ImageDocument& open() {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return *shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/stickers.png"));
    }
    // Background results are delivered while the event loop spins. Anything a test does between
    // starting an import and calling this therefore happens before the result is applied.
    void settle() {
        EXPECT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    }
    // Expects exactly one toast, so a test that checks several cases has to clear the list before
    // each. The size is compared first, which keeps the access to the first toast valid.
    bool changedToast() const {
        return shell.toasts.shown.size() == 1 &&
               shell.toasts.shown[0].text == QStringLiteral("Document changed. Try the action again.") &&
               shell.toasts.shown[0].kind == TransientToastContent::Kind::warning;
    }

    ShellFixture shell;
};

TEST_F(StickerFixture, AnImportIsOneSelectedUndoableStep) {
    ImageDocument& document = open();
    // Starts from another tool, so that the switch to the selection tool after the import can be
    // seen.
    document.model().selectTool(Tool::pen);
    document.insertImageStickers({EditorStickerSource::bytes(picture(40, 30)),
                                  EditorStickerSource::bytes(picture(40, 30)),
                                  EditorStickerSource::bytes(picture(40, 30))});
    // Nothing enters the document before the background work is back.
    EXPECT_TRUE(document.model().scene().stickers().isEmpty());
    settle();
    const QList<Sticker>& stickers = document.model().scene().stickers();
    ASSERT_EQ(stickers.size(), 3);
    EXPECT_EQ(stickers[1].frame.origin - stickers[0].frame.origin, (Point{16, 16}));
    EXPECT_EQ(document.model().selected(), (QSet<QUuid>{stickers[0].id, stickers[1].id, stickers[2].id}));
    EXPECT_EQ(document.model().tool(), Tool::select);
    // New stickers lie on top, in source order.
    EXPECT_EQ(document.model().scene().layerOrder(),
              (QList<QUuid>{stickers[0].id, stickers[1].id, stickers[2].id}));
    // A single undo has to remove all three stickers, which shows that they were recorded as one
    // step.
    document.undo();
    EXPECT_TRUE(document.model().scene().stickers().isEmpty());
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(document.operations().empty());
}

TEST_F(StickerFixture, TheMenuCommandImportsTheChosenFile) {
    const QString path = shell.folder.filePath(QStringLiteral("chosen.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(picture(40, 30));
    // Closing writes out the buffered bytes before the import reads the file by its path.
    file.close();
    struct Case {
        const char* name;
        std::optional<QString> choice;
        qsizetype stickers;
    };
    const Case cases[] = {{"panel cancelled", std::nullopt, 0}, {"a file chosen", path, 1}};
    for (const Case& c : cases) {
        ImageDocument& document = open();
        std::vector<QString> titles;
        // Stands in for the file panel: it records the title and answers at once, with no value
        // meaning that the user cancelled.
        document.prompts().openImagePanel = [&](const QString& title) {
            titles.push_back(title);
            return c.choice;
        };
        // The menu owns its actions, so the action found below is valid only while this pointer
        // lives.
        std::unique_ptr<QMenu> menu(document.makeCommandMenu());
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Insert image as sticker…"))
                item = action;
        ASSERT_TRUE(item && item->isEnabled()) << c.name;
        item->trigger();
        settle();
        EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Insert image as sticker…")}) << c.name;
        EXPECT_EQ(document.model().scene().stickers().size(), c.stickers) << c.name;
        EXPECT_TRUE(shell.alerts.empty()) << c.name;
        document.closeDirectly();
        // Carries out pending deleteLater requests now, so that nothing left from closing this
        // document reaches the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One source more than the allowed 32. The bytes are no picture, so a decoding attempt would
// report an invalid image instead of the expected size error. There is no wait for background
// work: the alert must be there when the call returns.
TEST_F(StickerFixture, ThirtyThreeSourcesAreRefusedBeforeAnyWork) {
    ImageDocument& document = open();
    QList<EditorStickerSource> sources;
    for (int i = 0; i < ImageDocument::maximumImportedImages + 1; ++i)
        sources.append(EditorStickerSource::bytes(QByteArray("never decoded")));
    document.insertImageStickers(sources);
    EXPECT_TRUE(shell.app().operations().isEmpty());
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].second,
              shell.app().presentation().localizedError(std::make_exception_ptr(CoreError::tooLarge())));
}

TEST_F(StickerFixture, ChangesOrBusyCanvasDropThePreparedStickers) {
    struct Case {
        const char* name;
        std::function<void(ImageDocument&)> meddle;
    };
    // The first case changes the scene itself; the others leave an edit unfinished on the canvas.
    // Both kinds must keep the prepared sticker out.
    const Case cases[] = {
        {"a mark drawn",
         [](ImageDocument& d) {
             ASSERT_TRUE(d.model().commit(adding(d.model().scene(), markAt(Tool::ellipse, 10, 10))));
         }},
        {"a text being typed",
         [](ImageDocument& d) {
             d.canvas().beginText(markAt(Tool::text, 20, 20, "a"));
         }},
        {"a crop started",
         [](ImageDocument& d) {
             d.beginCrop();
         }},
        {"a property field still being edited",
         [](ImageDocument& d) {
             auto* field = new QLineEdit(d.window());
             field->show();
             field->setFocus();
             // Confirms that the canvas sees the focused field; otherwise the case would run
             // without the condition it is meant to test.
             ASSERT_TRUE(d.canvas().hasPendingPropertyField());
         }},
    };
    for (const Case& c : cases) {
        shell.toasts.shown.clear();
        ImageDocument& document = open();
        document.insertImageStickers({EditorStickerSource::bytes(picture(40, 30))});
        // Runs after the import has started and before the event loop delivers its result, which
        // is the window this test is about.
        c.meddle(document);
        settle();
        EXPECT_TRUE(document.model().scene().stickers().isEmpty()) << c.name;
        EXPECT_TRUE(changedToast()) << c.name;
        // Dropping the stickers is announced by the toast alone, as it is not an error.
        EXPECT_TRUE(shell.alerts.empty()) << c.name;
        document.canvas().cancelText();
        document.closeDirectly();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StickerFixture, FailuresAreReportedOnlyForTheUnchangedDocument) {
    ImageDocument& document = open();
    // The first picture is good, yet nothing may be inserted: one bad source fails the whole
    // import.
    document.insertImageStickers({EditorStickerSource::bytes(picture(40, 30)),
                                  EditorStickerSource::bytes(QByteArray("not a picture"))});
    settle();
    EXPECT_TRUE(document.model().scene().stickers().isEmpty());
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].second,
              shell.app().presentation().localizedError(std::make_exception_ptr(CoreError::invalidImage())));

    // The same failure after the document moved on is old news.
    shell.alerts.clear();
    document.insertImageStickers({EditorStickerSource::bytes(QByteArray("not a picture"))});
    // The change comes before the failure is delivered, so neither an alert nor the toast for a
    // changed document may follow.
    ASSERT_TRUE(document.model().commit(adding(document.model().scene(), markAt(Tool::ellipse, 10, 10))));
    settle();
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(shell.toasts.shown.empty());

    // Cancelled from its panel: nothing inserted, nothing said.
    document.insertImageStickers({EditorStickerSource::bytes(picture(40, 30))});
    // The earlier imports have settled, so the first operation in the list is the one just
    // started.
    shell.app().operations().operations()[0]->cancellation()->cancel();
    settle();
    EXPECT_TRUE(document.model().scene().stickers().isEmpty());
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(shell.toasts.shown.empty());
}

TEST_F(StickerFixture, PreparedStickersNeedTheValidationToPass) {
    ImageDocument& document = open();
    const Sticker sticker(picture(10, 10), Rect(5, 5, 10, 10), 1, false, true, true);
    struct Case {
        const char* name;
        // A null function means no additional check by the caller; the check of the image data
        // still applies, as the case with broken bytes shows.
        ImageDocument::SceneValidation validate;
        QList<Sticker> stickers;
        bool inserted;
        bool error;
    };
    // The cases share one document, so the accepted one has to come last: its sticker stays in the
    // scene, while the earlier cases expect none.
    const Case cases[] = {
        {"refused by the given check",
         [](const Scene&, Size) { throw CoreError::tooLarge(); },
         {sticker},
         false,
         true},
        {"an image the asset check cannot decode",
         nullptr,
         {Sticker(QByteArray("broken"), Rect(0, 0, 4, 4), 1, false, true, true)},
         false,
         true},
        {"nothing to insert", nullptr, {}, false, false},
        {"accepted", nullptr, {sticker}, true, false},
    };
    for (const Case& c : cases) {
        // Two levels are needed: an empty optional means the callback has not run, while a null
        // exception pointer inside it means it ran without error.
        std::optional<std::exception_ptr> outcome;
        document.insertPreparedStickers(c.stickers, OperationCancellation::make(), c.validate,
                                        [&](std::exception_ptr error) { outcome = error; });
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); })) << c.name;
        EXPECT_EQ(static_cast<bool>(*outcome), c.error) << c.name;
        EXPECT_EQ(document.model().scene().stickers().size(), c.inserted ? 1 : 0) << c.name;
    }
}

} // namespace
} // namespace zavo::test

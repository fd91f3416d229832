/*
 * Checks cropping and quarter turns of an image document, where pixels, marks, size and history
 * must change together as one step or not at all. A transform is started, runs in the background
 * and is applied once it comes back, provided the document is still as it was. The tests take
 * snapshots of the visible state and compare them after the transform, after undo and redo, and
 * after interference, cancellation or failure. The rounding of a selection to whole pixels is
 * tested separately, without a document.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Canvas/CropControlsView.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Rendering/SceneRenderer.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// QImage treats images of different formats as unequal even when they look the same. Bringing both
// sides to one format makes the comparison about the pixels.
QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct CropFixture : ::testing::Test {
    // Deletes the documents while the shell is still there, from a copy of the registry's list.
    ~CropFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    // A 300 x 200 picture of four coloured quadrants with one rectangle at (105, 55).
    ImageDocument& open() {
        ImageDocument& document =
            *shell.app().openings().openImageDocument(quadrants(300, 200), QStringLiteral("/tmp/q.png"));
        // This commit also gives the journal its first action, which the tests that undo or edit a
        // past action rely on.
        EXPECT_TRUE(
            document.model().commit(adding(document.model().scene(), markAt(Tool::rectangle, 105, 55))));
        return document;
    }
    // Lets the running transform finish and come back to the main thread.
    void settle(ImageDocument& document) {
        // Two things must end: the document's own transforming state and the shell's operation.
        // The document is read here, so this cannot be used once it has been closed.
        EXPECT_TRUE(spinUntil([&] { return !document.transforming(); }));
        EXPECT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    }
    // A snapshot by value, so later changes to the document do not reach it.
    struct Shown {
        QImage image;
        Scene scene;
        Size size;
    };
    static Shown shown(const ImageDocument& document) {
        return {rgb(document.base()), document.model().scene(), document.size()};
    }
    // The canvas is compared as well, because its logical size has to follow the document's after
    // each change.
    static void expectShows(const ImageDocument& document, const Shown& expected, const char* when) {
        EXPECT_EQ(document.size(), expected.size) << when;
        EXPECT_TRUE(rgb(document.base()) == expected.image) << when;
        EXPECT_TRUE(document.model().scene() == expected.scene) << when;
        EXPECT_EQ(document.canvas().logicalSize(), expected.size) << when;
    }
    std::string lastActionName(const ImageDocument& document) {
        const auto& actions = document.history().journal().actions();
        // Taking the last element of an empty list is not allowed, so an empty journal gives an
        // empty name.
        return actions.isEmpty() ? std::string() : actions.constLast().name;
    }

    ShellFixture shell;
};

TEST(CropPixels, SelectionsBecomeWholePixelsInsideTheImage) {
    struct Case {
        const char* name;
        Rect selection;
        std::optional<Rect> pixels;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Edges are rounded outwards and then cut to the image. The fractional case runs from 0.6 to
    // 0.6 + 10.4 = 11, which gives 0 to 11. Starting at -20 with width 50 ends at 30, so 30 pixels
    // remain, not 50. A selection starting at 300 in a 300 wide image has nothing left and yields
    // no rectangle.
    const Case cases[] = {
        {"fractional", Rect(0.6, 0.6, 10.4, 10.4), Rect(0, 0, 11, 11)},
        {"past the far edges", Rect(250, 150, 100, 100), Rect(250, 150, 50, 50)},
        {"before the origin", Rect(-20, -10, 50, 30), Rect(0, 0, 30, 20)},
        {"wholly outside", Rect(400, 10, 20, 20), std::nullopt},
        {"touching the edge only", Rect(300, 0, 10, 10), std::nullopt},
        {"no area", Rect(10, 10, 0, 20), std::nullopt},
        {"not finite", Rect(nan, 0, 10, 10), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto pixels = ImageDocument::cropPixels(c.selection, Size{300, 200});
        // Stops on a mismatch, so that below either both sides hold a rectangle or neither does.
        ASSERT_EQ(pixels.has_value(), c.pixels.has_value()) << c.name;
        if (pixels) {
            EXPECT_EQ(*pixels, *c.pixels) << c.name;
        }
    }
}

TEST_F(CropFixture, CropAndRotationAreSingleStepsThatUndoAndRedoExactly) {
    ImageDocument& document = open();
    const Shown original = shown(document);
    const qsizetype actionsBefore = document.history().journal().actions().size();

    // The header's "Apply crop" path: the canvas confirms its selection to the document.
    document.beginCrop();
    ASSERT_TRUE(document.canvas().selectionMode());
    // The left edge 100.4 rounds down to 100 and the right edge 200.4 up to 201, hence a width of
    // 101. The mark moves with the new origin, from (105, 55) to (5, 5).
    document.canvas().setSelectionRect(Rect(100.4, 50, 100, 80));
    document.canvas().confirmCropSelection();
    // Selection mode ends as soon as the crop is confirmed, while the pixels are still being
    // prepared.
    EXPECT_FALSE(document.cropActive());
    EXPECT_TRUE(document.transforming());
    settle(document);
    EXPECT_EQ(document.size(), (Size{101, 80}));
    EXPECT_TRUE(rgb(document.base()) == rgb(quadrants(300, 200).copy(100, 50, 101, 80)));
    ASSERT_EQ(document.model().scene().marks().size(), 1);
    EXPECT_EQ(document.model().scene().marks()[0].points[0], (Point{5, 5}));
    EXPECT_EQ(lastActionName(document), "Cropping image…");
    EXPECT_EQ(document.history().journal().actions().size(), actionsBefore + 1);
    EXPECT_TRUE(document.model().selected().isEmpty());
    const Shown cropped = shown(document);

    // Turning the 101 x 80 crop swaps its sides to 80 x 101, and the mark at (5, 5) lands at (80 -
    // 5, 5), that is (75, 5).
    document.rotate();
    settle(document);
    EXPECT_EQ(document.size(), (Size{80, 101}));
    EXPECT_TRUE(rgb(document.base()) ==
                rgb(SceneRenderer::rotateClockwise(quadrants(300, 200).copy(100, 50, 101, 80))));
    // A quarter turn clockwise: (x, y) goes to (height - y, x).
    EXPECT_EQ(document.model().scene().marks()[0].points[0], (Point{75, 5}));
    EXPECT_EQ(lastActionName(document), "Rotating image…");
    const Shown rotated = shown(document);

    // Undo and redo take effect within the call, so no wait is needed before comparing. Each step
    // must give back the exact pixels, scene and size of its snapshot.
    document.undo();
    expectShows(document, cropped, "first undo");
    document.undo();
    expectShows(document, original, "second undo");
    document.redo();
    expectShows(document, cropped, "first redo");
    document.redo();
    expectShows(document, rotated, "second redo");
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(shell.toasts.shown.empty());
}

TEST_F(CropFixture, EveryWayOfConfirmingCropsToTheTypedRectangle) {
    using C = CropControlsView::Coordinate;
    // Each case pairs a way of confirming with the state of the fields beforehand; all of them
    // must end in the same 60 x 40 crop.
    struct Case {
        const char* name;
        std::function<void(ImageDocument&)> confirm;
        // Typed values not yet applied, or a selection the canvas already holds.
        bool typed;
    };
    const Case cases[] = {
        {"a selection already applied",
         [](ImageDocument& d) { d.canvas().regionControls()->button("image-crop-apply")->click(); }, false},
        {"the controls' apply",
         [](ImageDocument& d) { d.canvas().regionControls()->button("image-crop-apply")->click(); }, true},
        {"the Return key", [](ImageDocument& d) { QTest::keyClick(&d.canvas(), Qt::Key_Return); }, true},
    };
    for (const Case& c : cases) {
        ImageDocument& document = open();
        document.beginCrop();
        CropControlsView* controls = document.canvas().regionControls();
        ASSERT_TRUE(controls) << c.name;
        if (!c.typed)
            document.canvas().setSelectionRect(Rect(20, 10, 60, 40));
        // Typed but not yet applied: confirming commits the fields first.
        for (auto [coordinate, value] :
             {std::pair{C::x, "20"}, {C::y, "10"}, {C::width, "60"}, {C::height, "40"}}) {
            // Without typed values the selection was set on the canvas above, and the fields are
            // left alone.
            if (!c.typed)
                break;
            QLineEdit* field = controls->field(coordinate);
            field->setText(QString::fromLatin1(value));
            // setText does not emit textEdited, so the signal is sent by hand to make the value
            // count as typed.
            emit field->textEdited(field->text());
        }
        c.confirm(document);
        settle(document);
        EXPECT_EQ(document.size(), (Size{60, 40})) << c.name;
        EXPECT_TRUE(rgb(document.base()) == rgb(quadrants(300, 200).copy(20, 10, 60, 40))) << c.name;
        EXPECT_FALSE(document.cropActive()) << c.name;
        document.closeDirectly();
        // Finishes pending deletions before the next case opens its own document.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Cancelling ends the selection and crops nothing.
    ImageDocument& document = open();
    document.beginCrop();
    document.canvas().regionControls()->button("image-crop-cancel")->click();
    EXPECT_FALSE(document.cropActive());
    EXPECT_FALSE(document.canvas().selectionMode());
    // Cancelling must not start a transform, so the size can be checked without waiting.
    EXPECT_FALSE(document.transforming());
    EXPECT_EQ(document.size(), (Size{300, 200}));
}

TEST_F(CropFixture, WhileAPastActionIsEditedNothingIsCroppedOrTurned) {
    ImageDocument& document = open();
    // A reference to the journal's own list, which is why the number of actions is copied
    // separately before anything is tried.
    const auto& actions = document.history().journal().actions();
    ASSERT_FALSE(actions.isEmpty());
    ASSERT_TRUE(document.history().beginEditingAction(actions.constLast().id));
    // The history edit was begun directly on the history, so the window's status is refreshed
    // before the button is looked at.
    document.updateStatus();
    // The header's "Crop" waits for the history edit too.
    auto* crop = document.window()->findChild<ActionButton*>(QStringLiteral("image-crop"));
    ASSERT_TRUE(crop);
    EXPECT_FALSE(crop->commandEnabled());
    const Shown before = shown(document);
    const qsizetype count = actions.size();
    document.beginCrop();
    EXPECT_FALSE(document.cropActive());
    EXPECT_FALSE(document.canvas().selectionMode());
    // The turn is prepared, but the history refuses to record it.
    document.rotate();
    settle(document);
    // Unlike the crop, which is refused at the start, the turn does run. It must still leave
    // pixels, scene, size and journal untouched.
    expectShows(document, before, "rotated while editing");
    EXPECT_EQ(document.history().journal().actions().size(), count);
    EXPECT_TRUE(shell.alerts.empty());
}

TEST_F(CropFixture, CropSelectionWithoutImageAreaStaysOn) {
    ImageDocument& document = open();
    document.beginCrop();
    // The rectangle starts at (400, 300), beyond the 300 x 200 image, so no pixels are left to
    // crop. The mode stays on and no operation is started.
    document.finishCrop(Rect(400, 300, 50, 50));
    EXPECT_TRUE(document.cropActive());
    EXPECT_FALSE(document.transforming());
    EXPECT_TRUE(shell.app().operations().isEmpty());
    // Without crop selection a confirmed rectangle does nothing at all.
    document.cancelCrop();
    // This rectangle lies inside the image, so only the ended crop selection can be the reason
    // that nothing happens.
    document.finishCrop(Rect(0, 0, 50, 50));
    EXPECT_FALSE(document.transforming());
    EXPECT_EQ(document.size(), (Size{300, 200}));
}

TEST_F(CropFixture, ChangesWhileTheImageIsPreparedDropTheResult) {
    // Each case changes or begins to change the document while a turn is being prepared. Some
    // commit to the scene; others only open an edit that has not been committed yet, and that is
    // enough to drop the result.
    struct Case {
        const char* name;
        std::function<void(ImageDocument&)> meddle;
    };
    const Case cases[] = {
        {"a mark drawn",
         [](ImageDocument& d) {
             ASSERT_TRUE(d.model().commit(adding(d.model().scene(), markAt(Tool::ellipse, 10, 10))));
         }},
        {"an undo",
         [](ImageDocument& d) {
             // Takes back the rectangle that open() committed.
             d.undo();
         }},
        {"a text being typed",
         [](ImageDocument& d) {
             d.canvas().beginText(markAt(Tool::text, 20, 20, "a"));
         }},
        {"a crop selection",
         [](ImageDocument& d) {
             // Set on the canvas directly, because beginCrop is ignored while a transform is
             // running.
             d.canvas().setSelectionMode(true);
         }},
        {"a property field still being edited",
         [](ImageDocument& d) {
             auto* field = new QLineEdit(d.window());
             field->show();
             field->setFocus();
             ASSERT_TRUE(d.canvas().hasPendingPropertyField());
         }},
    };
    for (const Case& c : cases) {
        ImageDocument& document = open();
        // The shell is shared by the cases, and exactly one toast is expected from each.
        shell.toasts.shown.clear();
        document.rotate();
        c.meddle(document);
        // Taken after the interference, so the test demands that the user's change survives and
        // only the turn is lost.
        const Shown meddled = shown(document);
        const qsizetype actions = document.history().journal().actions().size();
        settle(document);
        expectShows(document, meddled, c.name);
        EXPECT_EQ(document.history().journal().actions().size(), actions) << c.name;
        ASSERT_EQ(shell.toasts.shown.size(), 1u) << c.name;
        EXPECT_EQ(shell.toasts.shown[0].text, QStringLiteral("Document changed. Try the action again."))
            << c.name;
        EXPECT_EQ(shell.toasts.shown[0].kind, TransientToastContent::Kind::warning) << c.name;
        EXPECT_TRUE(shell.alerts.empty()) << c.name;
        // Ends the text left open by the typing case before its window is closed.
        document.canvas().cancelText();
        document.closeDirectly();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CropFixture, OneTransformAtATime) {
    ImageDocument& document = open();
    const qsizetype actions = document.history().journal().actions().size();
    document.rotate();
    // The second turn and the crop are ignored, not queued. Two turns would have brought the size
    // back to 300 x 200; a single one gives 200 x 300 and one new action.
    document.rotate();
    document.beginCrop();
    EXPECT_FALSE(document.cropActive());
    EXPECT_EQ(shell.app().operations().operations().size(), 1u);
    settle(document);
    EXPECT_EQ(document.size(), (Size{200, 300}));
    EXPECT_EQ(document.history().journal().actions().size(), actions + 1);
    // Once it is over the next one runs.
    document.rotate();
    settle(document);
    EXPECT_EQ(document.size(), (Size{300, 200}));
}

TEST_F(CropFixture, CancelledFailedOrClosedTransformsLeaveTheDocumentAndSayOnlyFailures) {
    ImageDocument& document = open();
    const Shown before = shown(document);

    // Cancelled from its progress panel: nothing changes, nothing is said.
    document.rotate();
    ASSERT_EQ(shell.app().operations().operations().size(), 1u);
    // Cancelled before this thread handles any further events, so the result cannot have been
    // applied yet.
    shell.app().operations().operations()[0]->cancellation()->cancel();
    settle(document);
    expectShows(document, before, "cancelled");
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(shell.toasts.shown.empty());
    EXPECT_TRUE(document.operations().empty());

    // A preparation that fails is shown as an error, and the document stays as it was.
    document.transformImage(QStringLiteral("Rotating image…"), HistoryImageEdit::rotateClockwise(),
                            [](const QImage&, const Scene&) -> ImageDocument::TransformedContent {
                                // An exception thrown by the preparation has to reach the user as
                                // one alert instead of escaping from the background work.
                                throw CoreError::tooLarge();
                            });
    settle(document);
    expectShows(document, before, "failed");
    ASSERT_EQ(shell.alerts.size(), 1u);
    // The expected text comes from the same translation of the error, so the check does not depend
    // on its wording.
    EXPECT_EQ(shell.alerts[0].second,
              shell.app().presentation().localizedError(std::make_exception_ptr(CoreError::tooLarge())));

    // A prepared scene the project limits refuse is not recorded either.
    shell.alerts.clear();
    document.transformImage(QStringLiteral("Cropping image…"), std::nullopt,
                            [](const QImage& base, const Scene& scene) {
                                Scene crowded = scene;
                                crowded.updateMarks([](MarkList& marks) {
                                    // The preparation itself succeeds here. The base is returned
                                    // unchanged, so the number of marks is what gets the result
                                    // refused when it is to be recorded.
                                    for (int i = 0; i < 100'001; ++i)
                                        marks.append(markAt(Tool::pen, 1, 1));
                                });
                                return ImageDocument::TransformedContent{base, crowded};
                            });
    settle(document);
    expectShows(document, before, "over the limits");
    // The refusal is shown once, and the cleared list makes sure this is not the alert of the
    // previous failure.
    EXPECT_EQ(shell.alerts.size(), 1u);

    // Closing the window during the work: the result goes nowhere and nothing is said.
    shell.alerts.clear();
    document.rotate();
    document.closeDirectly();
    // Waits for the shell's operations alone, since the closed document must not be asked for its
    // state any more.
    EXPECT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(shell.toasts.shown.empty());
}

} // namespace
} // namespace zavo::test

/*
 * Drives the image stitching window through its controller: opening, importing files, editing the
 * crop, options and list, previewing, creating the result and closing. A fixture builds the
 * controller, waits until it is no longer busy, and records its callbacks and signals in plain
 * members that the tests compare. Loading and rendering finish later than the call that starts
 * them, so tests spin the event loop before looking at results, while refusals and field
 * corrections are checked straight after the call. Two tests replace the preview wait or the
 * render step to control timing, and the last one compares the whole window with reference
 * pictures in three languages.
 */
#include "Foundation/CoreError.h"
#include "GoldenImage.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/ColorWell.h"
#include "Kit/SegmentedControl.h"
#include "KitTestSupport.h"
#include "LongScreenshot/ImageStitchingController.h"
#include "LongScreenshot/StitchViews.h"
#include "Output/ImageWorkQueue.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// One flat colour at four bytes a pixel, which is what the byte budget arithmetic below relies on.
QImage picture(int width, int height, QColor colour = QColor(70, 130, 200)) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

// Owns one controller at a time and the records its callbacks write to. The lookup helpers go
// through the controller's window, so make() has to run before them.
class StitchingWindowTest : public KitTest {
protected:
    // The controller goes first because its callbacks capture this fixture. Left to member order,
    // the vectors and counters declared after it would be destroyed while it still existed.
    // Waiting here also means that the temporary folder outlives the jobs that may read from it.
    ~StitchingWindowTest() override {
        controller.reset();
        // Jobs still running hold nothing of the test, but let them end before the next one starts.
        spinUntil([] { return ImageWorkQueue::shared().jobCount() == 0; });
    }

    // Calling this again replaces the controller but keeps the recorded errors, pictures and
    // counts, so a test that opens a second window clears what it wants to compare. The first
    // picture comes from a loader function, which is why the window starts busy. A failed ASSERT
    // in here leaves this helper, not the calling test.
    void make(QImage first, ImageStitchingController::Environment environment = {}) {
        controller = std::make_unique<ImageStitchingController>(
            QStringLiteral("Screenshot"), [first](OperationCancellation&) { return first; },
            [this](const QImage& image) { completed.push_back(image); }, [this] { ++closedCalls; },
            std::move(environment));
        QObject::connect(controller.get(), &ImageStitchingController::errorPresented,
                         [this](const QString& text) { errors.push_back(text); });
        QObject::connect(controller.get(), &ImageStitchingController::previewShown, [this] { ++previews; });
        ASSERT_TRUE(spinUntil([this] { return !controller->isBusy(); }));
    }
    bool idle() {
        return spinUntil([this] { return !controller->isBusy(); });
    }
    // Searches all descendants and gives null when no child has both this name and this type, so a
    // renamed widget shows up as a null pointer in the callers.
    template <class T> T* find(const QString& name) const {
        return controller->window()->findChild<T*>(name);
    }
    QLineEdit* field(const char* name) const { return find<QLineEdit>(QString::fromLatin1(name)); }
    ActionButton* button(const QString& name) const { return find<ActionButton>(name); }
    // Per-row buttons carry the id of their source, uppercase and without braces, after a prefix
    // such as "stitch-move-up-". Using the id keeps a lookup right after the order has changed.
    QString idText(std::size_t index) const {
        return controller->sources()[index].id.toString(QUuid::WithoutBraces).toUpper();
    }

    // An existing file of the same name is overwritten, so names can be reused within a test. The
    // QFile closes as the function returns, which puts the bytes on disk before the caller can use
    // the URL.
    QUrl file(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    QUrl png(const QString& name, int width = 20, int height = 10) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture(width, height, Qt::darkGreen).save(&buffer, "PNG");
        return file(name, bytes);
    }

    QTemporaryDir folder;
    std::unique_ptr<ImageStitchingController> controller;
    std::vector<QImage> completed;
    std::vector<QString> errors;
    int closedCalls = 0;
    // Counts preview signals since the fixture was made or the test last reset it, across
    // controllers.
    int previews = 0;
};

} // namespace

TEST_F(StitchingWindowTest, OpensBusyWithTheFirstPictureThenSelectsIt) {
    make(picture(120, 80));
    ASSERT_EQ(controller->sources().size(), 1u);
    EXPECT_EQ(controller->sources().front().name, QStringLiteral("Screenshot"));
    EXPECT_EQ(controller->sources().front().crop, Rect(0, 0, 120, 80));
    EXPECT_EQ(controller->selectedID(), controller->sources().front().id);
    EXPECT_EQ(controller->window()->objectName(), QStringLiteral("image-stitching-window"));
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Stitch images"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("stitch-crop-dimensions"))->text(), QStringLiteral("120 × 80 px"));
    // One source previews but cannot be stitched.
    ASSERT_TRUE(spinUntil([this] { return previews == 1; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("stitch-dimensions"))->text(), QStringLiteral("120 × 80 px"));
    EXPECT_FALSE(button(QStringLiteral("stitch-create-image"))->commandEnabled());
    EXPECT_EQ(button(QStringLiteral("stitch-create-image"))->unavailableReason(),
              QStringLiteral("Add at least two images and wait for the preview."));

    // Nothing is awaited after the removal: the labels, crop fields and buttons have to fall back
    // to their empty state within the call.
    controller->removeSource(controller->sources().front().id);
    EXPECT_EQ(find<QLabel>(QStringLiteral("stitch-dimensions"))->text(),
              QStringLiteral("Add at least two images to stitch."));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("stitch-crop-dimensions"))->text().isEmpty());
    EXPECT_FALSE(field("stitch-crop-x")->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("stitch-reset-crop"))->commandEnabled());
}

// Covers both limits, the number of sources and their total bytes. Either one refuses the whole
// request and leaves the list as it was.
TEST_F(StitchingWindowTest, ImportsKeepToThirtyTwoSourcesAndTheByteBudget) {
    make(picture(20, 10));
    QList<QUrl> many;
    for (int i = 0; i < 29; ++i)
        many.append(png(QStringLiteral("p%1.png").arg(i)));
    // The opening picture plus 29 files makes 30, two below the limit.
    controller->importFiles(many);
    ASSERT_TRUE(idle());
    ASSERT_EQ(controller->sources().size(), 30u);
    EXPECT_EQ(controller->sources().back().name, QStringLiteral("p28.png"));

    // 30 + 3 = 33 is one over, so none of the three is taken, although two would fit. The refusal
    // comes before any work starts: the error is there and the controller is idle without a wait.
    controller->importFiles(
        {png(QStringLiteral("a.png")), png(QStringLiteral("b.png")), png(QStringLiteral("c.png"))});
    // The list was never cleared, so this equality also shows that the import of 29 raised no
    // error.
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("Images exceed the supported output size.")});
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->sources().size(), 30u);

    // 30 + 2 = 32 lands exactly on the limit and is accepted.
    controller->importFiles({png(QStringLiteral("a.png")), png(QStringLiteral("b.png"))});
    ASSERT_TRUE(idle());
    ASSERT_EQ(controller->sources().size(), 32u);
    ActionButton* add = button(QStringLiteral("stitch-add-images"));
    ActionButton* duplicate = button(QStringLiteral("stitch-duplicate-") + idText(0));
    ASSERT_TRUE(add && duplicate);
    for (ActionButton* full : {add, duplicate}) {
        EXPECT_FALSE(full->commandEnabled());
        EXPECT_EQ(full->unavailableReason(),
                  QStringLiteral("Wait for processing or remove an image before adding more."));
    }

    // A duplicate counts against the budget again: 160 MiB twice does not fit.
    make(picture(8192, 5120));
    // The error from the refused import is still recorded, since make() keeps it.
    errors.clear();
    // 8192 × 5120 pixels × 4 bytes = 167,772,160 bytes, or 160 MiB, so the copy would bring the
    // total to 320 MiB. Here the byte budget refuses, with the count far below 32.
    controller->duplicateSource(controller->sources().front().id);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("Images exceed the supported output size.")});
    EXPECT_EQ(controller->sources().size(), 1u);
}

// An import is all or nothing: the good files around a bad one are not added either.
TEST_F(StitchingWindowTest, ABatchWithOneBadFileAddsNothing) {
    make(picture(20, 10));
    QDir(folder.path()).mkdir(QStringLiteral("folder"));
    QByteArray truncated;
    {
        // The inner scope ends the buffer, which writes straight into the array, before the array
        // is cut.
        QBuffer buffer(&truncated);
        buffer.open(QIODevice::WriteOnly);
        picture(200, 200, Qt::red).save(&buffer, "PNG");
    }
    // What remains begins like a real PNG but stops early, so looking at the start of the file is
    // not enough to reject it.
    truncated.chop(truncated.size() / 2);
    const struct Case {
        const char* name;
        QUrl bad;
    } cases[] = {
        {"not an image", file(QStringLiteral("notes.png"), "plain text, not a picture")},
        {"a truncated PNG", file(QStringLiteral("cut.png"), truncated)},
        {"a decompression bomb", file(QStringLiteral("bomb.png"), pngHeaderOnly(60000, 60000))},
        {"a folder", QUrl::fromLocalFile(folder.filePath(QStringLiteral("folder")))},
        {"a missing file", QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.png")))},
        {"a web address", QUrl(QStringLiteral("https://example.org/picture.png"))},
    };
    for (const Case& c : cases) {
        errors.clear();
        // The bad file sits in the middle, so a good one has already been met and another is still
        // to come. The count must stay at 1, the opening picture, and the batch reports one error,
        // not one per file.
        controller->importFiles({png(QStringLiteral("first.png")), c.bad, png(QStringLiteral("last.png"))});
        ASSERT_TRUE(idle()) << c.name;
        EXPECT_EQ(controller->sources().size(), 1u) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_FALSE(errors.front().isEmpty()) << c.name;
    }
    errors.clear();
    // This time the bad file comes last, and the exact message is checked.
    controller->importFiles({png(QStringLiteral("a.png")), cases[0].bad});
    ASSERT_TRUE(idle());
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("This image could not be decoded.")});
}

// Fields are filled as text and applied by calling the handler directly. Out-of-range numbers are
// pulled to the nearest allowed value, and the field then shows the value in use.
TEST_F(StitchingWindowTest, CropAndOptionFieldsAreKeptWithinTheirRanges) {
    make(picture(1000, 800));
    const auto crop = [this] {
        return controller->sources().front().crop;
    };
    // For a 1000 × 800 picture x stays within 0 to 999, and the width within 1 and what is left to
    // the right of x. So x 5000 becomes 999 and width 500 becomes 1000 - 999 = 1; with y 790,
    // height 2000 becomes 800 - 790 = 10. Fractions round to the nearest whole number, with 10.5
    // going to 11.
    const struct Case {
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        Rect expected;
    } cases[] = {
        {"5000", "0", "500", "500", {999, 0, 1, 500}},
        {"-20", "10", "100", "100", {0, 10, 100, 100}},
        {"0", "0", "0", "-5", {0, 0, 1, 1}},
        {"10.5", "0", "10.5", "9.4", {11, 0, 11, 9}},
        {"0", "790", "2000", "2000", {0, 790, 1000, 10}},
        // Text that is no finite number puts the current crop back.
        {"nan", "0", "10", "10", {0, 790, 1000, 10}},
        {"0", "inf", "10", "10", {0, 790, 1000, 10}},
        {"0", "0", "1e999", "10", {0, 790, 1000, 10}},
        {"0", "0", "10", "ten", {0, 790, 1000, 10}},
    };
    // The rows run on the same source and build on each other. The four unreadable ones expect the
    // crop set by the row before them, so that row has to stay directly ahead. One bad field
    // refuses all four: "ten" as height also discards the valid x, y and width.
    for (const Case& c : cases) {
        field("stitch-crop-x")->setText(QString::fromLatin1(c.x));
        field("stitch-crop-y")->setText(QString::fromLatin1(c.y));
        field("stitch-crop-width")->setText(QString::fromLatin1(c.width));
        field("stitch-crop-height")->setText(QString::fromLatin1(c.height));
        controller->applyCropFields();
        EXPECT_EQ(crop(), c.expected) << c.x << " " << c.y << " " << c.width << " " << c.height;
        // Also holds for refused text: the field goes back to 1000, the width of the kept crop.
        EXPECT_EQ(field("stitch-crop-width")->text(), QString::number(c.expected.width()));
    }

    // Margin is held to 0 to 500 and columns to 1 to 8. The gap drops its fraction, 12.9 giving
    // 12, where the crop fields would round it to 13. 1e999 is too large for a double and is
    // treated like the other text without a finite value.
    const struct OptionCase {
        const char* field;
        const char* text;
        const char* shown;
    } options[] = {
        {"stitch-margin", "900", "500"}, {"stitch-margin", "-3", "0"}, {"stitch-columns", "0", "1"},
        {"stitch-columns", "12", "8"},   {"stitch-gap", "nan", "0"},   {"stitch-gap", "1e999", "0"},
        {"stitch-gap", "inf", "0"},      {"stitch-gap", "12.9", "12"},
    };
    for (const OptionCase& c : options) {
        field(c.field)->setText(QString::fromLatin1(c.text));
        controller->changeOptions();
        EXPECT_EQ(field(c.field)->text(), QString::fromLatin1(c.shown)) << c.field << " " << c.text;
    }
    // These are the results of the last row for each field, -3, 12 and 12.9, so reordering the
    // table changes them.
    EXPECT_EQ(controller->options().margin, 0);
    EXPECT_EQ(controller->options().columns, 8);
    EXPECT_EQ(controller->options().gap, 12);

    // The columns field serves the grid only, the colour well an opaque background only; the match box
    // says what it matches.
    auto* direction = find<SegmentedControl>(QStringLiteral("stitch-direction"));
    auto* match = find<QCheckBox>(QStringLiteral("stitch-match"));
    // Segment 0 comes last so that its title is checked as a change back from another one.
    const std::pair<int, const char*> titles[] = {
        {1, "Match image heights"}, {2, "Fit images to cells"}, {0, "Match image widths"}};
    for (const auto& [segment, title] : titles) {
        direction->setSelectedSegment(segment);
        controller->changeOptions();
        EXPECT_EQ(match->accessibleName(), QString::fromLatin1(title));
        EXPECT_EQ(field("stitch-columns")->isEnabled(), segment == 2);
    }
    auto* well = find<ColorWell>(QStringLiteral("stitch-background"));
    EXPECT_TRUE(well->isEnabled());
    // No changeOptions() call follows, so ticking the box must reach the options and the colour
    // well by itself.
    find<QCheckBox>(QStringLiteral("stitch-transparent"))->setChecked(true);
    EXPECT_FALSE(well->isEnabled());
    EXPECT_TRUE(controller->options().transparent);
}

TEST_F(StitchingWindowTest, ListEditsOrderDuplicateAndRemove) {
    make(picture(30, 20));
    controller->importFiles({png(QStringLiteral("b.png"), 40, 10), png(QStringLiteral("c.png"), 10, 10)});
    ASSERT_TRUE(idle());
    const auto names = [this] {
        QStringList list;
        for (const auto& source : controller->sources())
            list.append(source.name);
        return list;
    };
    ASSERT_EQ(names(), (QStringList{"Screenshot", "b.png", "c.png"}));
    EXPECT_FALSE(button(QStringLiteral("stitch-move-up-") + idText(0))->commandEnabled());
    EXPECT_EQ(button(QStringLiteral("stitch-move-down-") + idText(2))->unavailableReason(),
              QStringLiteral("This image is already last."));
    // Moving the first source up or the last one down is ignored, even when the call does not come
    // through the disabled buttons.
    controller->moveSource(controller->sources()[0].id, -1);
    controller->moveSource(controller->sources()[2].id, 1);
    EXPECT_EQ(names(), (QStringList{"Screenshot", "b.png", "c.png"}));
    controller->moveSource(controller->sources()[0].id, 1);
    EXPECT_EQ(names(), (QStringList{"b.png", "Screenshot", "c.png"}));
    controller->reverseSources();
    EXPECT_EQ(names(), (QStringList{"c.png", "Screenshot", "b.png"}));

    // Kept as a copy, because positions shift with the edits below while the id stays with its
    // source.
    const QUuid first = controller->sources()[0].id;
    controller->duplicateSource(first);
    EXPECT_EQ(names(), (QStringList{"c.png", "c.png", "Screenshot", "b.png"}));
    // The copy lands right after its original, gets an id of its own and becomes the selection.
    EXPECT_NE(controller->sources()[1].id, first);
    EXPECT_EQ(controller->selectedID(), controller->sources()[1].id);

    controller->removeSource(controller->sources()[1].id);
    // Removing the selected copy at position 1 selects the source before it, not "Screenshot",
    // which moves into its place.
    EXPECT_EQ(controller->selectedID(), first);
    EXPECT_EQ(names(), (QStringList{"c.png", "Screenshot", "b.png"}));
}

// Replaces the timer with a list of pending callbacks, so the test decides when the waits end and
// does not depend on real time.
TEST_F(StitchingWindowTest, ThreeChangesWithinTheWaitGiveOneRender) {
    std::vector<std::function<void()>> waits;
    // Atomic because rendering runs on the work queue and not on the test's own thread.
    std::atomic<int> renders = 0;
    ImageStitchingController::Environment environment;
    environment.schedulePreviewWait = [&](std::function<void()> fire) {
        waits.push_back(std::move(fire));
    };
    environment.render = [&](const std::vector<ImageStitchSource>& sources, const ImageStitchOptions& options,
                             std::optional<int> maximum, const OperationCancellation& cancellation) {
        ++renders;
        return ImageStitching::render(sources, options, maximum, cancellation);
    };
    make(picture(30, 20), environment);
    // Discards any wait scheduled while opening without firing it, so the counts below come from
    // the three changes alone.
    waits.clear();
    for (const char* gap : {"1", "2", "3"}) {
        field("stitch-gap")->setText(QString::fromLatin1(gap));
        controller->changeOptions();
    }
    // Each change schedules its own wait. All three are then fired, and only one of them may lead
    // to a render.
    ASSERT_EQ(waits.size(), 3u);
    for (const auto& fire : waits)
        fire();
    ASSERT_TRUE(spinUntil([&] { return previews == 1; }));
    // Seeing one preview is not enough: the queue is drained and pending events are delivered so
    // that a surplus render would be counted before the check.
    spinUntil([] { return ImageWorkQueue::shared().jobCount() == 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(renders.load(), 1);
    EXPECT_EQ(previews, 1);
}

// Runs the same steps twice, once to the end and once closing the window in the middle of the
// full-size render.
TEST_F(StitchingWindowTest, CreatingHandsOverTheFullSizePictureAndClosingDuringItDropsIt) {
    for (const bool closeWhileRendering : {false, true}) {
        // A handshake with the rendering thread: it reports that it has started, then holds until
        // the test lets it go. This makes "during the render" a certain moment and not a matter of
        // luck.
        std::atomic<bool> started = false;
        std::atomic<bool> release = false;
        ImageStitchingController::Environment environment;
        environment.render = [&](const std::vector<ImageStitchSource>& sources,
                                 const ImageStitchOptions& options, std::optional<int> maximum,
                                 const OperationCancellation& cancellation) {
            // A full-size render has no maximum, while previews pass one and go straight through.
            // Holding previews as well would keep the create button from ever becoming available.
            if (!maximum) {
                started = true;
                while (!release)
                    QThread::msleep(1);
            }
            return ImageStitching::render(sources, options, maximum, cancellation);
        };
        // Both passes share one fixture, so the records of the first must not count in the second.
        completed.clear();
        closedCalls = 0;
        previews = 0;
        make(picture(2000, 1000), environment);
        controller->duplicateSource(controller->sources().front().id);
        ASSERT_TRUE(
            spinUntil([&] { return button(QStringLiteral("stitch-create-image"))->commandEnabled(); }));
        button(QStringLiteral("stitch-create-image"))->performClick();
        // Checked right after the click: the window is busy and takes no dropped files from that
        // moment.
        EXPECT_TRUE(controller->isBusy());
        EXPECT_FALSE(find<StitchDropView>(QStringLiteral("image-stitching-page"))->acceptsFiles());
        ASSERT_TRUE(spinUntil([&] { return started.load(); }));
        if (closeWhileRendering)
            controller->close();
        // Has to come before the wait for the queue, since the held job cannot end without it.
        release = true;
        spinUntil([] { return ImageWorkQueue::shared().jobCount() == 0; });
        if (!closeWhileRendering) {
            ASSERT_TRUE(spinUntil([&] { return !completed.empty(); }));
        }
        // Gives a late result the chance to arrive, so that an empty list really means it was
        // dropped.
        QCoreApplication::processEvents();
        // Holds in both passes: the window also closes by itself once the picture has been handed
        // over.
        EXPECT_EQ(closedCalls, 1) << closeWhileRendering;
        EXPECT_TRUE(controller->isClosed());
        if (closeWhileRendering) {
            EXPECT_TRUE(completed.empty());
        } else {
            ASSERT_EQ(completed.size(), 1u);
            // Two 2000 × 1000 sources, one below the other, give 2000 × 2000 and not the reduced
            // preview size.
            EXPECT_EQ(completed.front().size(), QSize(2000, 2000));
        }
        // The render hook refers to variables of this pass, so the controller goes before they do.
        // Destroying one that is already closed must not report closing a second time.
        controller.reset();
        EXPECT_EQ(closedCalls, 1);
    }
}

// Known errors get a fixed text, other exceptions show their own message, and a cancellation gives
// no text at all, so nothing is presented for it.
TEST_F(StitchingWindowTest, AlertsSayWhatWentWrong) {
    const struct Case {
        std::exception_ptr error;
        std::optional<QString> text;
    } cases[] = {
        {std::make_exception_ptr(CoreError::tooLarge()),
         QStringLiteral("Images exceed the supported output size.")},
        {std::make_exception_ptr(CoreError::invalidImage()),
         QStringLiteral("This image could not be decoded.")},
        // Its own message, not the preview's "Unable to prepare preview".
        {std::make_exception_ptr(CoreError::encoding()),
         QString::fromStdString(CoreError::encoding().message())},
        {std::make_exception_ptr(std::runtime_error("Disk on fire")), QStringLiteral("Disk on fire")},
        {std::make_exception_ptr(CancellationError()), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageStitchingController::errorText(c.error), c.text);
    EXPECT_NE(*ImageStitchingController::errorText(std::make_exception_ptr(CoreError::encoding())),
              QStringLiteral("Unable to prepare preview"));
}

// The window with two pictures, the preview shown, in each language.
class StitchingWindowGoldenTest : public StitchingWindowTest,
                                  public ::testing::WithParamInterface<std::pair<LocaleChoice, const char*>> {
};

TEST_P(StitchingWindowGoldenTest, WindowMatchesItsReference) {
    // Set before make(), so the window is built in this language.
    localizer().setChoice(GetParam().first);
    QImage first = picture(400, 300, QColor(70, 130, 200));
    make(first);
    controller->importFiles({png(QStringLiteral("second.png"), 300, 200)});
    ASSERT_TRUE(idle());
    // Selects a fixed row, so the picture does not depend on which source the import left
    // selected.
    controller->selectSource(controller->sources().front().id);
    controller->zoomPreview(1);
    ASSERT_TRUE(spinUntil([&] { return button(QStringLiteral("stitch-create-image"))->commandEnabled(); }));
    controller->fitPreview();
    QWidget* window = controller->window();
    window->resize(1180, 760);
    window->show();
    QCoreApplication::processEvents();
    // Fitted again because showing the window at 1180 × 760 changes the room for the preview.
    // Events are processed before and after, so that layout and repainting are done when the
    // window is grabbed.
    controller->fitPreview();
    QCoreApplication::processEvents();
    const QImage grabbed = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(
        grabbed,
        QStringLiteral("long-screenshot/stitching-window-%1").arg(QString::fromLatin1(GetParam().second)));
}

// The short code serves twice, as the ending of the test's name and of its reference picture, so
// changing one means renaming the stored file.
INSTANTIATE_TEST_SUITE_P(Languages, StitchingWindowGoldenTest,
                         ::testing::Values(std::pair{LocaleChoice::english, "en"},
                                           std::pair{LocaleChoice::chinese, "zh"},
                                           std::pair{LocaleChoice::thai, "th"}),
                         [](const auto& info) { return std::string(info.param.second); });

} // namespace zavo::test

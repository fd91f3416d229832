/*
 * Runs a whole application shell with two documents, a capture result and a live region overlay,
 * and checks what one call of applyGeneralCaptureParameters does to every open canvas and to the
 * stored defaults. Its three flags choose, in order, the selection, the frame and the output; an
 * optional last argument gives each canvas values of its own. The tests follow the call's stages:
 * parameters are checked first, then every canvas is asked whether it can take a change, then the
 * canvases are committed one by one, and only then are defaults stored and one notice posted. A
 * failure at any stage has to leave canvases, histories and defaults as they were.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Output/ImageOutputEncoder.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/CaptureResults.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

// The two frames differ in color, width and more, so a test that applies frameB over frameA can
// tell a restored frame from an applied one.
const ImageFrameStyle frameA(InkColor(0, 0, 0, 1), 8, 1, InkColor::white(), 0, ImageFramePlacement::outside);
const ImageFrameStyle frameB(InkColor(0, 0.5, 1, 1), 20, 0.5, InkColor::white(), 2,
                             ImageFramePlacement::outside);

// The custom size is the one parameters() uses, so a test that moves from that baseline to jpeg()
// changes the format and the quality, not the size.
ImageOutputOptions jpeg(double quality = 0.8) {
    ImageOutputOptions options;
    options.format = ImageOutputFormat::jpeg;
    options.customWidth = 1920;
    options.customHeight = 1080;
    options.quality = quality;
    return options;
}

// The cast is to a reference, so a model with another kind of history throws std::bad_cast here
// instead of handing back a null pointer.
CanvasHistory& historyOf(CanvasView& canvas) {
    return dynamic_cast<CanvasSceneHistory&>(canvas.model().history()).canvas();
}

// Counts the actions that persistence keeps for the canvas, which is what the limit on a history
// is measured against. The cast to an unsigned type lets the tests compare it with other
// std::size_t values.
std::size_t actionCount(CanvasView& canvas) {
    return static_cast<std::size_t>(historyOf(canvas).persistence().merged().actions().size());
}

// Two open documents, a live region overlay and a result panel, over one display.
struct OpenTasks {
    // The order matters: the fake backend is given its display and installed before app() is first
    // called, and the result and the overlay are opened after the two documents. EXPECT is used
    // because a gtest ASSERT returns from the function and does not compile in a constructor, so
    // each test asserts the pointers it needs.
    OpenTasks() {
        backend->screens = {display};
        shell.services.captureBackend = backend;
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        first = app().openings().openImageDocument(image, QStringLiteral("/tmp/first.png"));
        second = app().openings().openImageDocument(image, QStringLiteral("/tmp/second.png"));
        app().results().presentResult(CaptureResult{image, Scene(), Size{120, 90}, image, std::nullopt});
        result = qobject_cast<CaptureResultPanel*>(app().results().resultPanel())->content();
        // The overlay comes up asynchronously. The wait gives up after 2000 ms and then leaves the
        // overlay null, which is why tests that use it assert it first.
        app().capture(CaptureKind::region, 1u);
        test::spinUntil([this] { return app().captureFlow().selectionPanel() != nullptr; }, 2000);
        overlay = app().captureFlow().selectionPanel();
        // Toasts raised while the tasks were opened are dropped, so the tests can compare the
        // whole list with what their own call raised.
        shell.toasts.shown.clear();
        // The program's notification center outlives this fixture: the observation ends with it.
        changeObservation = center().addObserver(QStringLiteral("zavo.product-preferences-changed"), nullptr,
                                                 nullptr, [this](const Notification&) { ++changeNotices; });
    }
    // The observer goes first because its callback captures this, and the teardown below could
    // still post notices. The result is dismissed and the capture cancelled before the documents
    // are deleted. The document list is copied, so the registry can change during the loop without
    // disturbing the iteration.
    ~OpenTasks() {
        center().removeObserver(changeObservation);
        QApplication::setActiveWindow(nullptr);
        app().cancelCapture();
        if (app().results().resultPanel())
            app().results().dismissResult(app().results().resultPanel());
        for (ImageDocument* open : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete open;
    }
    AppController& app() { return shell.app(); }
    NotificationCenter& center() { return app().notifications(); }
    // Holds the result's canvas as well as the two documents, but not the overlay's, which a test
    // appends when it needs it. All three pointers are dereferenced, so they must be set.
    QList<CanvasView*> documents() { return {&first->canvas(), &second->canvas(), &result->canvas()}; }
    QStringList toasts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }
    // What the user was told, for failure messages.
    std::string problems() const {
        QStringList all = toasts();
        for (const auto& [message, informative] : shell.alerts)
            all.append(message + QStringLiteral(": ") + informative);
        return all.join(QStringLiteral(" | ")).toStdString();
    }
    // An empty optional means that nothing is stored under the key, which the tests use to show
    // that a default was never written or was removed.
    std::optional<DefaultsValue> stored(const char* key) const {
        return shell.defaults->object(QString::fromLatin1(key));
    }
    // The baseline is valid and neutral: no fixed selection, no frame, and factory output with a
    // custom size filled in. Each test changes only the part it is about.
    GeneralCaptureParameters parameters() {
        ImageOutputOptions factory;
        factory.customWidth = 1920;
        factory.customHeight = 1080;
        return {CaptureSelectionDefaults{}, std::nullopt, factory};
    }

    // Declared first and therefore destroyed last, so the application outlives the other members.
    // The destructor body has already closed the tasks by then.
    test::ShellFixture shell;
    CaptureDisplayState display{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)};
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    ImageDocument* first = nullptr;
    ImageDocument* second = nullptr;
    // QPointer turns null when its object is destroyed, so a result or overlay that closes during
    // a test cannot leave a dangling pointer here.
    QPointer<CaptureResultEditingView> result;
    QPointer<RegionCaptureOverlay> overlay;
    int changeNotices = 0;
    QUuid changeObservation;
};

TEST(GeneralCaptureParameters, AnOutputChangeIsOneUndoableActionPerCanvasThenTheDefault) {
    OpenTasks t;
    ASSERT_TRUE(t.first && t.second && t.result && t.overlay);
    // This order, documents, then overlay, then result, is also the order of the commits. The
    // rollback test relies on it: when the second document refuses, the result has not been
    // touched yet.
    EXPECT_EQ(t.app().generalCaptureCanvases(),
              (QList<CanvasView*>{&t.first->canvas(), &t.second->canvas(), &t.overlay->canvas(),
                                  &t.result->canvas()}));
    QList<CanvasView*> canvases = t.documents();
    canvases.append(&t.overlay->canvas());
    // The second document already has these options: it gets no action.
    ASSERT_TRUE(t.second->canvas().model().commit([&] {
        Scene scene = t.second->canvas().model().scene();
        scene.outputOptions = jpeg();
        return scene;
    }()));
    const auto firstOutput = t.first->canvas().model().scene().outputOptions;
    // The first document must start from other options. If it already had jpeg(), it would get no
    // action and the count below would be off by one.
    ASSERT_NE(firstOutput, jpeg());
    std::map<CanvasView*, std::size_t> before;
    for (CanvasView* canvas : canvases)
        before[canvas] = actionCount(*canvas);

    GeneralCaptureParameters parameters = t.parameters();
    parameters.output = jpeg();
    parameters.frame = frameA; // not flagged: stays out of every canvas
    ASSERT_TRUE(t.app().applyGeneralCaptureParameters(parameters, false, false, true)) << t.problems();
    for (CanvasView* canvas : canvases) {
        const Scene& scene = canvas->model().scene();
        EXPECT_EQ(scene.outputOptions, jpeg());
        EXPECT_FALSE(scene.imageFrame);
        // A canvas whose scene changes gains exactly one action. The second document took its
        // action in the commit above, so its count stays the same.
        EXPECT_EQ(actionCount(*canvas), before[canvas] + (canvas == &t.second->canvas() ? 0 : 1));
    }
    EXPECT_EQ(t.stored("outputFormat")->string(), QStringLiteral("jpeg"));
    EXPECT_FALSE(t.stored("defaultImageFrame.v1"));
    // One notice for the whole call, although four canvases were involved.
    EXPECT_EQ(t.changeNotices, 1);
    EXPECT_TRUE(t.toasts().isEmpty());

    // Undo acts on one canvas alone: the first document gets its old options back while the result
    // keeps the new ones.
    t.first->canvas().model().undo();
    EXPECT_EQ(t.first->canvas().model().scene().outputOptions, firstOutput);
    EXPECT_EQ(t.result->canvas().model().scene().outputOptions, jpeg());
}

TEST(GeneralCaptureParameters, ASelectionPresetFitsTheOverlayOnlyAndIsStored) {
    OpenTasks t;
    ASSERT_TRUE(t.overlay);
    CanvasView& overlay = t.overlay->canvas();
    overlay.setSelectionRect(Rect(100, 100, 120, 80));
    // A missing region is read as an empty Rect here and in the comparison below, so the check
    // holds whether or not the document has a region.
    const Rect documentRegionBefore = t.first->canvas().model().scene().captureRegion.value_or(Rect());
    GeneralCaptureParameters parameters = t.parameters();
    parameters.selection = CaptureSelectionDefaults{200, 100, 2.0};
    ASSERT_TRUE(t.app().applyGeneralCaptureParameters(parameters, true, false, false));
    const Scene& scene = overlay.model().scene();
    ASSERT_TRUE(scene.captureRegion);
    // The old rectangle (100, 100, 120, 80) has its centre at (160, 140). A size of 200 by 100
    // around it starts at 160 - 100 = 60 and 140 - 50 = 90, which lies inside the 400 by 300
    // display.
    EXPECT_EQ(*scene.captureRegion, Rect(60, 90, 200, 100)) << "the fixed size around the same centre";
    EXPECT_EQ(scene.captureAspectRatio, std::optional<double>(2.0));
    // The view's selection and the region in the scene have to move together.
    EXPECT_EQ(overlay.selectionRect(), scene.captureRegion);
    EXPECT_EQ(t.first->canvas().model().scene().captureRegion.value_or(Rect()), documentRegionBefore);
    EXPECT_EQ(CaptureSelectionDefaults::current(*t.shell.defaults), parameters.selection);
}

TEST(GeneralCaptureParameters, ACompositionInOneCanvasChangesNoCanvasAndNoDefault) {
    OpenTasks t;
    // The query answers for text being composed in a field that belongs to this canvas. It is set
    // on the second canvas on purpose: if canvases were asked only just before their own commit,
    // the first would already have changed.
    t.second->canvas().markedFieldTextQuery = [] {
        return true;
    };
    GeneralCaptureParameters parameters = t.parameters();
    parameters.frame = frameA;
    EXPECT_FALSE(t.app().applyGeneralCaptureParameters(parameters, false, true, false));
    for (CanvasView* canvas : t.documents())
        EXPECT_FALSE(canvas->model().scene().imageFrame);
    EXPECT_FALSE(t.stored("defaultImageFrame.v1"));
    EXPECT_EQ(t.changeNotices, 0);
    EXPECT_EQ(t.toasts(), QStringList{QStringLiteral("Confirm the text you are composing first.")});
}

TEST(GeneralCaptureParameters, ACommitRefusedInTheSecondDocumentRollsTheFirstBack) {
    OpenTasks t;
    CanvasView& first = t.first->canvas();
    CanvasView& second = t.second->canvas();
    // The second history can take exactly one more action, and takes it while the first commits.
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(second.model().commit([&] {
            Scene scene = second.model().scene();
            // The values run from 2 for i = 0 to 100 for i = 98. Each differs from the one before
            // it, so these commits do not collapse into one unchanged scene.
            scene.nextNumber = i + 2;
            return scene;
        }()))
            << i;
    const Scene firstBefore = first.model().scene();
    const auto firstHistoryBefore = historyOf(first).persistence().merged().actions().size();
    const QSet<QUuid> selectionBefore = first.model().selected();
    // The original callback is kept and called at the end of the replacement, so the canvas still
    // gets its notice of the change.
    auto redraw = first.model().changed;
    bool interfered = false;
    first.model().changed = [&] {
        // The flag lets the interference happen once. A repeated call would commit into a history
        // that is now full and fail the EXPECT_TRUE below.
        if (!interfered) {
            interfered = true;
            Scene scene = second.model().scene();
            // At this point the number is 100 and becomes 1100. The second history had room when
            // it was checked, but this commit takes the last place, so the refusal comes in the
            // middle of the round of commits.
            scene.nextNumber += 1000;
            EXPECT_TRUE(second.model().commit(scene));
        }
        if (redraw)
            redraw();
    };

    GeneralCaptureParameters parameters = t.parameters();
    parameters.frame = frameA;
    EXPECT_FALSE(t.app().applyGeneralCaptureParameters(parameters, false, true, false));
    EXPECT_TRUE(interfered);
    EXPECT_EQ(first.model().scene(), firstBefore);
    // Equal scenes are not enough: the rollback must take the action out of the first history, not
    // add an opposite one. With the count unchanged and nothing to undo, the user sees no trace of
    // the attempt.
    EXPECT_EQ(historyOf(first).persistence().merged().actions().size(), firstHistoryBefore);
    EXPECT_FALSE(first.model().history().canUndo());
    EXPECT_EQ(first.model().selected(), selectionBefore);
    EXPECT_FALSE(second.model().scene().imageFrame);
    EXPECT_FALSE(t.result->canvas().model().scene().imageFrame) << "never reached";
    EXPECT_FALSE(t.stored("defaultImageFrame.v1"));
    EXPECT_EQ(t.changeNotices, 0);
    EXPECT_TRUE(t.toasts().contains(QStringLiteral("Action could not be completed. Try again.")));
}

TEST(GeneralCaptureParameters, AFullHistoryIsReportedBeforeAnyCanvasChangesEvenAfterAnUndo) {
    OpenTasks t;
    CanvasView& first = t.first->canvas();
    CanvasView& second = t.second->canvas();
    // The undone action is out of view but still kept: the next action would carry it along.
    for (int i = 0; actionCount(second) < ActionHistoryJournal::maximumActions; ++i)
        ASSERT_TRUE(second.model().commit([&] {
            Scene scene = second.model().scene();
            scene.nextNumber = i + 2;
            return scene;
        }()))
            << i;
    second.model().undo();
    const Scene firstBefore = first.model().scene();
    // Cleared so that the single alert counted below can only come from the call under test.
    t.shell.alerts.clear();

    GeneralCaptureParameters parameters = t.parameters();
    parameters.frame = frameA;
    EXPECT_FALSE(t.app().applyGeneralCaptureParameters(parameters, false, true, false));
    // A full history is found in the check before the commits and is reported in an alert. A
    // commit that fails midway, as in the test above, is reported in a toast.
    EXPECT_EQ(t.shell.alerts.size(), 1u) << t.problems();
    EXPECT_TRUE(t.toasts().isEmpty()) << t.problems();
    EXPECT_EQ(first.model().scene(), firstBefore);
    EXPECT_FALSE(first.model().history().canUndo());
    EXPECT_FALSE(second.model().scene().imageFrame);
    EXPECT_FALSE(t.stored("defaultImageFrame.v1"));
    EXPECT_EQ(t.changeNotices, 0);
}

TEST(GeneralCaptureParameters, ACheckpointPutsEachCanvasBackToItsOwnValues) {
    OpenTasks t;
    CanvasView& first = t.first->canvas();
    CanvasView& second = t.second->canvas();
    ASSERT_TRUE(first.model().commit([&] {
        Scene scene = first.model().scene();
        scene.imageFrame = frameA;
        return scene;
    }()));
    ASSERT_TRUE(second.model().commit([&] {
        Scene scene = second.model().scene();
        scene.outputOptions = jpeg(0.5);
        return scene;
    }()));
    // Taken after the two commits, so it holds a frame for the first document and an output
    // quality of 0.5 for the second, besides the values that a new canvas starts with.
    const GeneralCaptureCheckpoint checkpoint = t.app().generalCaptureCheckpoint();
    ASSERT_EQ(checkpoint.tasks.size(), 4u);
    const auto firstOutput = first.model().scene().outputOptions;
    const auto resultOutput = t.result->canvas().model().scene().outputOptions;
    const auto resultFrame = t.result->canvas().model().scene().imageFrame;
    // Without this difference, a restore that gave every canvas the same output could pass
    // unnoticed.
    ASSERT_NE(firstOutput, jpeg(0.5));

    GeneralCaptureParameters changed = t.parameters();
    changed.frame = frameB;
    changed.output = jpeg(0.9);
    ASSERT_TRUE(t.app().applyGeneralCaptureParameters(changed, true, true, true)) << t.problems();
    for (CanvasView* canvas : t.documents()) {
        EXPECT_EQ(canvas->model().scene().imageFrame, frameB);
        EXPECT_EQ(canvas->model().scene().outputOptions, jpeg(0.9));
    }

    // The parameters put the stored defaults back, while the tasks passed last give each canvas
    // its own values. With the parameters alone, all canvases would end up with the same frame and
    // output.
    ASSERT_TRUE(
        t.app().applyGeneralCaptureParameters(checkpoint.parameters, true, true, true, checkpoint.tasks));
    EXPECT_EQ(first.model().scene().imageFrame, frameA);
    EXPECT_EQ(first.model().scene().outputOptions, firstOutput);
    EXPECT_FALSE(second.model().scene().imageFrame);
    EXPECT_EQ(second.model().scene().outputOptions, jpeg(0.5));
    EXPECT_EQ(t.result->canvas().model().scene().imageFrame, resultFrame);
    EXPECT_EQ(t.result->canvas().model().scene().outputOptions, resultOutput);
    // No default frame was stored when the checkpoint was taken, so going back removes the key
    // that the frameB call wrote.
    EXPECT_FALSE(t.stored("defaultImageFrame.v1"));
}

TEST(GeneralCaptureParameters, BadParametersAreRefusedBeforeAnyCanvasIsLookedAt) {
    OpenTasks t;
    const auto& formats = ImageOutputEncoder::availableFormats();
    // Stays empty on a computer that can encode every format, and the matching case is then left
    // out below.
    std::optional<ImageOutputFormat> unavailable;
    for (const ImageOutputFormat format : allCases<ImageOutputFormat>())
        if (std::find(formats.begin(), formats.end(), format) == formats.end())
            unavailable = format;
    // Each case starts from valid parameters and breaks them in one place, so the refusal can be
    // put down to that one value.
    struct Case {
        const char* name;
        std::function<void(GeneralCaptureParameters&)> spoil;
    };
    std::vector<Case> cases = {
        {"frame of width 0",
         [](GeneralCaptureParameters& p) {
             p.frame = frameA;
             p.frame->width = 0;
         }},
        {"quality 1.2",
         [](GeneralCaptureParameters& p) {
             p.output.quality = 1.2;
         }},
        {"quality not a number",
         [](GeneralCaptureParameters& p) {
             // NaN compares false with every number, so a check that only asks whether the quality
             // is below or above its limits would let it through.
             p.output.quality = std::numeric_limits<double>::quiet_NaN();
         }},
        {"selection without a height",
         [](GeneralCaptureParameters& p) {
             p.selection = {800, 0, std::nullopt};
         }},
        {"selection ratio too small",
         [](GeneralCaptureParameters& p) {
             // A width and height of 0 together mean no fixed size and are accepted, as the last
             // test shows with a ratio of 1.5. Only the ratio is wrong here.
             p.selection = {0, 0, 0.005};
         }},
    };
    if (unavailable)
        cases.push_back({"format this computer cannot encode", [&](GeneralCaptureParameters& p) {
                             p.output.format = *unavailable;
                         }});
    // Even a canvas that would refuse (composition) is not reached: the parameters go first.
    t.second->canvas().markedFieldTextQuery = [] {
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.shell.toasts.shown.clear();
        GeneralCaptureParameters parameters = t.parameters();
        c.spoil(parameters);
        EXPECT_FALSE(t.app().applyGeneralCaptureParameters(parameters, true, true, true));
        // Exactly this one toast proves the order of the checks: had the canvases been asked
        // first, the composing text in the second document would have produced its own message
        // instead.
        EXPECT_EQ(t.toasts(),
                  QStringList{QStringLiteral("Check the output dimensions and image size limit.")});
        EXPECT_FALSE(t.stored("generalCaptureSelection.v1"));
        EXPECT_FALSE(t.stored("defaultImageFrame.v1"));
        EXPECT_FALSE(t.stored("outputFormat"));
    }
    EXPECT_EQ(t.changeNotices, 0);

    // Output options that pass those checks but cannot make an image (a custom size of 0) are reported in
    // an alert, and change nothing either.
    t.second->canvas().markedFieldTextQuery = nullptr;
    GeneralCaptureParameters custom = t.parameters();
    custom.output.scale = ImageOutputScale::custom;
    custom.output.customWidth = 0;
    const auto before = t.first->canvas().model().scene().outputOptions;
    EXPECT_FALSE(t.app().applyGeneralCaptureParameters(custom, false, false, true));
    // The alerts were not cleared in this test, so a count of 1 also shows that none of the cases
    // above raised one.
    EXPECT_EQ(t.shell.alerts.size(), 1u);
    EXPECT_EQ(t.first->canvas().model().scene().outputOptions, before);
    EXPECT_FALSE(t.stored("outputFormat"));
}

TEST(GeneralCaptureParameters, WithNoCanvasTheParametersAreOnlyStoredAndAnnounced) {
    test::ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    ASSERT_TRUE(shell.app().generalCaptureCanvases().isEmpty());
    GeneralCaptureParameters parameters{CaptureSelectionDefaults{0, 0, 1.5}, frameB, jpeg()};
    EXPECT_TRUE(shell.app().applyGeneralCaptureParameters(parameters, true, true, false));
    EXPECT_EQ(ProductPreferences::defaultImageFrame(*shell.defaults), frameB);
    EXPECT_EQ(CaptureSelectionDefaults::current(*shell.defaults), parameters.selection);
    EXPECT_FALSE(shell.defaults->object(QStringLiteral("outputFormat"))) << "output not flagged";
    // A flagged frame without a value means "no default frame" and deletes the key. An unflagged
    // one would leave the stored frameB alone.
    parameters.frame.reset();
    EXPECT_TRUE(shell.app().applyGeneralCaptureParameters(parameters, false, true, false));
    EXPECT_FALSE(shell.defaults->object(QStringLiteral("defaultImageFrame.v1")));
}

} // namespace
} // namespace zavo

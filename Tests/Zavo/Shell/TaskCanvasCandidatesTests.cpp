/*
 * Checks how the application tells which canvases belong to live tasks and which of them is the
 * current one. The Tasks fixture starts an application on one display and opens a task of each
 * kind in it, and most tests then end, pause or replace those tasks and ask again. The questions
 * go to the task registry, the menus and the histories, which must agree as the state changes. The
 * fixture lends its own canvases to the application's sessions, so its destructor has to withdraw
 * them before its members go.
 */
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppLongCapture.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskInspectors.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// A canvas of a session built elsewhere (the long screenshot's output, a desktop display), in a window.
struct LooseCanvas {
    explicit LooseCanvas(NotificationCenter& center, DefaultsStore& defaults)
        : model(std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(Scene()), center),
                defaults, center),
          canvas(new CanvasView(model, Size{100, 60}, std::nullopt, center)) {
        // The window owns the canvas from here on and deletes it, so the raw pointer below needs
        // no cleanup.
        canvas->setParent(&window);
    }
    // Declared before the window on purpose. Members are destroyed in reverse order, so the window
    // deletes the canvas while the model it refers to still exists.
    SceneModel model;
    QWidget window;
    CanvasView* canvas;
};

using Desktop = test::OneDisplayDesktop;

// Presents a canvas that somebody else owns as a finished long screenshot. It keeps only a
// reference, so it has to be taken out of the sessions before that canvas is destroyed.
struct LongCapture : LongCaptureControl {
    explicit LongCapture(CanvasView& canvas) : canvas(canvas) {}
    CanvasView& canvas;
    // Its result is shown; a running one would refuse the region capture.
    bool active() const override { return false; }
    QList<QWidget*> presentationWindows() const override { return {canvas.window()}; }
    CanvasView* outputCanvas() const override { return &canvas; }
    void cancel() override {}
};

// Every kind of task at once: an image document, a live region overlay, a result panel, the long
// screenshot's output and a running desktop session, over one display.
struct Tasks {
    Tasks() {
        // The display and the backend are set before the launch, so both the launch and the region
        // capture further down find this one display.
        backend->screens = {display};
        shell.services.captureBackend = backend;
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        NotificationCenter& center = app().notifications();
        longOutput = std::make_unique<LooseCanvas>(center, *shell.defaults);
        desktopDisplay = std::make_unique<LooseCanvas>(center, *shell.defaults);
        stray = std::make_unique<LooseCanvas>(center, *shell.defaults);
        // The sessions are replaced only after the launch, and the canvases they refer to are
        // built before them.
        app().sessions().longCapture = std::make_unique<LongCapture>(*longOutput->canvas);
        auto session = std::make_unique<Desktop>(*desktopDisplay->canvas);
        // The plain pointer is taken before the move, which empties the unique_ptr. Tests pause
        // the session through it, and it is valid until the destructor replaces the session.
        desktop = session.get();
        app().sessions().desktop = std::move(session);

        QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = app().openings().openImageDocument(image, QStringLiteral("/tmp/tasks.png"));
        app().results().presentResult(CaptureResult{image, Scene(), Size{120, 90}, image, std::nullopt});
        result = qobject_cast<CaptureResultPanel*>(app().results().resultPanel())->content();
        app().capture(CaptureKind::region, 1u);
        // The overlay does not have to be there when capture returns, so the event loop runs for
        // up to two seconds. The outcome of the wait is not checked here: after a timeout the
        // overlay is null, and the tests that need it stop at their first assertion.
        test::spinUntil([this] { return app().captureFlow().selectionPanel() != nullptr; }, 2000);
        overlay = app().captureFlow().selectionPanel();
        // No step of the setup may raise a toast. The text of one that appears is reported as the
        // failure, which tells more than a missing task would; the constructor itself still runs
        // to its end.
        for (const auto& shown : shell.toasts.shown)
            ADD_FAILURE() << shown.text.toStdString();
    }
    ~Tasks() {
        // This body runs while all members still exist. It ends the tasks and swaps out the
        // borrowed sessions first, because the loose canvases are destroyed before the shell,
        // whose sessions would otherwise still refer to them.
        QApplication::setActiveWindow(nullptr);
        app().cancelCapture();
        if (app().results().resultPanel())
            app().results().dismissResult(app().results().resultPanel());
        // The loop walks its own copy of the list, so a document that leaves the registry while
        // being deleted cannot disturb the iteration.
        for (ImageDocument* open : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete open;
        // Assigning the idle session destroys the test's one, so the desktop pointer must not be
        // used after this.
        app().sessions().desktop = AppSessions::idle().desktop;
        AppController& a = app();
        a.sessions().longCapture = std::make_unique<AppLongCapture>(AppLongCapture::Peers{
            a, a.sessions(), a.defaults(), a.localizer(), a.notifications(), a.captureService(),
            Peer(a.presentation()), Peer(a.workspace()), Peer(a.captureSession()), Peer(a.histories()),
            Peer(a.captureSaves()), Peer(a.drafts()), Peer(a.openings())});
    }
    AppController& app() { return shell.app(); }
    bool current(const CanvasView& canvas) const {
        // Goes through the controller pointer because app() is not const.
        return shell.controller->histories().isTaskCanvasCurrent(canvas);
    }

    // First member, so it is destroyed last: the loose canvases below were built with its defaults
    // and its application's notification center.
    test::ShellFixture shell;
    // Kept unchanged as the reference. Tests alter the backend's copy and later assign this one
    // again to bring the display back.
    CaptureDisplayState display{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)};
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    std::unique_ptr<LooseCanvas> longOutput;
    std::unique_ptr<LooseCanvas> desktopDisplay;
    std::unique_ptr<LooseCanvas> stray;
    Desktop* desktop = nullptr;
    ImageDocument* document = nullptr;
    // Guarded pointers: they turn null when the application deletes the view or the overlay,
    // neither of which the fixture owns.
    QPointer<CaptureResultEditingView> result;
    QPointer<RegionCaptureOverlay> overlay;
};

// The application's own subsystems list their live canvases in one order, which every question about
// tasks reads: documents, the region overlay, the result panel, the long screenshot, the desktop.
TEST(TaskCanvasCandidates, TheRegistryListsEveryLiveTaskInOrderWithTheWindowThatOwnsIt) {
    Tasks t;
    ASSERT_TRUE(t.document && t.result && t.overlay);
    using Kind = TaskRegistry::Kind;
    const struct {
        Kind kind;
        CanvasView* canvas;
        QWidget* window;
    } expected[] = {
        {Kind::document, &t.document->canvas(), t.document->window()},
        {Kind::regionOverlay, &t.overlay->canvas(), nullptr},
        {Kind::resultPanel, &t.result->canvas(), nullptr},
        // The long screenshot's result is owned by its controls window.
        {Kind::longScreenshot, t.longOutput->canvas, &t.longOutput->window},
        {Kind::desktop, t.desktopDisplay->canvas, nullptr},
    };
    const QList<TaskRegistry::Task> tasks = t.app().tasks().tasks();
    // Has to stop the test on a mismatch, since the loop uses the same index for the expected
    // table and a sixth task would read past its end.
    ASSERT_EQ(tasks.size(), 5);
    for (int i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].kind, expected[i].kind) << i;
        EXPECT_EQ(tasks[i].canvas, expected[i].canvas) << i;
        EXPECT_EQ(t.app().tasks().window(*expected[i].canvas), expected[i].window) << i;
    }
    // The kinds are asked for with the desktop first, yet the document comes first in the answer:
    // the argument filters and does not set the order.
    EXPECT_EQ(t.app().tasks().canvases({Kind::desktop, Kind::document}),
              (QList<CanvasView*>{&t.document->canvas(), t.desktopDisplay->canvas}));
    EXPECT_FALSE(t.app().tasks().any([](const CanvasView& canvas) { return canvas.textSession(); }));
    EXPECT_TRUE(t.app().tasks().any([&](const CanvasView& canvas) { return &canvas == t.longOutput->canvas; },
                                    {Kind::longScreenshot}));

    // A task that ends leaves the list at once.
    t.app().cancelCapture();
    t.app().results().dismissResult(t.app().results().resultPanel());
    EXPECT_EQ(t.app().tasks().canvases(),
              (QList<CanvasView*>{&t.document->canvas(), t.longOutput->canvas, t.desktopDisplay->canvas}));
}

// A subsystem that registers later still lists its canvases in its kind's place, after the sources
// of its kind registered before it.
TEST(TaskCanvasCandidates, SourcesTakeTheirKindsPlaceWhateverTheRegistrationOrder) {
    test::ShellFixture shell;
    NotificationCenter& center = shell.app().notifications();
    LooseCanvas first(center, *shell.defaults), second(center, *shell.defaults),
        third(center, *shell.defaults);
    using Kind = TaskRegistry::Kind;
    TaskRegistry registry;
    const auto only = [](CanvasView* canvas) {
        return [canvas] {
            return QList<CanvasView*>{canvas};
        };
    };
    // The desktop source is added first and must still come last. The two document sources keep
    // the order in which they were added, which gives first, second, third.
    registry.add({Kind::desktop, only(third.canvas), {}});
    registry.add({Kind::document, only(first.canvas), [&](const CanvasView& canvas) {
                      return &canvas == first.canvas ? &first.window : nullptr;
                  }});
    registry.add({Kind::document, only(second.canvas), {}});
    EXPECT_EQ(registry.canvases(), (QList<CanvasView*>{first.canvas, second.canvas, third.canvas}));
    EXPECT_EQ(registry.window(*first.canvas), &first.window);
    // This source was added with an empty window function, so the registry has to answer null
    // instead of calling it.
    EXPECT_EQ(registry.window(*third.canvas), nullptr);
}

TEST(TaskCanvasCandidates, TheCurrentCanvasFollowsTheKeyWindowThenTheLiveTasksInOrder) {
    Tasks t;
    ASSERT_TRUE(t.document && t.result && t.overlay);
    CanvasView* documentCanvas = &t.document->canvas();
    CanvasView* resultCanvas = &t.result->canvas();
    CanvasView* overlayCanvas = &t.overlay->canvas();
    t.document->window()->show();
    QWidget resultAuxiliary;
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(&resultAuxiliary, t.app().results().resultPanel(),
                                                      resultCanvas, true));
    QWidget documentAuxiliary;
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(&documentAuxiliary, t.document->window(),
                                                      documentCanvas, true));

    // Each row changes the state from the row before it.
    const struct {
        // The pointers in the rows are read while the table is built, with every task still live.
        // Only the change functions run later, row by row.
        const char* name;
        std::function<void()> change;
        QWidget* key;
        const QObject* expected;
    } rows[] = {
        {"the document's window is key", [] {}, t.document->window(), documentCanvas},
        {"the result panel is key, though the overlay is live", [] {}, t.app().results().resultPanel(),
         resultCanvas},
        {"the long screenshot's window is key", [] {}, &t.longOutput->window, t.longOutput->canvas},
        {"an auxiliary window of the result is key", [] {}, &resultAuxiliary, resultCanvas},
        {"an auxiliary window of the document is key", [] {}, &documentAuxiliary, documentCanvas},
        {"no key window: the live overlay", [] {}, nullptr, overlayCanvas},
        {"the overlay's display changed: the desktop",
         [&] { t.backend->screens[0].frame = Rect(0, 0, 640, 480); }, nullptr, t.desktopDisplay->canvas},
        {"the display is back", [&] { t.backend->screens = {t.display}; }, nullptr, overlayCanvas},
        {"the capture ended", [&] { t.app().cancelCapture(); }, nullptr, t.desktopDisplay->canvas},
        {"the desktop paused", [&] { t.desktop->isPaused = true; }, nullptr, nullptr},
        {"an auxiliary window of a dismissed result is key",
         [&] { t.app().results().dismissResult(t.app().results().resultPanel()); }, &resultAuxiliary,
         nullptr},
    };
    for (const auto& row : rows) {
        row.change();
        // Set after the change, so whatever the change did to the active window does not decide
        // the answer. With no key window only the overlay and then the desktop are chosen: once
        // the desktop is paused the answer is null, although the document, the result and the long
        // screenshot are still open.
        QApplication::setActiveWindow(row.key);
        EXPECT_EQ(t.app().menus().currentCanvas(), row.expected) << row.name;
    }
}

TEST(TaskCanvasCandidates, EachTaskCanvasCountsOnlyWhileItsTaskIsLive) {
    Tasks t;
    ASSERT_TRUE(t.document && t.result && t.overlay);
    CanvasView& resultCanvas = t.result->canvas();
    CanvasView& overlayCanvas = t.overlay->canvas();
    const std::vector<std::pair<const char*, const CanvasView*>> live = {
        {"document", &t.document->canvas()},
        {"result", &resultCanvas},
        {"overlay", &overlayCanvas},
        {"long screenshot", t.longOutput->canvas},
        {"desktop display", t.desktopDisplay->canvas},
    };
    for (const auto& [name, canvas] : live)
        EXPECT_TRUE(t.current(*canvas)) << name;
    // Built just like the long screenshot's canvas, but no session names it, so being alive in a
    // window is not enough to count.
    EXPECT_FALSE(t.current(*t.stray->canvas));
    // The result panel is the window its history question lowers, and the one its layers stay above.
    EXPECT_EQ(t.app().taskCommandHooks().capturePanel(resultCanvas), t.app().results().resultPanel());
    auto* layersButton = t.result->findChild<ActionButton*>(QStringLiteral("capture-result-layers"));
    ASSERT_TRUE(layersButton);
    layersButton->click();
    // Guarded, so that the check after the replacement can tell a destroyed window from a hidden
    // one.
    const QPointer<QWidget> layers = layersWindow(&resultCanvas);
    ASSERT_TRUE(layers);
    ASSERT_TRUE(EditingAuxiliaryPresentation::binding(layers));
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(layers)->owner(), t.app().results().resultPanel());

    // The frame stays the same and only the scale goes from 1 to 2, which is already enough for
    // the overlay to stop counting.
    t.backend->screens[0].scale = 2;
    EXPECT_FALSE(t.current(overlayCanvas)) << "display changed";
    t.backend->screens = {t.display};
    EXPECT_TRUE(t.current(overlayCanvas));
    t.app().cancelCapture();
    EXPECT_FALSE(t.current(overlayCanvas)) << "capture ended";
    // A canvas that is no task's any more gets no layers window.
    t.app().inspectors().showLayers(overlayCanvas);
    EXPECT_FALSE(layersWindow(&overlayCanvas));
    t.desktop->isPaused = true;
    EXPECT_FALSE(t.current(*t.desktopDisplay->canvas)) << "desktop paused";
    // A newer result takes over; the older canvas no longer counts.
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    t.app().results().presentResult(CaptureResult{image, Scene(), Size{60, 40}, image, std::nullopt});
    EXPECT_FALSE(t.current(resultCanvas)) << "replaced";
    // Its layers window closed with it, not only hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(layers);
    auto* newer = qobject_cast<CaptureResultPanel*>(t.app().results().resultPanel())->content();
    ASSERT_TRUE(newer);
    EXPECT_TRUE(t.current(newer->canvas()));
    t.app().results().dismissResult(t.app().results().resultPanel());
    EXPECT_FALSE(t.current(newer->canvas())) << "dismissed";
}

TEST(TaskCanvasCandidates, CommittingPendingInputIncludesTheResultPanel) {
    Tasks t;
    ASSERT_TRUE(t.result);
    CanvasView& canvas = t.result->canvas();
    // Puts the mark into the scene first and then opens that same mark for editing. A failed
    // assertion in here leaves only the lambda, not the test.
    const auto openText = [&canvas] {
        Mark mark(Tool::text, {{40, 30}}, QStringLiteral("Typed"), canvas.model().style(), 1);
        Scene next = canvas.model().scene();
        next.updateMarks([&](MarkList& marks) { marks.append(mark); });
        ASSERT_TRUE(canvas.model().commit(next));
        canvas.beginText(mark);
        ASSERT_TRUE(canvas.textSession());
    };

    // A composition in the panel's text refuses and leaves the text as it is.
    openText();
    // Carries preedit text and no commit string, as an input method does in the middle of a word.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&canvas, &composing);
    EXPECT_FALSE(t.app().finishWorkflowInputs());
    EXPECT_TRUE(canvas.textSession());
    // An event with neither preedit nor commit text ends the composition without adding anything
    // to the mark.
    QInputMethodEvent ended;
    QCoreApplication::sendEvent(&canvas, &ended);

    // Otherwise the text is committed with the other task canvases.
    EXPECT_TRUE(t.app().finishWorkflowInputs());
    EXPECT_FALSE(canvas.textSession());
    EXPECT_FALSE(canvas.textMark());
}

} // namespace
} // namespace zavo

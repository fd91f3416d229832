/*
 * Checks how the application's auxiliary windows find the task window they belong to, stand above
 * it, and hide, return or close with it. The fixture opens real documents, and the tests then
 * present windows either directly through the auxiliaries or through the menus, history and
 * inspectors. The outcome is read back from the presentation bound to each window: its owner, its
 * presented state and its input registration, along with the window level. Hooks on the
 * auxiliaries stand for a capture panel or desktop toolbar, and have to be set before the call
 * that consults them.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Desktop/WindowLevel.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "MemoryDefaults.h"
#include "Shell/TaskInspectors.h"
#include "ShellTestSupport.h"
#include "Workspace/TaskCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {
namespace {

using platform::WindowLevel;

// A canvas that belongs to no document, as a capture panel or an overlay holds one.
struct LooseCanvas {
    // Declaration order matters: the model and canvas are built from the defaults and center above
    // them, and destruction runs in reverse. The history is created raw so that it can be named
    // here, but the model's unique_ptr owns it, so nothing else may delete it.
    MemoryDefaults defaults;
    NotificationCenter center;
    CanvasSceneHistory* owned = new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene()), center);
    SceneModel model{std::unique_ptr<SceneHistory>(owned), defaults, center};
    CanvasView canvas{model, Size{120, 80}, std::nullopt, center};
};

struct TaskAuxiliaryFixture : ::testing::Test {
    // This body runs before the shell member is destroyed, so the documents go while the
    // application still exists. The loop walks its own copy of the list, which stays valid
    // whatever deleting a document does to the registry.
    ~TaskAuxiliaryFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    // An open document whose window is on screen, as a task window is when its windows are presented.
    ImageDocument& openShown() {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument& document =
            *shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/task.png"));
        document.window()->show();
        return document;
    }
    // Several passes, because handling one event may post another that a single pass would leave
    // waiting.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The windows presented above `owner`.
    static QList<QWidget*> presentedAbove(const QWidget* owner) {
        // A window that was dismissed can keep its binding, so having the right owner is not
        // enough; presented() leaves those out.
        QList<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* presentation = EditingAuxiliaryPresentation::binding(window);
                presentation && presentation->owner() == owner && presentation->presented())
                windows.append(window);
        return windows;
    }

    ShellFixture shell;
};

TEST_F(TaskAuxiliaryFixture, TheTaskWindowIsTheDocumentsThenTheCapturePanelsThenTheCanvassOwn) {
    ImageDocument& document = openShown();
    QWidget panel;
    QWidget host;
    LooseCanvas panelCanvas;
    LooseCanvas hostedCanvas;
    LooseCanvas bareCanvas;
    // Parenting makes host the canvas's window. The canvas is a member of a local declared after
    // host, so it is destroyed first and detaches itself; in the other order host would try to
    // delete a child it did not allocate.
    hostedCanvas.canvas.setParent(&host);
    shell.app().auxiliaries().capturePanelWindow = [&](const CanvasView& canvas) {
        return &canvas == &panelCanvas.canvas ? &panel : nullptr;
    };
    struct Case {
        const char* name;
        const CanvasView* canvas;
        QWidget* expected;
    };
    // The last row differs from plain Qt, where a widget without a parent is its own window: such
    // a canvas must give null rather than itself.
    const Case cases[] = {
        {"document", &document.canvas(), document.window()},
        {"capture panel", &panelCanvas.canvas, &panel},
        {"canvas's own window", &hostedCanvas.canvas, &host},
        {"no window at all", &bareCanvas.canvas, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell.app().auxiliaries().taskSourceWindow(*c.canvas), c.expected) << c.name;
}

TEST_F(TaskAuxiliaryFixture, PresentsAboveTheTaskWindowWithItsCompanionsAndInputRegistration) {
    ImageDocument& document = openShown();
    QWidget toolbar;
    toolbar.show();
    WindowLevel::set(&toolbar, 101);
    bool companions = false;
    // The flag is read when the hook is called, so one hook serves both cases below.
    shell.app().auxiliaries().desktopCompanions = [&](const CanvasView& canvas) {
        return companions && &canvas == &document.canvas() ? QList<QWidget*>{&toolbar} : QList<QWidget*>{};
    };
    struct Case {
        bool companions;
        bool registerInput;
        int level;
    };
    // Without companions the window is expected at level 3. With the toolbar at 101 it must be at
    // 102, one above it. Input registration is varied too, and must follow the argument.
    for (const Case& c : {Case{false, true, 3}, Case{true, false, 102}}) {
        companions = c.companions;
        QWidget window;
        ASSERT_TRUE(shell.app().auxiliaries().presentTaskAuxiliary(&window, &document.canvas(), nullptr,
                                                                   c.registerInput));
        auto* presentation = EditingAuxiliaryPresentation::binding(&window);
        ASSERT_TRUE(presentation);
        EXPECT_EQ(presentation->owner(), document.window());
        EXPECT_EQ(WindowLevel::of(&window), c.level);
        EXPECT_EQ(EditingAuxiliaryPresentation::inputWindows(&document.canvas()).contains(&window),
                  c.registerInput);
        // The window is a local of this iteration, so it is closed and its events are handled
        // before it is destroyed and the next case begins.
        window.close();
        settle();
    }
    // A source window given by the caller is the owner, whatever task the canvas belongs to.
    QWidget source;
    source.show();
    QWidget window;
    ASSERT_TRUE(shell.app().auxiliaries().presentTaskAuxiliary(&window, &document.canvas(), &source, false));
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(&window)->owner(), &source);
}

TEST_F(TaskAuxiliaryFixture, WithoutATaskWindowTheWindowIsJustShownOnceNoModalRuns) {
    LooseCanvas bare;
    // Two ways to have no task window: no canvas at all, and a canvas that sits in no window.
    for (CanvasView* canvas : {static_cast<CanvasView*>(nullptr), &bare.canvas}) {
        QWidget window;
        bool result = false;
        ProductNativeModalPresentation::withModal(nullptr, [&] {
            // True here means the request was accepted, not that the window is up: showing it is
            // put off until the modal has ended and events have run.
            result = shell.app().auxiliaries().presentTaskAuxiliary(&window, canvas, nullptr, true);
            EXPECT_FALSE(window.isVisible());
            return 0;
        });
        EXPECT_TRUE(result);
        settle();
        EXPECT_TRUE(window.isVisible());
        // With no owner there is nothing to bind to, so the request to register input has no
        // effect either.
        EXPECT_EQ(EditingAuxiliaryPresentation::binding(&window), nullptr);
        EXPECT_TRUE(EditingAuxiliaryPresentation::inputWindows(&bare.canvas).isEmpty());
    }
}

TEST_F(TaskAuxiliaryFixture, AHiddenTaskWindowRefusesAndDismissingKeepsTheAssociation) {
    ImageDocument& document = openShown();
    QWidget window;
    // Refusal must leave no trace: no binding is made, and the same window can be presented once
    // the task window is visible again.
    document.window()->hide();
    EXPECT_FALSE(shell.app().auxiliaries().presentTaskAuxiliary(&window, &document.canvas(), nullptr, true));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(&window), nullptr);

    document.window()->show();
    ASSERT_TRUE(shell.app().auxiliaries().presentTaskAuxiliary(&window, &document.canvas(), nullptr, true));
    shell.app().auxiliaries().dismissTaskAuxiliary(&window, false);
    EXPECT_FALSE(window.isVisible());
    auto* presentation = EditingAuxiliaryPresentation::binding(&window);
    ASSERT_TRUE(presentation);
    EXPECT_FALSE(presentation->presented());
    // The input registration stays until the window closes.
    EXPECT_TRUE(presentation->inputRegistered());
}

TEST_F(TaskAuxiliaryFixture, TheHistoryAndLayersWindowsComeThroughTheTaskEntry) {
    ImageDocument& document = openShown();
    // Only the task entry asks for companions: a window presented through it floats above the toolbar.
    QWidget toolbar;
    toolbar.show();
    WindowLevel::set(&toolbar, 101);
    shell.app().auxiliaries().desktopCompanions = [&](const CanvasView&) {
        return QList<QWidget*>{&toolbar};
    };
    shell.app().histories().showEditingHistory(document.canvas());
    shell.app().inspectors().showLayers(document.canvas());
    // Both windows are taken from one snapshot, so closing them below does not disturb the loop.
    // Level 102 is the toolbar's 101 plus one, which shows that the companions hook was consulted
    // for each.
    const QList<QWidget*> windows = presentedAbove(document.window());
    ASSERT_EQ(windows.size(), 2);
    for (QWidget* window : windows) {
        EXPECT_EQ(WindowLevel::of(window), 102) << window->objectName().toStdString();
        EXPECT_TRUE(EditingAuxiliaryPresentation::inputWindows(&document.canvas()).contains(window));
    }
    for (QWidget* window : windows)
        window->close();
    settle();
}

// A new layers window waits for an open composition to end; one already open is brought forward all the same.
TEST_F(TaskAuxiliaryFixture, AnOpenCompositionKeepsANewLayersWindowClosed) {
    ImageDocument& document = openShown();
    bool composing = true;
    // The document outlives this test's body, while the replacement query refers to the local
    // flag. The earlier query is therefore kept and put back before the flag goes out of scope.
    const std::function<bool()> fields = document.canvas().markedFieldTextQuery;
    document.canvas().markedFieldTextQuery = [&] {
        return composing;
    };
    shell.app().inspectors().showLayers(document.canvas());
    EXPECT_EQ(layersWindow(&document.canvas()), nullptr);
    composing = false;
    shell.app().inspectors().showLayers(document.canvas());
    QWidget* window = layersWindow(&document.canvas());
    ASSERT_NE(window, nullptr);
    // Composing again with the window open: the same pointer must come back, so the wait applies
    // to creating a window and not to finding one.
    composing = true;
    shell.app().inspectors().showLayers(document.canvas());
    EXPECT_EQ(layersWindow(&document.canvas()), window);
    document.canvas().markedFieldTextQuery = fields;
    window->close();
    settle();
}

// The capture panel showing a task goes to the normal level while the clear-all question is up and gets
// its level back after, whatever the answer.
TEST_F(TaskAuxiliaryFixture, ClearAllLowersTheCapturePanelWhileItAsks) {
    ImageDocument& document = openShown();
    QWidget panel;
    panel.show();
    WindowLevel::set(&panel, 101);
    shell.app().auxiliaries().capturePanelWindow = [&](const CanvasView& canvas) -> QWidget* {
        return &canvas == &document.canvas() ? &panel : nullptr;
    };
    // This is a local copy, so replacing the question here does not change the application's own
    // hooks.
    TaskCommandHooks hooks = shell.app().taskCommandHooks();
    // Starts at a value that cannot pass for the normal level, so the check below also fails if
    // the question is not asked.
    int levelWhileAsking = -1;
    // The level has to be sampled inside the callback, since it is put back by the time the
    // command returns. Answering no makes the command return false and tests the restore on the
    // refused path.
    hooks.confirm = [&](const QString&, const QString&, const QString&) {
        levelWhileAsking = WindowLevel::of(&panel);
        return false;
    };
    EXPECT_FALSE(clearTaskToInitial(document.canvas(), hooks));
    EXPECT_EQ(levelWhileAsking, WindowLevel::normal);
    EXPECT_EQ(WindowLevel::of(&panel), 101);
    // The hook refers to the local panel, and the shell lives longer than this body.
    shell.app().auxiliaries().capturePanelWindow = nullptr;
}

// A window shown above a document hides as the desktop session takes the keyboard, and comes back above
// its document when the toolbar's End finishes the session, or, ended while a capture runs, when the
// capture ends; one closed meanwhile stays closed.
TEST_F(TaskAuxiliaryFixture, WindowsHiddenByTheDesktopSessionComeBackWhenItEnds) {
    // The backend must be in the services before the first call to app(), which builds the
    // controller from them. The frame is stored under the display's number, 1, and matches its 400
    // by 300 size.
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {
        CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    QImage frame(400, 300, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    backend->displayImages.insert(1, frame);
    shell.services.captureBackend = backend;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    struct Case {
        const char* item;
        bool closedDuringSession;
        bool endedDuringCapture;
    };
    // All the cases share one application, so each must finish with its session ended and its
    // window closed. Documents stay open until the fixture goes, but the lookup by owner keeps
    // earlier ones out of the counts.
    for (const Case& c : {Case{"Stitch images", false, false}, Case{"General settings", false, false},
                          Case{"Stitch images", true, false}, Case{"Stitch images", false, true},
                          Case{"General settings", false, true}}) {
        SCOPED_TRACE(std::string(c.item) + (c.closedDuringSession ? ", closed" : "") +
                     (c.endedDuringCapture ? ", during a capture" : ""));
        ImageDocument& document = openShown();
        // Finds the menu item by its exact text. A failed assertion in here leaves just the
        // lambda, so the checks after each call are what stop the test.
        const auto choose = [&](const QString& title) {
            auto* more = document.window()->findChild<ActionButton*>(QStringLiteral("task-more"));
            ASSERT_TRUE(more && more->commandMenu());
            for (QAction* action : more->commandMenu()->actions())
                if (action->text() == title)
                    return action->trigger();
            FAIL() << title.toStdString();
        };
        choose(QString::fromUtf8(c.item));
        settle();
        const QList<QWidget*> above = presentedAbove(document.window());
        ASSERT_EQ(above.size(), 1);
        // Closing may delete the window, and the guarded pointer then turns null instead of
        // dangling.
        const QPointer<QWidget> window = above.first();
        ASSERT_TRUE(window->isVisible());

        choose(QStringLiteral("Desktop"));
        auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
        ASSERT_TRUE(desktop.active());
        // The wait ends on either outcome, and the assertion then tells them apart: the window
        // must be hidden but still exist, or it could not come back.
        spinUntil([&] { return !window || !window->isVisible(); }, 1000);
        ASSERT_TRUE(window && !window->isVisible()) << "the session's overlay takes the keyboard";
        if (c.closedDuringSession) {
            window->close();
            settle();
        }

        CaptureFlow& flow = shell.app().captureFlow();
        if (c.endedDuringCapture) {
            // The selection panel has to be up before End is clicked; otherwise the session would
            // end with no capture in the way and the window could return at once.
            flow.capture(CaptureKind::region, 1);
            spinUntil([&] { return flow.selectionPanel() != nullptr; }, 2000);
            ASSERT_NE(flow.selectionPanel(), nullptr);
        }

        auto* end = desktop.toolbarPanel()->findChild<ActionButton*>(QStringLiteral("desktop-toolbar-end"));
        ASSERT_NE(end, nullptr);
        end->click();
        // Checked before any events are handled: the click itself must end the session, while the
        // windows may need the following turns to return.
        ASSERT_FALSE(desktop.active());
        settle();
        if (c.endedDuringCapture) {
            EXPECT_FALSE(window && window->isVisible()) << "it stays down rather than stand over the overlay";
            flow.cancelCapture();
            settle();
        }
        // A window closed during the session may be hidden or already deleted. Both read as false
        // here, and a null pointer is not in the list below, so either outcome passes for that
        // case.
        EXPECT_EQ(window && window->isVisible(), !c.closedDuringSession);
        EXPECT_EQ(presentedAbove(document.window()).contains(window.data()), !c.closedDuringSession);
        if (window)
            window->close();
        settle();
    }
}

} // namespace
} // namespace zavo::test

#include "../Desktop/DesktopTestSupport.h"
#include "AsyncTestSupport.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopToolbar.h"
#include "Desktop/WindowLevel.h"
#include "Document/HideOnDeactivate.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/CaptureResults.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/ClipboardTaskHosting.h"
#include "ShellTestSupport.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {
namespace {

void drag(QWidget* overlay, QPoint from, QPoint to) {
    for (const auto& [type, at] :
         {std::pair{QEvent::MouseButtonPress, from}, std::pair{QEvent::MouseMove, to},
          std::pair{QEvent::MouseButtonRelease, to}}) {
        QWidget* target = overlay->childAt(at) ? overlay->childAt(at) : overlay;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(target->mapFrom(overlay, at)), overlay->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, held, {});
        QCoreApplication::sendEvent(target, &event);
    }
}

// One display under the test's hand, with a capture backend that shows the same display.
struct DesktopShell : ShellFixture {
    DesktopShell() {
        services.desktopPlatform = [] {
            auto fake = std::make_unique<FakeDesktopPlatform>();
            fake->screens = {display(1, Rect(0, 0, 400, 300))};
            fake->main = 1;
            return fake;
        };
        backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        services.captureBackend = backend;
    }
    DesktopController& desktop() { return *dynamic_cast<DesktopController*>(app().sessions().desktop.get()); }
    // Chooses an entry of the desktop toolbar's More menu, as the user does.
    void chooseFromToolbar(const QString& title) {
        auto* toolbar = dynamic_cast<ToolPanel*>(desktop().toolbar());
        ASSERT_TRUE(toolbar);
        std::unique_ptr<QMenu> menu(toolbar->makeMoreMenu());
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == title)
                entry = action;
        ASSERT_TRUE(entry) << title.toStdString();
        entry->trigger();
        QCoreApplication::processEvents();
    }
    RegionCaptureOverlay* startRegion() {
        app().capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
        spinUntil([&] { return app().captureFlow().selectionPanel() != nullptr; });
        return app().captureFlow().selectionPanel();
    }
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
};

// Settings and Home chosen on the desktop toolbar come in front of whatever the session and a capture
// inside it show, so that the page is seen and takes the keys; above them the page leaves the screen
// when the user turns to another program. A hidden or paused session covers nothing and leaves the page
// an ordinary window; a modal dialog keeps the page from changing at all.
TEST(WorkspaceOverDesktop, TheToolbarsPagesStandAboveWhatTheSessionShows) {
    DesktopShell f;
    ASSERT_TRUE(f.app().applicationDidFinishLaunching());
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    desktop.setMode(true);
    QDialog dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.setWindowModality(Qt::ApplicationModal);
    QPointer<RegionCaptureOverlay> overlay;

    const struct {
        const char* name;
        const char* entry;
        std::function<void()> enter;
        std::function<void()> leave;
        bool presented;
        int level;
    } cases[] = {
        {"annotating", "Settings…", [] {}, [] {}, true, platform::WindowLevel::aboveCapturePanel},
        {"annotating, home", "Home", [] {}, [] {}, true, platform::WindowLevel::aboveCapturePanel},
        {"operating", "Settings…", [&] { desktop.setMode(false); }, [&] { desktop.setMode(true); }, true,
         platform::WindowLevel::aboveCapturePanel},
        {"annotations hidden", "Settings…", [&] { desktop.toggleVisibility(); },
         [&] { desktop.toggleVisibility(); }, true, platform::WindowLevel::normal},
        {"paused", "Home", [&] { desktop.pause(); }, [&] { desktop.resume(); }, true,
         platform::WindowLevel::normal},
        {"a modal dialog up", "Settings…", [&] { dialog.show(); }, [&] { dialog.hide(); }, false, 0},
        {"a region capture inside the session", "Settings…",
         [&] {
             overlay = f.startRegion();
             ASSERT_TRUE(overlay && overlay->isVisible());
         },
         [&] { f.app().cancelCapture(); }, true, platform::WindowLevel::aboveCapturePanel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter();
        const QUuid epoch = f.app().workspace().homePresentationEpoch();
        f.chooseFromToolbar(QString::fromUtf8(c.entry));
        WorkspaceWindow* home = f.app().home();
        EXPECT_EQ(f.app().workspace().homePresentationEpoch() != epoch, c.presented);
        if (c.presented) {
            ASSERT_TRUE(home);
            EXPECT_EQ(f.app().workspace().workspaceSection(), QString::fromUtf8(c.entry) == "Home"
                                                                  ? ProductNavigationSection::start
                                                                  : ProductNavigationSection::settings);
            EXPECT_EQ(platform::WindowLevel::of(home), c.level);
            EXPECT_EQ(HideOnDeactivate::of(home), c.level == platform::WindowLevel::aboveCapturePanel);
        }
        c.leave();
    }
    EXPECT_FALSE(f.app().captureFlow().selectionPanel()) << "the capture ended";
    // The session was left as it was: running, shown and annotating.
    EXPECT_TRUE(desktop.active());
    EXPECT_FALSE(desktop.suspended());
    EXPECT_FALSE(desktop.paused());
    EXPECT_TRUE(desktop.visible());
    EXPECT_TRUE(desktop.annotating());

    // Once the session has ended, the page shown above it is an ordinary window again.
    f.chooseFromToolbar(QStringLiteral("Settings…"));
    ASSERT_EQ(platform::WindowLevel::of(f.app().home()), platform::WindowLevel::aboveCapturePanel);
    desktop.endSession(true);
    EXPECT_TRUE(spinUntil([&] {
        return platform::WindowLevel::of(f.app().home()) == platform::WindowLevel::normal &&
               !HideOnDeactivate::of(f.app().home());
    }));
}

// The capture result panel counts as a capture panel: a page shown while it is up floats above it.
TEST(WorkspaceOverDesktop, APageShownOverTheResultPanelFloatsAboveIt) {
    ShellFixture f;
    AppController& app = f.app();
    QImage base(120, 80, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    app.results().presentResult(CaptureResult{base, Scene(), Size{120, 80}, base, std::nullopt});
    QWidget* panel = app.results().resultPanel();
    ASSERT_TRUE(panel);
    panel->setAttribute(Qt::WA_DontShowOnScreen);
    panel->show();
    app.showHome();
    ASSERT_TRUE(app.home());
    EXPECT_EQ(platform::WindowLevel::of(app.home()), platform::WindowLevel::aboveCapturePanel);
    EXPECT_TRUE(HideOnDeactivate::of(app.home()));
    app.results().dismissResult(panel);
    EXPECT_TRUE(
        spinUntil([&] { return platform::WindowLevel::of(app.home()) == platform::WindowLevel::normal; }));
}

// Returning from the clipboard history to a region capture: nothing while a dialog waits for its
// answer; a capture the user set aside comes back by resuming it; a running one comes back in front of
// the workspace window, which leaves the screen, at the capture panels' level.
TEST(ReturningToATask, TheRegionCaptureComesBackAsItsStateAsks) {
    DesktopShell f;
    f.keepsClipboardHistory = true;
    AppController& app = f.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QPointer<RegionCaptureOverlay> overlay = f.startRegion();
    ASSERT_TRUE(overlay);
    drag(overlay, {20, 20}, {120, 90});
    ASSERT_TRUE(overlay->validRegion());
    auto& history = dynamic_cast<ClipboardHistorySession&>(*app.sessions().clipboardHistory);
    history.showImport(overlay->canvas());
    ASSERT_TRUE(history.importWindow());
    const std::function<void()> returnToTask = history.importWindow()->onReturnToTask();
    ASSERT_TRUE(returnToTask);
    app.showHome();
    WorkspaceWindow* home = app.home();
    ASSERT_TRUE(home);
    home->setAttribute(Qt::WA_DontShowOnScreen);

    // Set aside for another program, the capture comes back through its own resume.
    ASSERT_TRUE(app.captureFlow().pauseForExternalApplication(*overlay));
    ASSERT_TRUE(spinUntil([&] { return !app.workspace().capturePause().holdsBack(); }, 5000));
    // The application's own hosting, as the clipboard window's return reaches it.
    ClipboardTaskHosting* hosting = app.findChild<ClipboardTaskHosting*>();
    ASSERT_TRUE(hosting);
    QDialog dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    hosting->returnToTask(overlay->canvas());
    EXPECT_TRUE(overlay->isPaused()) << "a modal dialog holds the return back";
    dialog.hide();
    hosting->returnToTask(overlay->canvas());
    EXPECT_FALSE(overlay->isPaused());
    EXPECT_TRUE(overlay->isVisible());
    spinUntil([&] { return !app.workspace().capturePause().holdsBack(); }, 5000);

    // Running: the workspace window goes, the overlay comes back at its level with the keys.
    home->show();
    // Lowered meanwhile, as for a window the task opened above it.
    platform::WindowLevel::set(overlay->window(), platform::WindowLevel::normal);
    returnToTask();
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(platform::WindowLevel::of(overlay->window()), platform::WindowLevel::capturePanel);
    EXPECT_TRUE(overlay->isVisible());
    app.cancelCapture();
    history.stop();
}

} // namespace
} // namespace zavo::test

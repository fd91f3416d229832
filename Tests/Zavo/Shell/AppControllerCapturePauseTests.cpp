#include "Advertisement/GeneralAdvertisementController.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/WindowLevel.h"
#include "Document/HideOnDeactivate.h"
#include "Kit/ActionButton.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/CommandPanelView.h"
#include "Output/SavedImageHandoff.h"
#include "Region/RegionCaptureOverlay.h"
#include "Region/RegionCommandBar.h"
#include "Shell/AppAdvertisements.h"
#include "Shell/SavedImageNotices.h"
#include "ShellTestSupport.h"
#include "Workspace/CapturePause.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace zavo {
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

struct CountingReminder : ReadingReminderControl {
    void resetCurrentEvent() override {}
    void closeSettingsWindow() override {}
    void interruptForCapture() override { ++interruptions; }
    int interruptions = 0;
};

// A region task the user put aside for another program comes back when the program is activated
// again, asked to reopen, or told to continue the screenshot; never while the program is still hiding.
TEST(Activation, APausedRegionComesBackByActivationReopenAndContinue) {
    test::ShellFixture fixture;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    fixture.services.captureBackend = backend;
    AppController& app = fixture.app();
    CaptureFlow& flow = app.captureFlow();
    CapturePause& pause = app.workspace().capturePause();
    auto reminder = std::make_unique<CountingReminder>();
    const CountingReminder* reminderSeen = reminder.get();
    app.sessions().readingReminder = std::move(reminder);

    app.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
    ASSERT_TRUE(test::spinUntil([&] { return flow.selectionPanel() != nullptr; }));
    QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
    // The capture's start reached the workspace and the reading reminder: the startup popup and the
    // reading prompt step aside.
    EXPECT_TRUE(
        static_cast<AppAdvertisements&>(*app.sessions().advertisements).controller().startupSuppressed);
    EXPECT_EQ(reminderSeen->interruptions, 1);
    drag(overlay, {20, 20}, {120, 90});
    ASSERT_TRUE(overlay->validRegion());

    const struct {
        const char* name;
        std::function<void()> bringBack;
    } roads[] = {
        {"activation",
         [&] {
             app.activation().applicationDidBecomeActive();
         }},
        {"reopen",
         [&] {
             EXPECT_FALSE(app.activation().applicationShouldHandleReopen());
         }},
        {"continue current screenshot",
         [&] {
             app.workspace().showCurrentCapture();
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const int interruptions = reminderSeen->interruptions;
        ASSERT_TRUE(flow.pauseForExternalApplication(*overlay));
        EXPECT_FALSE(overlay->isVisible());
        // The program's own hide closes a reading prompt like a capture start.
        EXPECT_EQ(reminderSeen->interruptions, interruptions + 1);
        ASSERT_TRUE(pause.pending());
        // Activation during the program's own hide brings nothing back.
        app.activation().applicationDidBecomeActive();
        EXPECT_TRUE(overlay->isPaused());
        // The hide completes (or is taken as done when the window system does not confirm it).
        ASSERT_TRUE(test::spinUntil([&] { return !pause.holdsBack(); }, 5000));
        EXPECT_TRUE(overlay->isPaused());
        EXPECT_FALSE(overlay->isVisible());

        road.bringBack();
        EXPECT_FALSE(overlay->isPaused());
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(flow.selectionPanel(), overlay);
        test::spinUntil([&] { return !pause.holdsBack(); }, 5000);
    }

    // A display that changed while the task was put aside ends it when it comes back.
    ASSERT_TRUE(flow.pauseForExternalApplication(*overlay));
    ASSERT_TRUE(test::spinUntil([&] { return !pause.holdsBack(); }, 5000));
    const int interruptions = reminderSeen->interruptions;
    backend->screens[0].scale = 2;
    app.workspace().showCurrentCapture();
    EXPECT_FALSE(flow.captureID());
    EXPECT_FALSE(flow.selectionPanel());
    ASSERT_FALSE(fixture.toasts.shown.empty());
    EXPECT_EQ(fixture.toasts.shown.back().text, "Display changed. Select the region again.");
    // Ending a capture interrupts nothing.
    EXPECT_EQ(reminderSeen->interruptions, interruptions);
}

// Opening a saved region in another program puts the task aside; a hand-off rolled back brings it back.
TEST(Activation, ASavedRegionHandedToAnotherProgramPausesItsTaskUntilRolledBack) {
    test::ShellFixture fixture;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    fixture.services.captureBackend = backend;
    AppController& app = fixture.app();
    CaptureFlow& flow = app.captureFlow();
    app.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
    ASSERT_TRUE(test::spinUntil([&] { return flow.selectionPanel() != nullptr; }));
    QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
    QWidget* content = taskWindowContent(overlay);

    // Still drawing its region: the task cannot step aside, so the hand-off is refused.
    EXPECT_FALSE(app.savedImages().handoffSavedImageToExternalApp(overlay, content, std::nullopt));
    drag(overlay, {20, 20}, {120, 90});
    ASSERT_TRUE(app.savedImages().handoffSavedImageToExternalApp(overlay, content, std::nullopt));
    EXPECT_TRUE(overlay->isPaused());
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_TRUE(test::spinUntil([&] { return !app.workspace().capturePause().holdsBack(); }, 5000));

    EXPECT_TRUE(app.savedImages().rollbackSavedImageExternalAppHandoff(overlay, content, std::nullopt));
    EXPECT_FALSE(overlay->isPaused());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(flow.selectionPanel(), overlay);
    flow.cancelCapture();
}

// A desktop session that shows (or does not run at all) and steps aside for a paused region task.
struct ShowingDesktop : DesktopControl {
    explicit ShowingDesktop(bool running) : running(running) {}
    bool running;
    bool away = false;
    QUuid epoch = QUuid::createUuid();
    const QUuid insertions = QUuid::createUuid();
    bool active() const override { return running; }
    bool suspended() const override { return away; }
    bool visible() const override { return running && !away; }
    bool suspend() override {
        away = true;
        epoch = QUuid::createUuid();
        return true;
    }
    QUuid suspensionEpoch() const override { return epoch; }
    QUuid asyncInsertionEpoch() const override { return insertions; }
    void resumeTemporarySuspension(const QUuid& at, const QUuid& session) override {
        if (at == epoch && session == insertions)
            away = false;
    }
    // A session that shows has its overlay on screen: a window kept above it stays so while it is there.
    QList<QWidget*> overlayPanels() const override {
        if (visible() && !overlay)
            overlay = std::make_unique<QWidget>();
        if (overlay)
            overlay->setVisible(visible());
        return overlay ? QList<QWidget*>{overlay.get()} : QList<QWidget*>{};
    }
    mutable std::unique_ptr<QWidget> overlay;
};

// Cancelling a paused region task while the user looks at the workspace window leaves that window on
// show: above the desktop session's overlays, and leaving with the program, while that session shows.
TEST(Activation, CancellingAPausedRegionKeepsTheWorkspaceWindowItWasLeftFor) {
    const struct {
        const char* name;
        bool desktopShows;
        int level;
        bool hidesOnDeactivate;
    } cases[] = {
        {"over a showing desktop session", true, platform::WindowLevel::aboveCapturePanel, true},
        {"without a desktop session", false, platform::WindowLevel::normal, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellFixture fixture;
        auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
        backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        fixture.services.captureBackend = backend;
        AppController& app = fixture.app();
        auto desktop = std::make_unique<ShowingDesktop>(c.desktopShows);
        const ShowingDesktop* session = desktop.get();
        app.sessions().desktop = std::move(desktop);
        CaptureFlow& flow = app.captureFlow();
        app.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
        ASSERT_TRUE(test::spinUntil([&] { return flow.selectionPanel() != nullptr; }));
        QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
        drag(overlay, {20, 20}, {120, 90});
        ASSERT_TRUE(flow.pauseForExternalApplication(*overlay));
        EXPECT_EQ(session->suspended(), c.desktopShows) << "a showing session steps aside for the pause";
        ASSERT_TRUE(test::spinUntil([&] { return !app.workspace().capturePause().holdsBack(); }, 5000));

        // The user turns to the workspace window while the task is put aside.
        app.showHome();
        WorkspaceWindow* home = app.home();
        ASSERT_TRUE(home);
        home->show();
        flow.cancelCapture();
        EXPECT_FALSE(flow.captureID());
        EXPECT_FALSE(session->suspended());
        EXPECT_TRUE(home->isVisible());
        EXPECT_EQ(platform::WindowLevel::of(home), c.level);
        EXPECT_EQ(HideOnDeactivate::of(home), c.hidesOnDeactivate);
        HideOnDeactivate::set(home, false);
    }
}

// Asked back while the program is still hiding itself, a region task comes back when the hide is over;
// not when the program is quitting by then.
TEST(Activation, ARegionAskedBackDuringTheHideStaysAwayWhileTheProgramQuits) {
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "running");
        test::ShellFixture fixture;
        auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
        backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        fixture.services.captureBackend = backend;
        AppController& app = fixture.app();
        CaptureFlow& flow = app.captureFlow();
        CapturePause& pause = app.workspace().capturePause();
        app.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
        ASSERT_TRUE(test::spinUntil([&] { return flow.selectionPanel() != nullptr; }));
        QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
        drag(overlay, {20, 20}, {120, 90});
        ASSERT_TRUE(flow.pauseForExternalApplication(*overlay));
        ASSERT_TRUE(pause.pending());

        app.workspace().showCurrentCapture();
        ASSERT_TRUE(pause.pending() && pause.pending()->presentation);
        app.quit().setQuitting(quitting);
        ASSERT_TRUE(test::spinUntil([&] { return !pause.holdsBack(); }, 5000));
        EXPECT_EQ(overlay->isVisible(), !quitting);
        app.quit().setQuitting(false);
        flow.cancelCapture();
    }
}

ActionMenuItem* statusEntry(StatusItem& status, const QString& title) {
    for (QAction* action : status.builtMenu()->actions())
        if (action->text() == title)
            return qobject_cast<ActionMenuItem*>(action);
    return nullptr;
}

// "Copy and keep task" hides the program, and something still leads back to the task: the status
// menu's "Continue current screenshot" where a tray shows it; else the workspace window, left on the
// screenshots page, whose button of that name brings the task back.
TEST(Activation, AKeptRegionLeavesAWayBackOnScreenWithOrWithoutATray) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        test::ShellFixture fixture;
        fixture.services.showsWindows = true;
        auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
        backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        fixture.services.captureBackend = backend;
        AppController& app = fixture.app();
        StatusItem& status = app.workspace().statusItem();
        status.trayAvailable = [tray] {
            return tray;
        };
        status.setupStatus();
        CaptureFlow& flow = app.captureFlow();
        CapturePause& pause = app.workspace().capturePause();
        app.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
        ASSERT_TRUE(test::spinUntil([&] { return flow.selectionPanel() != nullptr; }));
        QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
        drag(overlay, {20, 20}, {120, 90});
        ASSERT_TRUE(overlay->commandBar().commands());
        auto* keep =
            overlay->commandBar().commands()->findChild<ActionButton*>(QStringLiteral("region-copy-keep"));
        ASSERT_TRUE(keep);
        keep->performClick();
        ASSERT_TRUE(test::spinUntil([&] { return overlay->isPaused(); }, 5000));
        ASSERT_TRUE(test::spinUntil([&] { return !pause.holdsBack(); }, 5000));
        EXPECT_FALSE(overlay->isVisible());

        WorkspaceWindow* home = app.home();
        if (tray) {
            EXPECT_FALSE(home && home->isVisible()) << "the tray's menu is the way back";
            ActionMenuItem* resume = statusEntry(status, QStringLiteral("Continue current screenshot"));
            ASSERT_TRUE(resume);
            EXPECT_TRUE(resume->isEnabled());
            resume->fire();
        } else {
            ASSERT_TRUE(home);
            EXPECT_TRUE(home->isVisible());
            EXPECT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::screenshots);
            auto* resume = home->findChild<ActionButton*>(QStringLiteral("capture-hub-continue"));
            ASSERT_TRUE(resume);
            EXPECT_TRUE(resume->commandEnabled());
            EXPECT_EQ(home->focusWidget(), resume);
            resume->performClick();
            EXPECT_FALSE(home->isVisible()) << "the task comes back in place of the page";
        }
        EXPECT_FALSE(overlay->isPaused());
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(flow.selectionPanel(), overlay);
        test::spinUntil([&] { return !pause.holdsBack(); }, 5000);
        flow.cancelCapture();
    }
}

// While a region task is kept, every way of asking for a new capture is refused and says why; the kept
// task stays as it was.
TEST(Activation, ACaptureAskedForWhileARegionIsKeptIsRefusedWithItsReason) {
    test::ShellFixture fixture;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    fixture.services.captureBackend = backend;
    AppController& app = fixture.app();
    CaptureFlow& flow = app.captureFlow();
    app.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
    ASSERT_TRUE(test::spinUntil([&] { return flow.selectionPanel() != nullptr; }));
    QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
    drag(overlay, {20, 20}, {120, 90});
    ASSERT_TRUE(flow.pauseForExternalApplication(*overlay));
    ASSERT_TRUE(test::spinUntil([&] { return !app.workspace().capturePause().holdsBack(); }, 5000));
    const std::optional<QUuid> kept = flow.captureID();
    ASSERT_TRUE(kept);

    const struct {
        const char* name;
        std::function<void()> ask;
    } requests[] = {
        {"region shortcut",
         [&] {
             app.launch().handleGlobalAction(GlobalAction::region);
         }},
        {"full-screen shortcut",
         [&] {
             app.launch().handleGlobalAction(GlobalAction::fullScreen);
         }},
        {"status menu",
         [&] {
             ActionMenuItem* item =
                 statusEntry(app.workspace().statusItem(), QStringLiteral("Capture region"));
             ASSERT_TRUE(item);
             item->fire();
         }},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        const std::size_t before = fixture.toasts.shown.size();
        request.ask();
        ASSERT_EQ(fixture.toasts.shown.size(), before + 1);
        EXPECT_EQ(fixture.toasts.shown.back().text, "Screenshot in progress. Finish or cancel it first.");
        EXPECT_EQ(fixture.toasts.shown.back().kind, TransientToastContent::Kind::information);
        EXPECT_EQ(flow.captureID(), kept);
        EXPECT_EQ(flow.selectionPanel(), overlay);
        EXPECT_TRUE(overlay->isPaused());
    }
    flow.cancelCapture();
}

} // namespace
} // namespace zavo

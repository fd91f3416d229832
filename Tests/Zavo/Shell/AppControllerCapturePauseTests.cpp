#include "Capture/CaptureFlow.h"
#include "FakeScreenCaptureBackend.h"
#include "Output/SavedImageHandoff.h"
#include "Region/RegionCaptureOverlay.h"
#include "ShellTestSupport.h"
#include "Workspace/CapturePause.h"
#include "Workspace/GeneralAdvertisement.h"
#include "Workspace/WorkspaceController.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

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
    EXPECT_TRUE(app.workspace().advertisements().startupSuppressed);
    EXPECT_EQ(reminderSeen->interruptions, 1);
    drag(overlay, {20, 20}, {120, 90});
    ASSERT_TRUE(overlay->validRegion());

    const struct {
        const char* name;
        std::function<void()> bringBack;
    } roads[] = {
        {"activation",
         [&] {
             app.applicationDidBecomeActive();
         }},
        {"reopen",
         [&] {
             EXPECT_FALSE(app.applicationShouldHandleReopen());
         }},
        {"continue current screenshot",
         [&] {
             app.workspace().showCurrentCapture();
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(flow.pauseForExternalApplication(*overlay));
        EXPECT_FALSE(overlay->isVisible());
        ASSERT_TRUE(pause.pending());
        // Activation during the program's own hide brings nothing back.
        app.applicationDidBecomeActive();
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
    backend->screens[0].scale = 2;
    app.workspace().showCurrentCapture();
    EXPECT_FALSE(flow.captureID());
    EXPECT_FALSE(flow.selectionPanel());
    ASSERT_FALSE(fixture.toasts.shown.empty());
    EXPECT_EQ(fixture.toasts.shown.back().text, "Display changed. Select the region again.");
    // Ending a capture interrupts nothing.
    EXPECT_EQ(reminderSeen->interruptions, 1);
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
    EXPECT_FALSE(app.handoffSavedImageToExternalApp(overlay, content, std::nullopt));
    drag(overlay, {20, 20}, {120, 90});
    ASSERT_TRUE(app.handoffSavedImageToExternalApp(overlay, content, std::nullopt));
    EXPECT_TRUE(overlay->isPaused());
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_TRUE(test::spinUntil([&] { return !app.workspace().capturePause().holdsBack(); }, 5000));

    EXPECT_TRUE(app.rollbackSavedImageExternalAppHandoff(overlay, content, std::nullopt));
    EXPECT_FALSE(overlay->isPaused());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(flow.selectionPanel(), overlay);
    flow.cancelCapture();
}

} // namespace
} // namespace zavo

#include "Advertisement/GeneralAdvertisementController.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Shell/AppAdvertisements.h"
#include "Shell/AppLongCapture.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceController.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

// "Scrolling capture…" starts the long screenshot, which then holds off the other captures until it ends;
// its finished canvas counts as a task canvas and opens its editing history above the controls window.
// The workspace's screenshot in progress includes it.
TEST(AppLongCapture, MenuCommandRunsTheSessionThatTheOtherCapturesWaitFor) {
    test::ShellFixture fixture;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    fixture.services.captureBackend = backend;
    AppController& app = fixture.app();
    auto* longCapture = dynamic_cast<AppLongCapture*>(app.sessions().longCapture.get());
    ASSERT_NE(longCapture, nullptr);
    LongCaptureController& controller = longCapture->controller();

    app.menus().runCommand("capture-scrolling");
    ASSERT_TRUE(test::spinUntil([&] { return controller.selectionPanel() != nullptr; }));
    EXPECT_TRUE(app.sessions().longCapture->active());
    EXPECT_TRUE(
        static_cast<AppAdvertisements&>(*app.sessions().advertisements).controller().startupSuppressed);
    app.capture(CaptureKind::region);
    EXPECT_FALSE(app.captureFlow().captureID());
    ASSERT_FALSE(fixture.toasts.shown.empty());
    EXPECT_EQ(fixture.toasts.shown.back().text, "Finish or cancel the scrolling capture first.");

    controller.selectionPanel()->findChild<CanvasView*>()->onSelection(Rect(10, 10, 100, 80));
    ASSERT_TRUE(
        test::spinUntil([&] { return controller.finishButton() && controller.finishButton()->isEnabled(); }));
    EXPECT_EQ(app.sessions().longCapture->presentationWindows(), QList<QWidget*>{controller.window()});
    controller.complete();
    ASSERT_TRUE(test::spinUntil([&] { return controller.outputCanvas() != nullptr; }));
    EXPECT_TRUE(app.histories().isTaskCanvasCurrent(*controller.outputCanvas()));
    const int windows = QApplication::topLevelWidgets().size();
    controller.showEditingHistory();
    EXPECT_GT(QApplication::topLevelWidgets().size(), windows);

    app.menus().runCommand("capture-scrolling"); // one session at a time
    // The workspace counts it as the screenshot in progress: it brings its window back and cancels it.
    WorkspaceActions& workspace = app.workspace().actions();
    EXPECT_TRUE(app.workspace().hasCurrentCapture());
    EXPECT_TRUE(WorkspaceActions::ask(workspace.longScreenshotVisible));
    controller.window()->hide();
    app.workspace().showCurrentCapture();
    EXPECT_TRUE(controller.window()->isVisible());
    WorkspaceActions::run(workspace.cancelLongScreenshot);
    EXPECT_FALSE(app.sessions().longCapture->active());
    EXPECT_TRUE(app.sessions().longCapture->presentationWindows().isEmpty());
    EXPECT_FALSE(app.workspace().hasCurrentCapture());
    EXPECT_FALSE(WorkspaceActions::ask(workspace.longScreenshotVisible));
}

} // namespace
} // namespace zavo

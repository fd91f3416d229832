#include "AsyncTestSupport.h"
#include "Kit/OperationProgress.h"
#include "ShellTestSupport.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"

#include <QDialog>
#include <QMenu>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The tray icon has no command of its own: a plain click opens its menu, as the context click does.
TEST(TrayIcon, AClickOpensTheMenu) {
    ShellFixture f;
    StatusItem& item = f.app().workspace().statusItem();
    item.trayAvailable = [] {
        return true;
    };
    item.setupStatus();
    ASSERT_TRUE(item.icon());
    ASSERT_TRUE(item.menu());
    EXPECT_FALSE(item.menu()->isVisible());
    emit item.icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(item.menu()->isVisible());
    item.menu()->hide();
}

// A progress panel floats above every window: it waits while any modal dialog of the program is up,
// not only the native ones, and shows once the dialog has gone.
TEST(OperationProgressPanel, WaitsForAModalDialogToEnd) {
    ShellFixture f;
    QDialog dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    const std::shared_ptr<OperationProgress> operation =
        f.app().operations().beginOperation(QStringLiteral("Saving project…"), QString());
    f.app().operations().showOperations();
    EXPECT_FALSE(operation->panel() && operation->panel()->isVisible());
    dialog.hide();
    EXPECT_TRUE(spinUntil([&] { return operation->panel() && operation->panel()->isVisible(); }));
    operation->finish();
}

} // namespace
} // namespace zavo::test

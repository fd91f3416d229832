#include "../Shell/ShellTestSupport.h"
#include "Kit/ActionButton.h"
#include "Workspace/CapturePause.h"
#include "Workspace/HomeCards.h"
#include "Workspace/HomeView.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QMenu>

namespace zavo::test {
namespace {

// The status menu and the workspace pages as the application object connects them.
class WorkspaceCommandsTest : public ::testing::Test {
protected:
    WorkspaceCommandsTest() {
        shell.services.openDialog = [this] {
            ++openDialogs;
            return QStringList();
        };
    }
    QAction* statusEntry(const QString& title) {
        StatusItem& item = shell.app().workspace().statusItem();
        item.trayAvailable = [] {
            return false;
        };
        item.setupStatus();
        for (QAction* action : item.builtMenu()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }

    ShellFixture shell;
    int openDialogs = 0;
};

// Commands of subsystems this build does not have say so; the others reach their command.
TEST_F(WorkspaceCommandsTest, StatusMenuCommandsRunOrSayTheyAreNotAvailableYet) {
    const std::vector<std::pair<QString, QString>> unavailable{
        {"Repeat last window", "Select a window first"},
    };
    for (const auto& [title, message] : unavailable) {
        SCOPED_TRACE(title.toStdString());
        shell.toasts.shown.clear();
        QAction* entry = statusEntry(title);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isEnabled());
        entry->trigger();
        EXPECT_EQ(toastTexts(), QStringList{message});
    }

    shell.toasts.shown.clear();
    auto* history =
        dynamic_cast<ShellFixture::IdleClipboardHistory*>(shell.app().sessions().clipboardHistory.get());
    ASSERT_NE(history, nullptr);
    statusEntry(QStringLiteral("Clipboard history…"))->trigger();
    EXPECT_EQ(history->windowsShown, 1) << "the status menu opens the clipboard window";

    statusEntry(QStringLiteral("Open image or project…"))->trigger();
    EXPECT_EQ(openDialogs, 1);
    QAction* resume = statusEntry(QStringLiteral("Continue current screenshot"));
    EXPECT_FALSE(resume->isEnabled());
    resume->trigger();
    statusEntry(QStringLiteral("Cancel capture"))->trigger();
    EXPECT_TRUE(toastTexts().isEmpty());
    statusEntry(QStringLiteral("Settings…"))->trigger();
    EXPECT_EQ(shell.app().workspace().workspaceSection(), ProductNavigationSection::settings);
}

TEST_F(WorkspaceCommandsTest, HomeAndHubCommandsReachTheProgram) {
    AppController& app = shell.app();
    app.showHome();
    WorkspaceWindow* home = app.home();
    ASSERT_NE(home, nullptr);
    // The image card's own "Open…" button opens the dialog.
    auto* imageCard = home->findChild<HomeCardView*>(QStringLiteral("home-card-image"));
    ASSERT_NE(imageCard, nullptr);
    QList<ActionButton*> imageCommands = imageCard->findChildren<ActionButton*>();
    ASSERT_FALSE(imageCommands.isEmpty());
    imageCommands.first()->performClick();
    EXPECT_EQ(openDialogs, 1);

    app.workspace().showCaptureHub();
    auto* longCard = app.home()->findChild<HomeCardView*>(QStringLiteral("capture-hub-long"));
    ASSERT_NE(longCard, nullptr);
    // The long screenshot card starts one instead of saying it is missing.
    EXPECT_TRUE(longCard->press());
    EXPECT_TRUE(toastTexts().isEmpty());
    // Nothing is captured or counting down, so the hub offers no way back to a screenshot.
    EXPECT_FALSE(
        app.home()->findChild<ActionButton*>(QStringLiteral("capture-hub-continue"))->commandEnabled());
}

// "Hide Zavo" goes through the capture pause: a window waiting to come back after the pause stays hidden.
TEST_F(WorkspaceCommandsTest, HideCommandClearsWhatAPauseWouldBringBack) {
    AppController& app = shell.app();
    CapturePause& pause = app.workspace().capturePause();
    pause.hideAfterKeepingCapture(QUuid::createUuid());
    ASSERT_TRUE(pause.pending().has_value());
    pause.present({CapturePause::PresentationKind::workspace, [] { return true; },
                   [] {
                   }},
                  [] {});
    EXPECT_TRUE(pause.hasPendingPresentation(CapturePause::PresentationKind::workspace));
    app.menus().runCommand(QStringLiteral("hide"));
    EXPECT_TRUE(pause.pending().has_value());
    EXPECT_FALSE(pause.hasPendingPresentation(CapturePause::PresentationKind::workspace));
    pause.visibilityChanged(ProgramVisibility::willHide);
    pause.visibilityChanged(ProgramVisibility::didHide);
    pause.visibilityChanged(ProgramVisibility::didResignActive);
    EXPECT_FALSE(pause.pending().has_value());
    // The test hid nothing of its own; put back whatever the pause took off the screen.
    pause.present({CapturePause::PresentationKind::workspace, {}, {}}, [] {});
}

} // namespace
} // namespace zavo::test

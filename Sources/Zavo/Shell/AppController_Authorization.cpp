#include "Capture/LoginItemMonitor.h"
#include "PlatformInfo.h"
#include "Settings/LoginAtLogin.h"
#include "Shell/AppController.h"
#include "UserDefaults.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(authorizationLog, "zavo.authorization")

namespace zavo {

void AppController::checkLoginItemAuthorization(bool registerDefault) {
    if (!launched_)
        return;
    if (!services_.installedProgram.value_or(platform::runsFromInstalledProgram()))
        return;
    loginItemMonitor_->check(LoginAtLogin::desired(*defaults_), registerDefault,
                             canPresentAuthorizationNotice(),
                             [this](LoginItemAuthorizationMonitor::Status) { showAuthorizationGuide(); });
}

bool AppController::canPresentAuthorizationNotice() const {
    if (!launched_ || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    const WorkspaceWindow* window = home();
    return window && window->isVisible() && !window->isMinimized() && window->isActiveWindow();
}

void AppController::showAuthorizationGuide() {
    // The permissions guide window arrives with the rest of the capture settings; until then the request
    // is recorded so that what asked for it can be followed.
    ++authorizationGuideRequests_;
    qCInfo(authorizationLog) << "the permissions guide was requested";
}

} // namespace zavo

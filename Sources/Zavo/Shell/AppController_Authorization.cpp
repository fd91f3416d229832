#include "Capture/AuthorizationGuide.h"
#include "Capture/LoginItemMonitor.h"
#include "PlatformInfo.h"
#include "Settings/LoginAtLogin.h"
#include "Shell/AppController.h"
#include "UserDefaults.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QGuiApplication>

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
    ++authorizationGuideRequests_;
    if (!authorizationGuide_)
        authorizationGuide_ = std::make_unique<AuthorizationGuide>(*this);
    authorizationGuide_->show();
}

platform::LoginItemStatus AppController::loginItemStatus() const {
    return services_.loginItemStatus ? services_.loginItemStatus()
                                     : platform::AutostartLoginItem::forThisProgram().status();
}

void AppController::setLoginItemEnabled(bool enabled) {
    if (services_.setLoginItem)
        services_.setLoginItem(enabled);
    else
        LoginAtLogin::setEnabled(enabled, platform::AutostartLoginItem::forThisProgram());
}

} // namespace zavo

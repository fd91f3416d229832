#include "Shell/AppAuthorization.h"

#include "Application/PlatformInfo.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/LoginAtLogin.h"
#include "Settings/LoginItemMonitor.h"
#include "Shell/AppController.h"
#include "Shell/AppMenus.h"
#include "Shell/AppQuit.h"
#include "Shell/AuthorizationGuide.h"
#include "Shell/QuitReview.h"
#include "Shell/TaskAuxiliaries.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QGuiApplication>

namespace zavo {

AppAuthorization::AppAuthorization(AppController& app, const AppServices& services)
    : app_(app), services_(services),
      loginItemMonitor_(std::make_unique<LoginItemAuthorizationMonitor>(
          services.loginItemStatus, services.registerLoginItem, &app.notifications())) {}

AppAuthorization::~AppAuthorization() = default;

void AppAuthorization::checkLoginItemAuthorization(bool registerDefault) {
    if (!app_.hasFinishedLaunching())
        return;
    if (!services_.installedProgram.value_or(platform::runsFromInstalledProgram()))
        return;
    loginItemMonitor_->check(LoginAtLogin::desired(app_.defaults()), registerDefault,
                             canPresentAuthorizationNotice(),
                             [this](LoginItemAuthorizationMonitor::Status) { showAuthorizationGuide(); });
}

bool AppAuthorization::canPresentAuthorizationNotice() const {
    // Only while the user idles on the start page of the home window: a notice never interrupts work.
    const WorkspaceWindow* window = app_.home();
    if (!app_.hasFinishedLaunching() || !window)
        return false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    if (!window->isVisible() || window->isMinimized() || !window->isActiveWindow())
        return false;
    if (app_.workspace().workspaceSection() != ProductNavigationSection::start)
        return false;
    if (app_.quit().quitting() || app_.quit().isReviewingTermination() ||
        app_.workspace().isPresentingWorkspace())
        return false;
    if (app_.workspace().capturePause().holdsBack())
        return false;
    if (app_.sessions().desktop->active())
        return false;
    if (app_.captureFlow().captureID())
        return false;
    if (app_.sessions().longCapture->active())
        return false;
    if (!app_.operations().isEmpty())
        return false;
    // A modal window, or a window-modal one standing for a sheet.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowModality() != Qt::NonModal)
            return false;
    // Every canvas the user may be working in must be idle.
    if (app_.tasks().any([](const CanvasView& canvas) {
            return canvas.selectionMode() || canvas.textSession() || canvas.mouseTracking() ||
                   canvas.hasMarkedFieldText() || canvas.hasPendingPropertyField();
        }))
        return false;
    // Last, text being typed in the home window.
    if (const QWidget* focus = window->focusWidget()) {
        const QVariant readOnly = focus->property("readOnly");
        if (focus->testAttribute(Qt::WA_InputMethodEnabled) && !(readOnly.isValid() && readOnly.toBool()))
            return false;
    }
    return true;
}

void AppAuthorization::showAuthorizationGuide() {
    ++authorizationGuideRequests_;
    if (!authorizationGuide_)
        authorizationGuide_ = std::make_unique<AuthorizationGuide>(app_);
    // Shown above the task the user works on, else above the visible home window, else on its own.
    auto* canvas = qobject_cast<CanvasView*>(app_.menus().currentCanvas());
    QWidget* source = canvas ? app_.auxiliaries().taskSourceWindow(*canvas) : nullptr;
    if (!source || !source->isVisible())
        source = app_.home() && app_.home()->isVisible() ? app_.home() : nullptr;
    authorizationGuide_->show(canvas, source);
}

platform::LoginItemStatus AppAuthorization::loginItemStatus() const {
    return services_.loginItemStatus ? services_.loginItemStatus()
                                     : platform::AutostartLoginItem::forThisProgram().status();
}

void AppAuthorization::setLoginItemEnabled(bool enabled) {
    if (services_.setLoginItem)
        services_.setLoginItem(enabled);
    else
        LoginAtLogin::setEnabled(enabled, platform::AutostartLoginItem::forThisProgram());
}

} // namespace zavo

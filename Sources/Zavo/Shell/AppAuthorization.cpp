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
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppMenus.h"
#include "Shell/AppQuit.h"
#include "Shell/AppServices.h"
#include "Shell/AppSessions.h"
#include "Shell/AuthorizationGuide.h"
#include "Shell/QuitReview.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskRegistry.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QGuiApplication>

namespace zavo {

AppAuthorization::AppAuthorization(AppHost& host, AppSessions& sessions, TaskRegistry& tasks,
                                   UserDefaults& defaults, NotificationCenter& center, Peer<AppLaunch> launch,
                                   Peer<AppQuit> quit, Peer<AppMenus> menus,
                                   Peer<WorkspaceController> workspace, Peer<AppCapture> capture,
                                   Peer<TaskAuxiliaries> auxiliaries,
                                   const AuthorizationGuide::Peers& guidePeers, const AppServices& services)
    : host_(host), sessions_(sessions), tasks_(tasks), defaults_(defaults), launch_(launch), quit_(quit),
      menus_(menus), workspace_(workspace), capture_(capture), auxiliaries_(auxiliaries),
      guidePeers_(guidePeers), services_(services),
      loginItemMonitor_(std::make_unique<LoginItemAuthorizationMonitor>(
          services.loginItemStatus, services.registerLoginItem, &center)) {}

AppAuthorization::~AppAuthorization() = default;

void AppAuthorization::checkLoginItemAuthorization(bool registerDefault) {
    if (!launch_->launched())
        return;
    if (!installedProgram())
        return;
    loginItemMonitor_->check(LoginAtLogin::desired(defaults_), registerDefault,
                             canPresentAuthorizationNotice(),
                             [this](LoginItemAuthorizationMonitor::Status) { showAuthorizationGuide(); });
}

bool AppAuthorization::canPresentAuthorizationNotice() const {
    // Only while the user idles on the start page of the home window: a notice never interrupts work.
    const WorkspaceWindow* window = host_.home();
    if (!launch_->launched() || !window)
        return false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    if (!window->isVisible() || window->isMinimized() || !window->isActiveWindow())
        return false;
    if (workspace_->workspaceSection() != ProductNavigationSection::start)
        return false;
    if (quit_->quitting() || quit_->isReviewingTermination() || workspace_->isPresentingWorkspace())
        return false;
    if (workspace_->capturePause().holdsBack())
        return false;
    if (sessions_.desktop->active())
        return false;
    if (capture_->flow().captureID())
        return false;
    if (sessions_.longCapture->active())
        return false;
    if (!host_.operations().isEmpty())
        return false;
    // A modal window, or a window-modal one standing for a sheet.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowModality() != Qt::NonModal)
            return false;
    // Every canvas the user may be working in must be idle.
    if (tasks_.any([](const CanvasView& canvas) {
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
    if (!authorizationGuide_) {
        // The guide is this object's own: it reads and sets the login item through it.
        AuthorizationGuide::Peers peers = guidePeers_;
        peers.loginItemStatus = [this] {
            return loginItemStatus();
        };
        peers.setLoginItemEnabled = [this](bool enabled) {
            setLoginItemEnabled(enabled);
        };
        peers.installedProgram = [this] {
            return installedProgram();
        };
        authorizationGuide_ = std::make_unique<AuthorizationGuide>(peers);
    }
    // Shown above the task the user works on, else above the visible home window, else on its own.
    auto* canvas = qobject_cast<CanvasView*>(menus_->currentCanvas());
    QWidget* source = canvas ? auxiliaries_->taskSourceWindow(*canvas) : nullptr;
    if (!source || !source->isVisible())
        source = host_.home() && host_.home()->isVisible() ? host_.home() : nullptr;
    authorizationGuide_->show(canvas, source);
}

platform::LoginItemStatus AppAuthorization::loginItemStatus() const {
    return services_.loginItemStatus ? services_.loginItemStatus()
                                     : platform::AutostartLoginItem::forThisProgram().status();
}

bool AppAuthorization::installedProgram() const {
    return services_.installedProgram.value_or(platform::runsFromInstalledProgram());
}

void AppAuthorization::setLoginItemEnabled(bool enabled) {
    // An entry for a build folder's copy would start that binary at every login, wherever the folder
    // goes; only an entry it left behind may be taken away.
    if (enabled && !installedProgram())
        return;
    if (services_.setLoginItem)
        services_.setLoginItem(enabled);
    else
        LoginAtLogin::setEnabled(enabled, platform::AutostartLoginItem::forThisProgram());
    // Whichever place wrote the entry, the others show it at once.
    loginItemMonitor_->noteStatus();
}

} // namespace zavo

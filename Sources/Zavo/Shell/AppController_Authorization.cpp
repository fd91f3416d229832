/*
 * Checks the login item's state against the stored preference and shows the authorization guide
 * when the monitor reports back. The check runs after launch and from an installed program, and
 * hands the monitor a flag saying whether the user is idle enough to be shown a notice. Reading
 * and changing the login item go through the service overrides when they are set, else through the
 * platform's autostart entry.
 */
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/LoginItemMonitor.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "PlatformInfo.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/LoginAtLogin.h"
#include "Shell/AppController.h"
#include "Shell/AuthorizationGuide.h"
#include "Shell/QuitReview.h"
#include "UserDefaults.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QGuiApplication>

namespace zavo {

void AppController::checkLoginItemAuthorization(bool registerDefault) {
    if (!launched_)
        return;
    // An answer set in the services wins over the platform's own test, though value_or evaluates
    // both.
    if (!services_.installedProgram.value_or(platform::runsFromInstalledProgram()))
        return;
    loginItemMonitor_->check(LoginAtLogin::desired(*defaults_), registerDefault,
                             canPresentAuthorizationNotice(),
                             [this](LoginItemAuthorizationMonitor::Status) { showAuthorizationGuide(); });
}

// Works as a list of vetoes: the first sign of activity answers false, and true is reached when
// none applies.
bool AppController::canPresentAuthorizationNotice() const {
    // Only while the user idles on the start page of the home window: a notice never interrupts work.
    const WorkspaceWindow* window = home();
    if (!launched_ || !window)
        return false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    if (!window->isVisible() || window->isMinimized() || !window->isActiveWindow())
        return false;
    if (workspace_->workspaceSection() != ProductNavigationSection::start)
        return false;
    if (quitting_ || (quitReview_ && quitReview_->isReviewingTermination()) ||
        workspace_->isPresentingWorkspace())
        return false;
    if (workspace_->capturePause().holdsBack())
        return false;
    if (sessions_->desktop->active())
        return false;
    if (captureFlow_->captureID())
        return false;
    if (sessions_->longCapture->active())
        return false;
    if (operations_ && !operations_->isEmpty())
        return false;
    // A modal window, or a window-modal one standing for a sheet.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    // Catches visible window-modal windows too, which activeModalWidget need not report.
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
        // A focused widget without a readOnly property gives an invalid variant and counts as
        // editable, so it blocks the notice if it takes input methods. One whose readOnly is true
        // does not.
        const QVariant readOnly = focus->property("readOnly");
        if (focus->testAttribute(Qt::WA_InputMethodEnabled) && !(readOnly.isValid() && readOnly.toBool()))
            return false;
    }
    return true;
}

void AppController::showAuthorizationGuide() {
    ++authorizationGuideRequests_;
    // The guide is made at the first request and reused for later ones.
    if (!authorizationGuide_)
        authorizationGuide_ = std::make_unique<AuthorizationGuide>(*this);
    // Shown above the task the user works on, else above the visible home window, else on its own.
    auto* canvas = qobject_cast<CanvasView*>(currentCanvas());
    QWidget* source = canvas ? taskSourceWindow(*canvas) : nullptr;
    // The canvas is still passed on when its window is missing or hidden; just the window to show
    // above changes.
    if (!source || !source->isVisible())
        source = home() && home()->isVisible() ? home() : nullptr;
    authorizationGuide_->show(canvas, source);
}

platform::LoginItemStatus AppController::loginItemStatus() const {
    return services_.loginItemStatus ? services_.loginItemStatus()
                                     : platform::AutostartLoginItem::forThisProgram().status();
}

// Takes the same route as loginItemStatus, so with both overrides set neither reading nor writing
// touches the real autostart entry.
void AppController::setLoginItemEnabled(bool enabled) {
    if (services_.setLoginItem)
        services_.setLoginItem(enabled);
    else
        LoginAtLogin::setEnabled(enabled, platform::AutostartLoginItem::forThisProgram());
}

} // namespace zavo

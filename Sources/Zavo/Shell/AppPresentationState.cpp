#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Document/ImageDocument.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/TaskRegistry.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QWidget>

namespace zavo {

bool AppPresentation::passesKeyboardOn(Qt::WindowFlags flags) {
    return flags.testFlag(Qt::WindowDoesNotAcceptFocus) || (flags & Qt::WindowType_Mask) == Qt::Popup;
}

QWidget* AppPresentation::mainWindow() const {
    QWidget* active = QApplication::activeWindow();
    if (!active || !passesKeyboardOn(active->windowFlags()))
        return active;
    return lastKeyWindow_ && lastKeyWindow_->isVisible() ? lastKeyWindow_.data() : nullptr;
}

PresentationState AppPresentation::presentationState() const {
    PresentationState state;
    QWidget* active = mainWindow();
    state.appIsActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Active only through a menu or a panel: another program had the keyboard before it.
    if (!active && QApplication::activeWindow())
        state.appIsActive = false;
    if (active)
        state.mainWindowNumber = static_cast<quintptr>(active->winId());
    state.homePresentationEpoch = workspace_->homePresentationEpoch();
    state.ownPID = QCoreApplication::applicationPid();
    // X11 tells another program's process only through its windows; while this program is active it is
    // the one in front, otherwise the front process is unknown and counts as unchanged.
    if (state.appIsActive)
        state.foregroundPID = state.ownPID;
    WorkspaceWindow* home = host_.home();
    state.home = home;
    state.homeVisible = home && home->isVisible();
    state.startPageShown = home && workspace_->workspaceSection() == ProductNavigationSection::start;
    state.captureRunning = capture_->flow().captureID().has_value();
    state.longScreenshotActive = sessions_.longCapture->active();
    const DesktopControl& desktop = *sessions_.desktop;
    state.desktop.asyncInsertionEpoch = desktop.asyncInsertionEpoch();
    state.desktop.suspensionEpoch = desktop.suspensionEpoch();
    state.desktop.active = desktop.active();
    state.desktop.suspended = desktop.suspended();
    state.desktop.paused = desktop.paused();
    state.desktop.visible = desktop.visible();
    state.desktop.annotating = desktop.annotating();
    // The canvas stands for its model: each canvas edits exactly one. It is the main window's, like the
    // rest of the state: a panel that passes the keyboard on leaves the user at the canvas below it.
    if (auto* canvas = qobject_cast<CanvasView*>(menus_->canvasFor(active))) {
        state.model = canvas;
        state.revision = canvas->currentRevision();
    }
    // A selection, a text being typed, a drag or a field still being edited on any task canvas.
    const auto editing = [](const CanvasView& canvas) {
        return canvas.selectionMode() || canvas.textSession() || canvas.draft() || canvas.dragScene() ||
               canvas.hasMarkedFieldText() || canvas.hasPendingPropertyField();
    };
    // The region overlay counts through its window, below.
    using Kind = TaskRegistry::Kind;
    if (tasks_.any(editing, {Kind::resultPanel, Kind::document, Kind::longScreenshot, Kind::desktop}))
        state.inputUnderway = true;
    // A region being chosen on screen is input too.
    if (const RegionCaptureOverlay* overlay = capture_->flow().selectionPanel())
        if (overlay->isVisible())
            state.inputUnderway = true;
    state.homeIsMainAndKey = home && active == home;
    if (QWidget* focus = QApplication::focusWidget()) {
        // Typing in a text field of the key window must not be interrupted by a new window.
        const QVariant readOnly = focus->property("readOnly");
        const bool editable =
            focus->testAttribute(Qt::WA_InputMethodEnabled) && !(readOnly.isValid() && readOnly.toBool());
        state.inputUnderway = state.inputUnderway || (editable && focus->window() == active);
    }
    if (presentationProbe)
        presentationProbe(state);
    return state;
}

PresentationState AppPresentation::presentationStateInFront(QWidget* window, QObject* canvas) const {
    PresentationState state = presentationState();
    if (!window)
        return state;
    state.mainWindowNumber = static_cast<quintptr>(window->winId());
    state.appIsActive = true;
    state.foregroundPID = state.ownPID;
    state.homeIsMainAndKey = window == state.home.data();
    if (auto* view = qobject_cast<CanvasView*>(canvas)) {
        state.model = view;
        state.revision = view->currentRevision();
    } else {
        state.model = nullptr;
        state.revision.reset();
    }
    return state;
}

} // namespace zavo

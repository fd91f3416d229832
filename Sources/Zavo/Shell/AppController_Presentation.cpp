#include "Shell/AppController.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QWidget>

namespace zavo {

PresentationState AppController::presentationState() const {
    PresentationState state;
    QWidget* active = QApplication::activeWindow();
    if (active)
        state.mainWindowNumber = static_cast<quintptr>(active->winId());
    state.homePresentationEpoch = homePresentationEpoch();
    state.appIsActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    state.ownPID = QCoreApplication::applicationPid();
    // X11 tells another program's process only through its windows; while this program is active it is
    // the one in front, otherwise the front process is unknown and counts as unchanged.
    if (state.appIsActive)
        state.foregroundPID = state.ownPID;
    state.home = home();
    state.homeVisible = home() && home()->isVisible();
    state.startPageShown = home() != nullptr;
    state.homeIsMainAndKey = home() && active == home();
    if (QWidget* focus = QApplication::focusWidget()) {
        // Typing in a text field of the key window must not be interrupted by a new window.
        const QVariant readOnly = focus->property("readOnly");
        const bool editable =
            focus->testAttribute(Qt::WA_InputMethodEnabled) && !(readOnly.isValid() && readOnly.toBool());
        state.inputUnderway = editable && focus->window() == active;
    }
    if (presentationProbe)
        presentationProbe(state);
    return state;
}

} // namespace zavo

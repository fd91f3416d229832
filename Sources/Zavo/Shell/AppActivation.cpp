#include "Shell/AppActivation.h"

#include "Capture/CaptureFlow.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Document/ImageDocument.h"
#include "Document/OpenDocument.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/AppQuit.h"
#include "Shell/SavedImageNotices.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QTimer>

namespace zavo {

AppActivation::AppActivation(AppController& app) : app_(app) {}

AppActivation::~AppActivation() = default;

QList<AppActivation::ReopenCandidate> AppActivation::reopenTable() const {
    QList<ReopenCandidate> table;
    const auto front = [](QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
    };
    // A desktop overlay (where pinned images live) takes the focus when drawn on, yet it belongs to the
    // desktop: bringing it forward would leave a program with no way back to its windows.
    if (QWidget* key = QApplication::activeWindow(); key && !qobject_cast<DesktopOverlayPanel*>(key))
        table.append({key, [key, front] { front(key); }, true});
    if (ImageDocument* active = app_.documentRegistry().active(); active && active->window())
        table.append({active->window(), [active] {
                          active->show();
                      }});
    for (const auto& document : app_.documentRegistry().documents())
        if (QWidget* window = document->window())
            table.append({window, [document] {
                              document->show();
                          }});
    if (QWidget* empty = app_.workspace().emptyImageWindow())
        table.append({empty, [empty, front] {
                          front(empty);
                      }});
    if (QWidget* workspace = app_.home())
        table.append({workspace, [workspace, front] {
                          front(workspace);
                      }});
    if (QWidget* selection = app_.captureFlow().selectionPanel())
        table.append({selection, [selection, front] {
                          front(selection);
                      }});
    return table;
}

bool AppActivation::applicationShouldHandleReopen() {
    for (const ReopenCandidate& candidate : reopenTable())
        if (candidate.window && candidate.window->isVisible()) {
            candidate.bringForward();
            return false;
        }
    if (app_.savedImages().resumeSavedImageTask())
        return false;
    if (RegionCaptureOverlay* overlay = app_.captureFlow().selectionPanel()) {
        app_.captureFlow().resume(*overlay);
        return false;
    }
    app_.showHome();
    return true;
}

void AppActivation::applicationDidBecomeActive() {
    QTimer::singleShot(0, &app_, [self = QPointer<AppController>(&app_)] {
        if (self)
            self->authorization().checkLoginItemAuthorization(false);
    });
    const auto mayResume = [this] {
        if (app_.quit().isReviewingTermination() || app_.workspace().isPresentingWorkspace())
            return false;
        if (app_.workspace().capturePause().holdsBack())
            return false;
        for (const ReopenCandidate& candidate : reopenTable())
            if (!candidate.keyWindow && candidate.window && candidate.window->isVisible())
                return false;
        return true;
    };
    if (!mayResume())
        return;
    if (app_.savedImages().resumeSavedImageTask() || !mayResume())
        return;
    // Coming back to the program brings back a region task that was put aside for another program.
    if (RegionCaptureOverlay* overlay = app_.captureFlow().selectionPanel(); overlay && overlay->isPaused())
        app_.captureFlow().resume(*overlay);
}

void AppActivation::windowWillClose(QWidget* window) {
    if (!window)
        return;
    // An open that began while the home window showed must not bring its result over what replaced it.
    if (window == app_.home())
        app_.workspace().renewHomePresentationEpoch();
}

} // namespace zavo

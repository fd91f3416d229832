#include "Shell/AppActivation.h"

#include "Capture/CaptureFlow.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Document/OpenDocument.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppQuit.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/SavedImageNotices.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QTimer>

namespace zavo {

AppActivation::AppActivation(QObject& context, AppHost& host, DocumentRegistry& documents,
                             AppSessions& sessions, Peer<AppQuit> quit, Peer<WorkspaceController> workspace,
                             Peer<AppCapture> capture, Peer<CaptureResults> results,
                             Peer<SavedImageNotices> savedImages, Peer<AppAuthorization> authorization)
    : context_(context), host_(host), documents_(documents), sessions_(sessions), quit_(quit),
      workspace_(workspace), capture_(capture), results_(results), savedImages_(savedImages),
      authorization_(authorization) {}

AppActivation::~AppActivation() = default;

QList<AppActivation::ReopenCandidate> AppActivation::reopenTable() const {
    QList<ReopenCandidate> table;
    const auto front = [](QWidget* window) {
        // Starting the program again brings back a window the user minimized, too.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    };
    // A desktop overlay (where pinned images live) takes the focus when drawn on, yet it belongs to the
    // desktop: bringing it forward would leave a program with no way back to its windows.
    if (QWidget* key = QApplication::activeWindow(); key && !qobject_cast<DesktopOverlayPanel*>(key))
        table.append({key, [key, front] { front(key); }, true});
    // The clipboard window counts only while it picks records for a task; the history page does not.
    if (const auto* clipboard =
            dynamic_cast<const ClipboardHistorySession*>(sessions_.clipboardHistory.get()))
        if (const ClipboardHistoryController* picker = clipboard->importWindow())
            if (QWidget* window = picker->window())
                table.append({window, [window, front] {
                                  front(window);
                              }});
    if (ImageDocument* active = documents_.active(); active && active->window())
        table.append({active->window(), [active] {
                          active->show();
                      }});
    for (const auto& document : documents_.documents())
        if (QWidget* window = document->window())
            table.append({window, [document] {
                              document->show();
                          }});
    if (QWidget* empty = workspace_->emptyImageWindow())
        table.append({empty, [empty, front] {
                          front(empty);
                      }});
    if (QWidget* workspace = host_.home())
        table.append({workspace, [workspace, front] {
                          front(workspace);
                      }});
    if (QWidget* result = results_->resultPanel())
        table.append({result, [result, front] {
                          front(result);
                      }});
    if (QWidget* selection = capture_->flow().selectionPanel())
        table.append({selection, [selection, front] {
                          front(selection);
                      }});
    // The long screenshot's windows from the last one shown, then the desktop toolbar: each is a task the
    // user left on screen, which a second start brings back rather than the home page over it.
    if (sessions_.longCapture) {
        const QList<QWidget*> windows = sessions_.longCapture->presentationWindows();
        for (auto window = windows.crbegin(); window != windows.crend(); ++window)
            if (QWidget* shown = *window)
                table.append({shown, [shown, front] {
                                  front(shown);
                              }});
    }
    if (sessions_.desktop)
        if (QWidget* toolbar = sessions_.desktop->toolbarPanel())
            table.append({toolbar, [toolbar, front] {
                              front(toolbar);
                          }});
    return table;
}

bool AppActivation::applicationShouldHandleReopen() {
    for (const ReopenCandidate& candidate : reopenTable())
        if (candidate.window && candidate.window->isVisible()) {
            candidate.bringForward();
            return false;
        }
    if (savedImages_->resumeSavedImageTask())
        return false;
    if (RegionCaptureOverlay* overlay = capture_->flow().selectionPanel()) {
        capture_->flow().resume(*overlay);
        return false;
    }
    host_.showHome();
    return true;
}

void AppActivation::applicationDidBecomeActive() {
    QTimer::singleShot(0, &context_, [self = QPointer<QObject>(&context_), authorization = authorization_] {
        if (self)
            authorization->checkLoginItemAuthorization(false);
    });
    const auto mayResume = [this] {
        if (quit_->isReviewingTermination() || workspace_->isPresentingWorkspace())
            return false;
        if (workspace_->capturePause().holdsBack())
            return false;
        for (const ReopenCandidate& candidate : reopenTable())
            if (!candidate.keyWindow && candidate.window && candidate.window->isVisible())
                return false;
        return true;
    };
    if (!mayResume())
        return;
    if (savedImages_->resumeSavedImageTask() || !mayResume())
        return;
    // Coming back to the program brings back a region task that was put aside for another program.
    if (RegionCaptureOverlay* overlay = capture_->flow().selectionPanel(); overlay && overlay->isPaused())
        capture_->flow().resume(*overlay);
}

void AppActivation::windowWillClose(QWidget* window) {
    if (!window)
        return;
    // An open that began while the home window showed must not bring its result over what replaced it.
    if (window == host_.home())
        workspace_->renewHomePresentationEpoch();
}

} // namespace zavo

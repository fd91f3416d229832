#pragma once

#include "Shell/Peer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace zavo {

class AppCapture;
class AppAuthorization;
class AppHost;
class AppQuit;
struct AppSessions;
class CaptureResults;
class DocumentRegistry;
class SavedImageNotices;
class WorkspaceController;

// What happens when the program is started again, its launcher clicked or it becomes the active
// application, and when a window it watches closes. Owned by the application object.
class AppActivation : public QObject {
    Q_OBJECT
public:
    AppActivation(QObject& context, AppHost& host, DocumentRegistry& documents, AppSessions& sessions,
                  Peer<AppQuit> quit, Peer<WorkspaceController> workspace, Peer<AppCapture> capture,
                  Peer<CaptureResults> results, Peer<SavedImageNotices> savedImages,
                  Peer<AppAuthorization> authorization);
    ~AppActivation() override;

    // The program was started again or its launcher clicked: brings the first visible window forward,
    // else shows the home page. True when the home page was shown.
    bool applicationShouldHandleReopen();
    // The program became the active application: checks the login item and brings back a task handed
    // to another application when none of the program's windows shows.
    void applicationDidBecomeActive();
    // Every window the application object watches reports its closing here.
    void windowWillClose(QWidget* window);

private:
    // One row of the table reopen and re-activation look at, in its order: the window and how reopen
    // brings it forward. The key window heads the table only for reopen.
    struct ReopenCandidate {
        QPointer<QWidget> window;
        std::function<void()> bringForward;
        bool keyWindow = false;
    };
    QList<ReopenCandidate> reopenTable() const;

    // The application object: the delayed steps end with it.
    QObject& context_;
    AppHost& host_;
    DocumentRegistry& documents_;
    AppSessions& sessions_;
    Peer<AppQuit> quit_;
    Peer<WorkspaceController> workspace_;
    Peer<AppCapture> capture_;
    Peer<CaptureResults> results_;
    Peer<SavedImageNotices> savedImages_;
    Peer<AppAuthorization> authorization_;
};

} // namespace zavo

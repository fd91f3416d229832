/*
 * Declares the shell's handle on the long screenshot: an implementation of the control interface
 * that owns a controller and the host this controller calls back into. The surrounding application
 * parts come in as one bundle of peers, and the forward declarations keep their headers out of
 * this one.
 */
#pragma once

#include "Shell/AppSessions.h"
#include "Shell/Peer.h"

#include <QUuid>
#include <memory>

namespace zavo {

class AppCapture;
class AppHost;
class AppPresentation;
struct AppSessions;
class CaptureSaves;
class CaptureService;
class DocumentOpenings;
class DraftsAndHistory;
class Localizer;
class NotificationCenter;
class TaskHistories;
class UserDefaults;
class WorkspaceController;
class AppLongScreenshotHost;
class LongCaptureController;

// The long screenshot as the shell holds it: the session controller over the application object.
class AppLongCapture : public LongCaptureControl {
public:
    // The reference members must be bound when the bundle is made, so it cannot be created empty;
    // the application objects behind them are not owned.
    struct Peers {
        AppHost& host;
        AppSessions& sessions;
        UserDefaults& defaults;
        const Localizer& localizer;
        NotificationCenter& center;
        CaptureService& captureService;
        Peer<AppPresentation> presentation;
        Peer<WorkspaceController> workspace;
        Peer<AppCapture> capture;
        Peer<TaskHistories> histories;
        Peer<CaptureSaves> captureSaves;
        Peer<DraftsAndHistory> drafts;
        Peer<DocumentOpenings> openings;
    };
    explicit AppLongCapture(const Peers& peers);
    // Defined in the source file, where the host class is complete; the unique_ptr to it could not
    // be destroyed from here.
    ~AppLongCapture() override;

    bool active() const override;
    QList<QWidget*> presentationWindows() const override;
    CanvasView* outputCanvas() const override;
    void cancel() override;
    void begin() override;
    void showCurrent() override;

    LongCaptureController& controller() const { return *controller_; }

private:
    NotificationCenter& center_;
    // Keep this above the controller: members are built top to bottom and destroyed bottom to top,
    // and the controller needs the host for its whole life.
    std::unique_ptr<AppLongScreenshotHost> host_;
    std::unique_ptr<LongCaptureController> controller_;
    // Token of the language observer, needed to remove it again.
    QUuid languageObserver_;
};

} // namespace zavo

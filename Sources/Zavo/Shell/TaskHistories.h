#pragma once

#include "Shell/Peer.h"

#include <QObject>
#include <functional>

class QWidget;

namespace zavo {

class AppCapture;
class AppHost;
class AppMenus;
class AppPresentation;
class ArchivedDesktopHistoryContext;
class CaptureResults;
class DocumentRegistry;
class Localizer;
class NotificationCenter;
class SceneModel;
class TaskAuxiliaries;
struct AppSessions;
class CanvasView;
class ImageDocument;
struct TaskCommandHooks;

// Which task canvases are still live, the history buttons of a task and the editing history window of
// a document canvas. Owned by the application object.
class TaskHistories : public QObject {
    Q_OBJECT
public:
    TaskHistories(AppHost& host, DocumentRegistry& documents, AppSessions& sessions,
                  const Localizer& localizer, NotificationCenter& center, Peer<AppPresentation> presentation,
                  Peer<AppMenus> menus, Peer<TaskAuxiliaries> auxiliaries, Peer<CaptureResults> results,
                  Peer<AppCapture> capture);
    ~TaskHistories() override;

    // The open document whose canvas this is, or null.
    ImageDocument* documentOf(const CanvasView& canvas) const;
    // The archived desktop shown by the document of `canvas`, if any.
    ArchivedDesktopHistoryContext* archivedContextOf(const CanvasView& canvas) const;
    // Whether the canvas still belongs to a live task: an open document's, a capture panel's, the long
    // screenshot's output, or a display overlay of a running desktop session.
    bool isTaskCanvasCurrent(const CanvasView& canvas) const;
    // The capture window that shows the canvas: the current result panel, or the region overlay while it
    // owns the capture in flight on an unchanged display.
    QWidget* capturePanel(const CanvasView& canvas) const;
    // What the history buttons of a task need of the program.
    TaskCommandHooks taskCommandHooks();
    // Opens the editing history window of a task canvas above its window: a document's, a capture panel's
    // (headed "Capture result") or the long screenshot's output.
    void showEditingHistory(CanvasView& canvas);
    // Opens the desktop session's one history window over the session's binding, for a display's canvas.
    void showDesktopEditingHistory(CanvasView& canvas);
    // Gives the main menu's "Editing history" its command, on the canvas `commandCanvas` names when chosen.
    void installCommands(std::function<QObject*()> commandCanvas);
    // Opens, brings back or renews the image frame window of the task that edits `model`: an open
    // document, a capture result or region overlay, a display of the desktop session, or the long
    // screenshot's output. A model of no live task opens nothing.
    void showImageFrame(SceneModel& model);

private:
    void showTaskImageFrame(CanvasView& canvas, std::function<bool()> ownerCurrent,
                            const std::function<bool(QWidget*)>& present);

    AppHost& host_;
    DocumentRegistry& documents_;
    AppSessions& sessions_;
    const Localizer& localizer_;
    NotificationCenter& center_;
    Peer<AppPresentation> presentation_;
    Peer<AppMenus> menus_;
    Peer<TaskAuxiliaries> auxiliaries_;
    Peer<CaptureResults> results_;
    Peer<AppCapture> capture_;
};

} // namespace zavo

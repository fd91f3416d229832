#pragma once

#include "Shell/Peer.h"

#include <QObject>
#include <QPointer>

namespace zavo {

class AppHost;
class AppMenus;
struct AppSessions;
class CaptureResults;
class AppPresentation;
class DocumentRegistry;
class NotificationCenter;
class TaskAuxiliaries;
class TaskHistories;
class TaskInspectors;
class CanvasView;
class ImageInspectorController;

// The magnifier and colour picker, and the "Layers" window of every live task canvas. Owned by the
// application object; gives the main menu's "Layers" and "Magnifier and color picker" their commands.
class TaskInspectors : public QObject {
    Q_OBJECT
public:
    TaskInspectors(QObject& context, AppHost& host, DocumentRegistry& documents, AppSessions& sessions,
                   NotificationCenter& center, Peer<AppPresentation> presentation, Peer<AppMenus> menus,
                   Peer<TaskHistories> histories, Peer<TaskAuxiliaries> auxiliaries,
                   Peer<CaptureResults> results);
    ~TaskInspectors() override;

    // The one magnifier and colour picker, made on first use.
    ImageInspectorController& inspector();
    // The canvas "Magnifier and color picker" examines now: the capture result panel's, else the current
    // display's of a running desktop session (none while it is paused or hidden), else the active open
    // document's.
    CanvasView* inspectorCanvas() const;
    // Renders that canvas with its annotations off the main thread and opens the inspector on the result,
    // unless the canvas changed, is being edited or lost its task meanwhile.
    void inspectCurrentCanvasPixels();
    // Opens (or brings forward) the "Layers" window of a canvas that belongs to an open document.
    void showLayers(CanvasView& canvas);
    void installCommands();

private:
    // The application object: the inspector and the inspection work end with it.
    QObject& context_;
    AppHost& host_;
    DocumentRegistry& documents_;
    AppSessions& sessions_;
    NotificationCenter& center_;
    Peer<AppPresentation> presentation_;
    Peer<AppMenus> menus_;
    Peer<TaskHistories> histories_;
    Peer<TaskAuxiliaries> auxiliaries_;
    Peer<CaptureResults> results_;
    QPointer<ImageInspectorController> inspector_;
};

} // namespace zavo

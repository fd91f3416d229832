#pragma once

#include "Shell/Peer.h"

#include <QList>
#include <QObject>
#include <functional>

class QWidget;

namespace zavo {

class DocumentRegistry;
class TaskRegistry;
class WorkspaceController;
class CanvasView;
class ImageDocument;

// The auxiliary windows of a task (property panels, inspectors, the editing history, the permissions
// guide): which window they stay above and how they come and go. Owned by the application object.
class TaskAuxiliaries : public QObject {
    Q_OBJECT
public:
    TaskAuxiliaries(DocumentRegistry& documents, TaskRegistry& tasks, Peer<WorkspaceController> workspace,
                    bool showsWindows);
    ~TaskAuxiliaries() override;

    // Presents `window` above `sourceWindow`, else above the task window of `canvas`; with neither, the
    // window is simply shown. False only when the presentation was refused (the caller closes a window it
    // has just made).
    bool presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow, bool registerInput);
    // The window of the task that owns `canvas`: its document, its capture panel, else the canvas's own.
    QWidget* taskSourceWindow(const CanvasView& canvas) const;
    // Hides the window and ends its presentation; the window keeps its association.
    void dismissTaskAuxiliary(QWidget* window, bool returnFocus);
    // Brings the document's window forward now, or once a capture pause has ended.
    void presentImageDocumentAfterCapturePauseHide(ImageDocument& document);

    // Capture panels built elsewhere name their window for their canvas here.
    std::function<QWidget*(const CanvasView&)> capturePanelWindow;
    // A desktop session built elsewhere names the companion windows of its display canvases here.
    std::function<QList<QWidget*>(const CanvasView&)> desktopCompanions;

    // The other windows of the canvas's task that its auxiliary windows stay above.
    QList<QWidget*> taskAuxiliaryCompanions(const CanvasView* canvas) const;

private:
    DocumentRegistry& documents_;
    TaskRegistry& tasks_;
    Peer<WorkspaceController> workspace_;
    bool showsWindows_;
};

} // namespace zavo

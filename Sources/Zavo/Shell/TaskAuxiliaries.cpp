/*
 * Chooses the window that an auxiliary window stays above and hands both to the shared
 * presentation, or shows the window unowned when there is no such owner. Two callbacks set from
 * outside supply capture panels and desktop companions; while unset they count as no answer. Work
 * that runs later holds its objects through QPointer and tests them again, since they may be gone
 * by then.
 */
#include "Shell/TaskAuxiliaries.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Shell/TaskRegistry.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"

#include <QPointer>
#include <QWidget>

namespace zavo {

TaskAuxiliaries::TaskAuxiliaries(DocumentRegistry& documents, TaskRegistry& tasks,
                                 Peer<WorkspaceController> workspace, bool showsWindows)
    : documents_(documents), tasks_(tasks), workspace_(workspace), showsWindows_(showsWindows) {}

TaskAuxiliaries::~TaskAuxiliaries() = default;

// The task registry is asked first, then the capture panels, then the canvas itself.
// QWidget::window() returns the widget itself when it has no parent, so the parent test keeps a
// loose canvas from becoming its own owner.
QWidget* TaskAuxiliaries::taskSourceWindow(const CanvasView& canvas) const {
    if (QWidget* window = tasks_.window(canvas))
        return window;
    if (capturePanelWindow)
        if (QWidget* panel = capturePanelWindow(canvas))
            return panel;
    // A canvas that was never put in a window has none.
    return canvas.parentWidget() ? canvas.window() : nullptr;
}

QList<QWidget*> TaskAuxiliaries::taskAuxiliaryCompanions(const CanvasView* canvas) const {
    if (!canvas || !desktopCompanions)
        return {};
    return desktopCompanions(*canvas);
}

bool TaskAuxiliaries::presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow,
                                           bool registerInput) {
    if (!window)
        return false;
    QWidget* owner = sourceWindow ? sourceWindow : canvas ? taskSourceWindow(*canvas) : nullptr;
    if (!owner) {
        // No task to stay above: the window simply comes forward, once no modal stands in the way.
        const QPointer<QWidget> alive(window);
        ProductNativeModalPresentation::deferUntilFinished([alive] {
            if (!alive)
                return;
            alive->show();
            alive->raise();
            alive->activateWindow();
        });
        // Reported as presented although the window may appear only later: callers close a window
        // on false.
        return true;
    }
    // The companions are asked anew each time the level is set: a desktop toolbar comes and goes.
    const QPointer<TaskAuxiliaries> self(this);
    // A null canvas gives a null task, for which the companion list is empty.
    const QPointer<CanvasView> task(canvas);
    return EditingAuxiliaryPresentation::present(window, owner, canvas, registerInput, [self, task] {
        return self ? self->taskAuxiliaryCompanions(task.data()) : QList<QWidget*>();
    });
}

void TaskAuxiliaries::dismissTaskAuxiliary(QWidget* window, bool returnFocus) {
    EditingAuxiliaryPresentation::dismiss(window, returnFocus);
}

void TaskAuxiliaries::presentImageDocumentAfterCapturePauseHide(ImageDocument& document) {
    QWidget* window = document.window();
    auto* content = window ? window->findChild<QWidget*>(QStringLiteral("image-editor-page")) : nullptr;
    // Nothing is queued unless the document is open and active, its window holds the editor page,
    // and windows are to be shown at all.
    if (!document.isOpen() || documents_.active() != &document || !content || !showsWindows_)
        return;
    const QPointer<TaskAuxiliaries> self(this);
    const QPointer<ImageDocument> target(&document);
    const QPointer<QWidget> shownWindow(window);
    const QPointer<QWidget> shownContent(content);
    CapturePause::Presentation presentation{
        CapturePause::PresentationKind::document,
        // Only the same document, still open and active, in the same window with the same content.
        [self, target, shownWindow, shownContent] {
            // The last test catches content that was moved to another window while both widgets
            // still live.
            return self && target && shownWindow && shownContent && target->isOpen() &&
                   self->documents_.active() == target && target->window() == shownWindow &&
                   shownContent->window() == shownWindow;
        },
        [target] {
            if (target)
                target->show();
        }};
    // The presentation shows the document, while this second callback touches only the window and
    // so needs neither the document nor this object alive.
    workspace_->capturePause().present(std::move(presentation), [shownWindow] {
        if (!shownWindow)
            return;
        shownWindow->show();
        shownWindow->raise();
        shownWindow->activateWindow();
    });
}

} // namespace zavo

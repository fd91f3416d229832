/*
 * Opens the history window of a task and keeps it to one per owner. A request first settles the
 * canvas, then looks for an open window whose object name encodes the owner's address; a hit is
 * rebound, otherwise a panel is built, registered and presented. A watcher owned by the panel
 * closes the window once the task window is gone, and the closed callback takes the window out of
 * the registry again.
 */
#include "HistoryWindow/HistoryWindowOpener.h"

#include "Canvas/CanvasView.h"
#include "HistoryWindow/ActionHistoryPanel.h"
#include "Kit/KitServices.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>

namespace zavo {

namespace {

// The open history windows, found again by their identifier.
QList<QPointer<QWidget>>& openWindows() {
    // Entries turn null by themselves when a window is destroyed, so readers must test each one.
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// The owner's address in hexadecimal: an owner at 0x1f40 gives "task-history-1f40". The pointer
// serves as a key and is not dereferenced.
QString identifier(const void* owner) {
    return QStringLiteral("task-history-") + QString::number(reinterpret_cast<quintptr>(owner), 16);
}

// Closes the history window when its task window goes away: closed, hidden for good or destroyed.
class TaskWindowWatcher : public QObject {
public:
    TaskWindowWatcher(ActionHistoryPanel& panel, QWidget* taskWindow) : QObject(&panel), panel_(panel) {
        watch(taskWindow);
    }

    void watch(QWidget* taskWindow) {
        if (taskWindow_ == taskWindow)
            return;
        // The former window must be let go completely, or closing it later would still close the
        // panel.
        if (taskWindow_) {
            taskWindow_->removeEventFilter(this);
            disconnect(taskWindow_, nullptr, this, nullptr);
        }
        taskWindow_ = taskWindow;
        if (!taskWindow)
            return;
        taskWindow->installEventFilter(this);
        // Deletion need not bring a close or hide event, so destruction is watched as well.
        connect(taskWindow, &QObject::destroyed, this, [this] { closePanel(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A close may still be refused by the task's review; look again once it has been decided.
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, [this] {
                if (!taskWindow_ || !taskWindow_->isVisible())
                    closePanel();
            });
        return false;
    }

private:
    void closePanel() {
        if (!panel_.isClosed())
            panel_.window()->close();
    }

    ActionHistoryPanel& panel_;
    QPointer<QWidget> taskWindow_;
};

} // namespace

QString editingHistoryScope(const TaskHistoryHost& host) {
    const KitServices& kit = KitServices::current();
    if (host.desktopSession)
        return kit.tr(QStringLiteral("Desktop annotation"));
    if (host.capturePanel)
        return kit.tr(QStringLiteral("Capture result"));
    return kit.tr(QStringLiteral("Image editor")) + QStringLiteral(" · ") + host.documentTitle;
}

ActionHistoryPanel* editingHistoryPanel(const void* owner) {
    const QString id = identifier(owner);
    for (const QPointer<QWidget>& window : openWindows())
        if (window && window->objectName() == id)
            if (ActionHistoryPanel* panel = ActionHistoryPanel::controller(window);
                panel && !panel->isClosed())
                return panel;
    return nullptr;
}

ActionHistoryPanel* showEditingHistory(const TaskHistoryHost& host, NotificationCenter& notifications) {
    CanvasView* canvas = host.canvas;
    // These checks come first: a refusal here returns before the gesture and the selection mode
    // are ended below.
    if (!canvas || !canvas->finishText() || (host.hasMarkedFieldText && host.hasMarkedFieldText()))
        return nullptr;
    canvas->cancelGesture();
    if (!canvas->regionCaptureMode() && canvas->selectionMode()) {
        canvas->setSelectionMode(false);
        if (canvas->onCancelSelection)
            canvas->onCancelSelection();
    }
    const QString scope = editingHistoryScope(host);
    ActionHistoryPanelBinding binding = host.ownerBinding ? *host.ownerBinding : taskHistory::binding(host);
    // Canvases that name the same owner share one window; without an owner the canvas itself is
    // the key.
    const void* owner = host.owner ? host.owner : static_cast<const void*>(canvas);

    const QPointer<CanvasView> weakCanvas = canvas;
    // Captures host by value and the window weakly, since the callback runs after this call has
    // returned. Null entries left by destroyed windows are swept out on the same occasion.
    const auto closing = [host](QWidget* window) {
        return [host, window = QPointer<QWidget>(window)] {
            openWindows().removeAll(window);
            openWindows().removeAll(nullptr);
            if (host.windowClosed && window)
                host.windowClosed(window);
        };
    };

    if (ActionHistoryPanel* panel = editingHistoryPanel(owner)) {
        panel->closed = closing(panel->window());
        if (auto* watcher = panel->findChild<TaskWindowWatcher*>())
            watcher->watch(host.taskWindow);
        panel->reuse(std::move(binding), scope, &canvas->model());
        if (host.present)
            host.present(panel->window());
        return panel;
    }

    auto* panel = new ActionHistoryPanel(std::move(binding), scope, &canvas->model(), notifications);
    // Name, callback and registry entry are set before presentation, so a refused presentation can
    // close the window through the normal path and leave no entry behind.
    panel->window()->setObjectName(identifier(owner));
    panel->closed = closing(panel->window());
    new TaskWindowWatcher(*panel, host.taskWindow);
    openWindows().append(panel->window());
    if (host.windowOpened)
        host.windowOpened(panel->window());
    if (host.present && !host.present(panel->window())) {
        panel->window()->close();
        return nullptr;
    }
    return panel;
}

} // namespace zavo

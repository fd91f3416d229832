#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <vector>

namespace zavo {

class ActionButton;
class CanvasView;
class NotificationCenter;

// What the shared task commands need of the program: whether a canvas still belongs to a live task, and
// the commands that belong to the task's owner.
struct TaskCommandHooks {
    std::function<bool(CanvasView&)> isTaskCanvasCurrent;
    std::function<void(CanvasView&)> clearAllToInitial;
    std::function<void(CanvasView&)> restoreInitial;
    std::function<void(CanvasView&, bool desktopSession)> showEditingHistory;
    // The region overlay's canvas goes back to drawing a new region instead of recording a restore.
    std::function<bool(CanvasView&)> unlockRegionSelection;
    // The desktop session's own availability, when the buttons belong to it.
    std::function<bool()> desktopCanUndo;
    std::function<bool()> desktopCanRedo;
    std::function<bool()> desktopHasContent;
};

// The entry test of the commands that change a task: the canvas belongs to a live task and its text was
// committed; any gesture in progress is abandoned.
bool taskCommandMayRun(CanvasView& canvas, const TaskCommandHooks& hooks);

// Removes every object of the canvas's scene as one recorded step; false when nothing changed.
bool clearTaskCanvas(CanvasView& canvas, const TaskCommandHooks& hooks);

// Keeps the enabled states of one task's history buttons current. Lives as long as its Undo or its Redo
// button; it holds everything else weakly, so a late notice is harmless.
class CanvasHistoryButtons : public QObject {
    Q_OBJECT
public:
    CanvasHistoryButtons(CanvasView* canvas, ActionButton* clear, ActionButton* history, ActionButton* undo,
                         ActionButton* redo, bool desktopSession, TaskCommandHooks hooks,
                         NotificationCenter& center);
    ~CanvasHistoryButtons() override;
    void refresh();

private:
    QPointer<CanvasView> canvas_;
    QPointer<ActionButton> clear_;
    QPointer<ActionButton> history_;
    QPointer<ActionButton> undo_;
    QPointer<ActionButton> redo_;
    bool desktopSession_;
    TaskCommandHooks hooks_;
    NotificationCenter& center_;
    std::vector<QUuid> observers_;
};

// The five history buttons of a task in display order: clear, restore, history, undo, redo.
QList<ActionButton*> taskHistoryCommands(CanvasView* canvas, bool desktopSession, TaskCommandHooks hooks,
                                         NotificationCenter& center);

} // namespace zavo

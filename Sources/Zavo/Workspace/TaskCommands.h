#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace zavo {

class ActionButton;
class CanvasView;
class NotificationCenter;

// What the shared task commands need of the program: whether a canvas still belongs to a live task, and
// the commands that belong to the task's owner. The owner of a task's history is the archived desktop
// context or the desktop session where one holds it (`ownerRestoreInitial`, `ownerClearAllToInitial`),
// else the canvas's own history.
struct TaskCommandHooks {
    std::function<bool(CanvasView&)> isTaskCanvasCurrent;
    // Restore and clear-all through an owner other than the canvas's own history; true when it acted.
    std::function<bool(CanvasView&)> ownerRestoreInitial;
    std::function<bool(CanvasView&, bool preservingCurrentGlobals)> ownerClearAllToInitial;
    // Whether the history holds annotation steps; left empty, any step to undo or redo counts.
    std::function<bool(CanvasView&)> hasAnnotationHistory;
    // Asks the question of clear-all (message, informative text, the confirming button); true when
    // confirmed. Left empty, a warning alert runs as a native modal.
    std::function<bool(const QString& message, const QString& informative, const QString& confirm)> confirm;
    // The capture panel that shows the canvas, if any: it goes to the normal level while the alert runs.
    std::function<QWidget*(CanvasView&)> capturePanel;
    std::function<void(CanvasView&, bool desktopSession)> showEditingHistory;
    // "Restore initial" as the task's own menus run it (the shared command over these hooks).
    std::function<void(CanvasView&)> restoreInitial;
    // The region overlay's canvas goes back to drawing a new region instead of recording a restore.
    std::function<bool(CanvasView&)> unlockRegionSelection;
    // Undo and redo availability of an owner that takes them over from the canvas's own history (an
    // archived desktop shown in a document); none leaves the answer to the canvas's history.
    std::function<std::optional<std::pair<bool, bool>>(CanvasView&)> ownerUndoRedo;
    // The desktop session's own availability, when the buttons belong to it.
    std::function<bool()> desktopCanUndo;
    std::function<bool()> desktopCanRedo;
    std::function<bool()> desktopHasHistory;
    std::function<bool()> desktopHasContent;
};

// The entry test of the commands that change a task: the canvas belongs to a live task, its text was
// committed and no property field is composing; any gesture in progress is abandoned.
bool taskCommandMayRun(CanvasView& canvas, const TaskCommandHooks& hooks);

// Returns the task to its initial state as one step that can be undone; true when it did.
bool restoreTaskInitial(CanvasView& canvas, const TaskCommandHooks& hooks);

// After the user confirmed, removes every annotation, version and history step of the task; this cannot
// be undone. True when it did.
bool clearTaskToInitial(CanvasView& canvas, const TaskCommandHooks& hooks);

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

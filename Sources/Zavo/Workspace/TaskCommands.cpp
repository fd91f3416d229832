/*
 * Carries out the commands that reset or empty a task and builds the row of buttons that starts
 * them. A click goes through a weak reference to the canvas into a command, which must first pass
 * taskCommandMayRun; the change is then made by the task's owner where a hook names one, else by
 * the canvas's own history. finishReset announces a reset, and CanvasHistoryButtons answers such
 * notices by working out again which buttons are enabled. Clearing everything runs a modal alert
 * in between, so the canvas and its panel are checked again once the alert returns.
 */
#include "Workspace/TaskCommands.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Desktop/WindowLevel.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <tuple>

namespace zavo {

namespace {

// Keeps the shared refresher alive for as long as the button that holds it.
class HistoryButtonsHolder : public QObject {
public:
    // The owner is one of the buttons: as its child, the holder is deleted with it and gives up
    // its share of the refresher.
    HistoryButtonsHolder(std::shared_ptr<CanvasHistoryButtons> buttons, QObject* owner)
        : QObject(owner), buttons_(std::move(buttons)) {}

private:
    // The refresher has no QObject parent, so these shares alone decide how long it lives.
    std::shared_ptr<CanvasHistoryButtons> buttons_;
};

// Hidden objects count as well, unlike in the region test of CanvasHistoryButtons::refresh.
bool hasObjects(const Scene& scene) {
    return !scene.marks().isEmpty() || !scene.stickers().isEmpty();
}

// The canvas's own history, when its model keeps one.
CanvasHistory* ownHistory(CanvasView& canvas) {
    // A history of another kind yields null; restoring and clearing then report false unless an
    // owner hook acts instead.
    auto* scene = dynamic_cast<CanvasSceneHistory*>(&canvas.model().history());
    return scene ? &scene->canvas() : nullptr;
}

// After a restore or a clear-all nothing stays selected, and everything that shows the task hears of it.
void finishReset(CanvasView& canvas) {
    SceneModel& model = canvas.model();
    // The selection is emptied before anyone is told, so listeners do not meet a selection made
    // before the reset.
    model.setSelected({});
    if (model.changed)
        model.changed();
    canvas.syncCaptureSelection();
    canvas.update();
    // Posted last, when the canvas has caught up. The sender is the model, the same object
    // CanvasHistoryButtons registers for.
    canvas.notificationCenter().post(SceneModel::taskSceneDidChange, &model);
}

bool askBeforeClearing(const QString& message, const QString& informative, const QString& confirm) {
    const KitServices& kit = KitServices::current();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zavo"), kit.tr(message), QMessageBox::NoButton);
    box.setInformativeText(kit.tr(informative));
    QPushButton* clear = box.addButton(kit.tr(confirm), QMessageBox::DestructiveRole);
    box.addButton(kit.tr(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Return confirms the clearing, since the destructive button is the default one.
    box.setDefaultButton(clear);
    box.setWindowModality(Qt::ApplicationModal);
    ProductNativeModalPresentation::withModal(&box, [&box] { return box.exec(); });
    // With custom buttons the result of exec() is opaque, so the clicked button decides; Cancel or
    // closing the box counts as no.
    return box.clickedButton() == clear;
}

} // namespace

// An empty isTaskCanvasCurrent hook refuses the command. The order matters: the gesture is
// cancelled after the tests have passed, so a command refused because of open text does not
// abandon a gesture for nothing.
bool taskCommandMayRun(CanvasView& canvas, const TaskCommandHooks& hooks) {
    if (!hooks.isTaskCanvasCurrent || !hooks.isTaskCanvasCurrent(canvas))
        return false;
    if (!canvas.finishText())
        return false;
    if (canvas.hasMarkedFieldText())
        return false;
    canvas.cancelGesture();
    return true;
}

bool restoreTaskInitial(CanvasView& canvas, const TaskCommandHooks& hooks) {
    if (!taskCommandMayRun(canvas, hooks))
        return false;
    bool restored = false;
    // A set owner hook has the last word: when it returns false, the canvas's own history is not
    // tried in its place.
    if (hooks.ownerRestoreInitial)
        restored = hooks.ownerRestoreInitial(canvas);
    else if (CanvasHistory* history = ownHistory(canvas))
        restored = history->restoreInitial();
    if (!restored)
        return false;
    finishReset(canvas);
    return true;
}

bool clearTaskToInitial(CanvasView& canvas, const TaskCommandHooks& hooks) {
    if (!taskCommandMayRun(canvas, hooks))
        return false;
    // The alert must show above a capture panel; the panel gets its level back whatever the answer.
    QPointer<QWidget> panel = hooks.capturePanel ? hooks.capturePanel(canvas) : nullptr;
    // Remembered before the panel is lowered, to be put back after the alert.
    const int level = panel ? platform::WindowLevel::of(panel) : platform::WindowLevel::normal;
    if (panel)
        platform::WindowLevel::set(panel, platform::WindowLevel::normal);
    // The alert runs its own event loop, in which the canvas can be deleted; the plain reference
    // may be used again only after this pointer has been checked.
    QPointer<CanvasView> alive(&canvas);
    // Read once before the alert, so that the wording the user agreed to and the kind of clearing
    // done below match.
    const bool region = canvas.regionCaptureMode();
    const QString message = QStringLiteral("Clear annotations and history?");
    const QString informative =
        region
            ? QStringLiteral("Clear annotations and operation history while keeping the current screenshot "
                             "region and task settings.")
            : QStringLiteral("Return to the original image and permanently remove all annotations, versions "
                             "and operation records in this task. This cannot be undone. Other tasks and "
                             "app defaults are kept.");
    const QString confirm = QStringLiteral("Clear all");
    const bool confirmed = hooks.confirm ? hooks.confirm(message, informative, confirm)
                                         : askBeforeClearing(message, informative, confirm);
    bool cleared = false;
    // The task may have ended while the alert was up.
    if (confirmed && alive && hooks.isTaskCanvasCurrent && hooks.isTaskCanvasCurrent(canvas)) {
        // In region capture this passes true, which keeps the current region and task settings, as
        // the alert promised.
        if (hooks.ownerClearAllToInitial)
            cleared = hooks.ownerClearAllToInitial(canvas, region);
        else if (CanvasHistory* history = ownHistory(canvas))
            cleared = history->clearAllToInitial(region);
        if (cleared)
            finishReset(canvas);
    }
    // The level goes back only if the panel still exists and still shows this canvas; a panel that
    // has since moved on to another canvas is left as it is.
    if (panel && alive && hooks.capturePanel && hooks.capturePanel(canvas) == panel)
        platform::WindowLevel::set(panel, level);
    return cleared;
}

bool clearTaskCanvas(CanvasView& canvas, const TaskCommandHooks& hooks) {
    if (!taskCommandMayRun(canvas, hooks))
        return false;
    // An empty scene ends here, before a step without effect could be recorded.
    if (!hasObjects(canvas.model().scene()))
        return false;
    // The revision tells whether clear() recorded a change: the same identifier before and after
    // means that nothing happened, and the command reports false.
    const QUuid before = canvas.currentRevision();
    canvas.model().clear();
    canvas.update();
    return canvas.currentRevision() != before;
}

CanvasHistoryButtons::CanvasHistoryButtons(CanvasView* canvas, ActionButton* clear, ActionButton* history,
                                           ActionButton* undo, ActionButton* redo, bool desktopSession,
                                           TaskCommandHooks hooks, NotificationCenter& center)
    : canvas_(canvas), clear_(clear), history_(history), undo_(undo), redo_(redo),
      desktopSession_(desktopSession), hooks_(std::move(hooks)), center_(center) {
    // Captures this directly, which is why the destructor has to remove each observer. The canvas
    // must not be null here, although it may go away later, and the center must outlive this
    // object.
    auto refresher = [this](const Notification&) {
        refresh();
    };
    // Registered for this canvas and, below, for its model, so changes in other tasks do not
    // refresh these buttons.
    observers_.push_back(
        center_.addObserver(CanvasView::canvasUndoAvailabilityDidChange, canvas, this, refresher));
    observers_.push_back(
        center_.addObserver(SceneModel::taskSceneDidChange, &canvas->model(), this, refresher));
    if (desktopSession_)
        observers_.push_back(center_.addObserver(notices::desktopSessionDidChange, nullptr, this, refresher));
}

CanvasHistoryButtons::~CanvasHistoryButtons() {
    for (const QUuid& token : observers_)
        center_.removeObserver(token);
}

void CanvasHistoryButtons::refresh() {
    if (!canvas_)
        return;
    CanvasView& canvas = *canvas_;
    bool canUndo = false;
    bool canRedo = false;
    // Availability has three sources in this order: the desktop session, an owner that takes undo
    // and redo over, and the canvas's own history. The owner hook is not asked for a desktop
    // session.
    const std::optional<std::pair<bool, bool>> owned =
        desktopSession_ || !hooks_.ownerUndoRedo ? std::nullopt : hooks_.ownerUndoRedo(canvas);
    if (desktopSession_) {
        canUndo = hooks_.desktopCanUndo && hooks_.desktopCanUndo();
        canRedo = hooks_.desktopCanRedo && hooks_.desktopCanRedo();
    } else if (owned) {
        std::tie(canUndo, canRedo) = *owned;
    } else {
        canUndo = canvas.model().history().canUndo();
        canRedo = canvas.model().history().canRedo();
    }
    bool hasHistory = canUndo || canRedo;
    // An open edit of a past action stops undo and redo, not the history it belongs to.
    if (desktopSession_ && hooks_.desktopHasHistory && hooks_.desktopHasHistory())
        hasHistory = true;
    // Outside a desktop session a definite answer about annotation steps replaces the guess from
    // undo and redo. With canUndo true but no annotation step, hasHistory becomes false.
    if (!desktopSession_) {
        if (hooks_.hasAnnotationHistory)
            hasHistory = hooks_.hasAnnotationHistory(canvas);
        else if (CanvasHistory* history = ownHistory(canvas))
            hasHistory = history->hasAnnotationHistory();
    }
    const Scene& scene = canvas.model().scene();

    bool clearEnabled = false;
    if (canvas.regionCaptureMode()) {
        // Without a selection the whole canvas is the region. Visible objects that touch it enable
        // clearing: with a region from 0 to 100 in both directions, a mark whose ink lies wholly
        // beyond 200 does not.
        const Rect region = canvas.selectionRect().value_or(Rect{Point{0, 0}, canvas.logicalSize()});
        for (const Mark& mark : scene.marks())
            if (mark.visible && canvas.annotationInkBounds(mark).intersects(region))
                clearEnabled = true;
        for (const Sticker& sticker : scene.stickers())
            if (sticker.visible && sticker.frame.intersects(region))
                clearEnabled = true;
    } else {
        const bool content =
            desktopSession_ ? (hooks_.desktopHasContent && hooks_.desktopHasContent()) : hasObjects(scene);
        clearEnabled = content || hasHistory;
    }
    if (clear_)
        clear_->setCommandEnabled(clearEnabled);
    // Steps that are not annotation steps still open the history, except in region capture: with
    // canUndo true and hasHistory false the button is enabled for an ordinary canvas and disabled
    // during a region capture.
    if (history_)
        history_->setCommandEnabled(hasHistory || ((canUndo || canRedo) && !canvas.regionCaptureMode()));
    // While a text is open, undo and redo belong to the text edit, so the canvas answers for them
    // even if the desktop session or an owner holds the history.
    const bool editingText = canvas.textMark().has_value();
    EditingCommandActions& commands = canvasEditingCommands(canvas);
    // A button not yet placed in its row has no parent: showing it would map it as a window of its own,
    // which the window manager would give the focus, taking it from the capture overlay.
    if (undo_) {
        if (undo_->parentWidget())
            undo_->setVisible(true);
        // The state is set on the shared action, not on this button. For a desktop session with
        // canUndo false and no open text the action is disabled; once a text is open,
        // canUndoEditing() decides instead.
        commands.undo()->setEnabled((desktopSession_ || owned) && !editingText ? canUndo
                                                                               : canvas.canUndoEditing());
    }
    if (redo_) {
        if (redo_->parentWidget())
            redo_->setVisible(true);
        commands.redo()->setEnabled((desktopSession_ || owned) && !editingText ? canRedo
                                                                               : canvas.canRedoEditing());
    }
}

QList<ActionButton*> taskHistoryCommands(CanvasView* canvas, bool desktopSession, TaskCommandHooks hooks,
                                         NotificationCenter& center) {
    QPointer<CanvasView> weak(canvas);
    // Wraps a command so that a click after the canvas is gone does nothing.
    auto onCanvas = [weak](std::function<void(CanvasView&)> work) {
        return [weak, work] {
            if (!weak || !work)
                return;
            // A command that asks first runs an alert, during which its row may be rebuilt and this
            // closure deleted with its button: the command runs on a copy of its own.
            const std::function<void(CanvasView&)> command = work;
            command(*weak);
        };
    };
    ActionButton* clear =
        commandIconButton(QStringLiteral("Clear annotations and history"), QStringLiteral("paintbrush"),
                          onCanvas([hooks](CanvasView& c) { clearTaskToInitial(c, hooks); }));
    clear->setObjectName(QStringLiteral("task-clear-history"));
    clear->setUnavailableReason(QStringLiteral("There are no annotations or history to clear."));
    ActionButton* restore = commandIconButton(
        QStringLiteral("Restore initial"), QStringLiteral("zavo.reset-initial"),
        onCanvas([hooks](CanvasView& c) {
            // During region capture the unlocking hook goes first; if it returns true the click is
            // used up and no restore is recorded. Otherwise the ordinary restore runs. This button
            // is not handed to CanvasHistoryButtons, so refresh() leaves its enabled state alone.
            if (c.regionCaptureMode() && hooks.unlockRegionSelection && hooks.unlockRegionSelection(c))
                return;
            restoreTaskInitial(c, hooks);
        }));
    restore->setObjectName(QStringLiteral("task-restore-initial"));
    ActionButton* history =
        commandIconButton(QStringLiteral("Editing history"), QStringLiteral("clock.arrow.circlepath"),
                          onCanvas([hooks, desktopSession](CanvasView& c) {
                              if (hooks.showEditingHistory)
                                  hooks.showEditingHistory(c, desktopSession);
                          }));
    history->setObjectName(QStringLiteral("task-editing-history"));
    history->setUnavailableReason(QStringLiteral("There is no editing history yet."));
    // Undo and redo are the task's shared commands: every bar that shows them shows one state.
    // The task's row first ends editing in the property fields: an open composition keeps its edit.
    EditingCommandActions& commands = canvasEditingCommands(*canvas);
    // Holds the action weakly, as ending the field edit runs other code before the action is
    // triggered. If the field edit cannot be finished, the click does nothing.
    const auto afterFields = [&onCanvas](QAction* action) {
        return onCanvas([action = QPointer<QAction>(action)](CanvasView& c) {
            if (c.finishPropertyFieldEditing() && action)
                action->trigger();
        });
    };
    ActionButton* undo = commandIconButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
                                           afterFields(commands.undo()));
    EditingCommandActions::follow(undo, commands.undo());
    undo->setObjectName(QStringLiteral("task-undo"));
    undo->setUnavailableReason(QStringLiteral("There is no editing action to undo."));
    ActionButton* redo = commandIconButton(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"),
                                           afterFields(commands.redo()));
    EditingCommandActions::follow(redo, commands.redo());
    redo->setObjectName(QStringLiteral("task-redo"));
    redo->setUnavailableReason(QStringLiteral("Undo an editing action before using Redo."));

    // The closures above took their own copies of the hooks, so the original can be moved from
    // here.
    auto buttons = std::make_shared<CanvasHistoryButtons>(canvas, clear, history, undo, redo, desktopSession,
                                                          std::move(hooks), center);
    // The observers report later changes only, so the first state has to be set by hand.
    buttons->refresh();
    // Undo and Redo each hold a share, so the refresher survives the loss of one of them and goes
    // with the second.
    new HistoryButtonsHolder(buttons, undo);
    new HistoryButtonsHolder(buttons, redo);
    return {clear, restore, history, undo, redo};
}

} // namespace zavo

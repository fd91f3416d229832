#include "Workspace/TaskCommands.h"

#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "NotificationCenter.h"

#include <memory>

namespace zavo {

namespace {

// Keeps the shared refresher alive for as long as the button that holds it.
class HistoryButtonsHolder : public QObject {
public:
    HistoryButtonsHolder(std::shared_ptr<CanvasHistoryButtons> buttons, QObject* owner)
        : QObject(owner), buttons_(std::move(buttons)) {}

private:
    std::shared_ptr<CanvasHistoryButtons> buttons_;
};

bool hasObjects(const Scene& scene) {
    return !scene.marks().isEmpty() || !scene.stickers().isEmpty();
}

} // namespace

bool taskCommandMayRun(CanvasView& canvas, const TaskCommandHooks& hooks) {
    if (!hooks.isTaskCanvasCurrent || !hooks.isTaskCanvasCurrent(canvas))
        return false;
    if (!canvas.finishText())
        return false;
    canvas.cancelGesture();
    return true;
}

bool clearTaskCanvas(CanvasView& canvas, const TaskCommandHooks& hooks) {
    if (!taskCommandMayRun(canvas, hooks))
        return false;
    if (!hasObjects(canvas.model().scene()))
        return false;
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
    auto refresher = [this](const Notification&) {
        refresh();
    };
    observers_.push_back(
        center_.addObserver(CanvasView::canvasUndoAvailabilityDidChange, canvas, this, refresher));
    observers_.push_back(
        center_.addObserver(SceneModel::taskSceneDidChange, &canvas->model(), this, refresher));
    if (desktopSession_)
        observers_.push_back(
            center_.addObserver(QStringLiteral("zavo.desktopSessionDidChange"), nullptr, this, refresher));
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
    if (desktopSession_) {
        canUndo = hooks_.desktopCanUndo && hooks_.desktopCanUndo();
        canRedo = hooks_.desktopCanRedo && hooks_.desktopCanRedo();
    } else {
        canUndo = canvas.model().history().canUndo();
        canRedo = canvas.model().history().canRedo();
    }
    // The history keeps no separate count of annotation steps here: any step to undo or redo is history.
    const bool hasHistory = canUndo || canRedo;
    const Scene& scene = canvas.model().scene();

    bool clearEnabled = false;
    if (canvas.regionCaptureMode()) {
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
    if (history_)
        history_->setCommandEnabled(hasHistory || ((canUndo || canRedo) && !canvas.regionCaptureMode()));
    const bool editingText = canvas.textMark().has_value();
    if (undo_) {
        undo_->setVisible(true);
        undo_->setCommandEnabled(desktopSession_ && !editingText ? canUndo : canvas.canUndoEditing());
    }
    if (redo_) {
        redo_->setVisible(true);
        redo_->setCommandEnabled(desktopSession_ && !editingText ? canRedo : canvas.canRedoEditing());
    }
}

QList<ActionButton*> taskHistoryCommands(CanvasView* canvas, bool desktopSession, TaskCommandHooks hooks,
                                         NotificationCenter& center) {
    QPointer<CanvasView> weak(canvas);
    auto onCanvas = [weak](std::function<void(CanvasView&)> work) {
        return [weak, work] {
            if (weak && work)
                work(*weak);
        };
    };
    ActionButton* clear = commandIconButton(QStringLiteral("Clear annotations and history"),
                                            QStringLiteral("paintbrush"), onCanvas(hooks.clearAllToInitial));
    clear->setObjectName(QStringLiteral("task-clear-history"));
    clear->setUnavailableReason(QStringLiteral("There are no annotations or history to clear."));
    ActionButton* restore = commandIconButton(
        QStringLiteral("Restore initial"), QStringLiteral("zavo.reset-initial"),
        onCanvas([hooks](CanvasView& c) {
            if (c.regionCaptureMode() && hooks.unlockRegionSelection && hooks.unlockRegionSelection(c))
                return;
            if (hooks.restoreInitial)
                hooks.restoreInitial(c);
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
    ActionButton* undo = commandIconButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
                                           onCanvas([](CanvasView& c) { c.undo(); }));
    undo->setObjectName(QStringLiteral("task-undo"));
    undo->setUnavailableReason(QStringLiteral("There is no editing action to undo."));
    ActionButton* redo = commandIconButton(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"),
                                           onCanvas([](CanvasView& c) { c.redo(); }));
    redo->setObjectName(QStringLiteral("task-redo"));
    redo->setUnavailableReason(QStringLiteral("Undo an editing action before using Redo."));

    auto buttons = std::make_shared<CanvasHistoryButtons>(canvas, clear, history, undo, redo, desktopSession,
                                                          std::move(hooks), center);
    buttons->refresh();
    new HistoryButtonsHolder(buttons, undo);
    new HistoryButtonsHolder(buttons, redo);
    return {clear, restore, history, undo, redo};
}

} // namespace zavo

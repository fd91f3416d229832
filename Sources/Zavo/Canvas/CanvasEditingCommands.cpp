/*
 * Ties a canvas's shared undo and redo actions to its own methods, and lets other surfaces ask for
 * the same steps through those actions.
 */
#include "Canvas/CanvasEditingCommands.h"

#include "Canvas/CanvasView.h"

#include <QAction>

namespace zavo {

EditingCommandActions& canvasEditingCommands(CanvasView& canvas) {
    // Connecting a second time would make one trigger undo twice.
    if (EditingCommandActions* existing = EditingCommandActions::find(&canvas))
        return *existing;
    auto* commands = new EditingCommandActions(&canvas);
    CanvasView* view = &canvas;
    QObject::connect(commands->undo(), &QAction::triggered, view, [view] { view->undo(); });
    QObject::connect(commands->redo(), &QAction::triggered, view, [view] { view->redo(); });
    return *commands;
}

void runCanvasHistoryStep(CanvasView& canvas, EditingCommand command) {
    const bool forward = command == EditingCommand::redo;
    QAction* action =
        canvasEditingCommands(canvas).action(forward ? EditingCommand::redo : EditingCommand::undo);
    // A disabled QAction ignores `trigger()`, so the step then goes straight to the canvas.
    if (action->isEnabled())
        action->trigger();
    else if (forward)
        canvas.redo();
    else
        canvas.undo();
}

} // namespace zavo

#pragma once

#include "Kit/EditingCommandActions.h"

namespace zavo {

class CanvasView;

// The shared commands of the task a canvas shows, made on the first request and owned by the canvas.
// Undo and redo are routed here, once, to the canvas; the task's row first lets the property fields end
// their editing (an open composition keeps its edit). The other commands belong to the task's controller,
// which connects them where it builds the task.
EditingCommandActions& canvasEditingCommands(CanvasView& canvas);

// Undo or redo (`command`) of the canvas through its shared command, for a surface with its own rule for
// when the step may be asked for (the main menu, the history window, the desktop's More menu): the state
// the task's bars show does not refuse it; the canvas then takes the step itself, as it always did there.
void runCanvasHistoryStep(CanvasView& canvas, EditingCommand command);

} // namespace zavo

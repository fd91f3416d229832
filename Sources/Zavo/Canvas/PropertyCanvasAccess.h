#pragma once

#include "Document/InkStyle.h"

#include <optional>

namespace zavo {

class CanvasView;
class SceneModel;

// The style every property control shows and edits: the one selected mark's style while the select tool
// has exactly one mark selected and no text is being edited; otherwise the model's current style (which
// is the edited text's style while a text editor is open). Read afresh on every use.
InkStyle propertyInkStyle(const SceneModel& model, const CanvasView* canvas);

// What the property controls need of a canvas, in one place, so the controls stay the same when the
// canvas grows its own text-editing undo and field bookkeeping.
namespace propertyCanvas {

// True while the canvas has an annotation text editor open.
bool hasTextEditor(const CanvasView* canvas);
// True while an input method composes in a property field of the canvas's window or of its input
// windows. The canvas's own text editor is not counted: the canvas refuses styles itself meanwhile.
bool hasMarkedFieldText(const CanvasView* canvas);
// Applies a style to the text being edited (one step of that text's own undo, no history action), else
// to the current tool and the editable selection (one history action when objects change). False when
// the canvas cannot take it now, for example while a composition is open.
bool updateEditingStyle(CanvasView& canvas, const InkStyle& style);
// A slider's live preview: begin (false when the canvas cannot take a style now; an edited text is
// committed first), any number of previews the canvas shows on the selection without recording
// anything, and one finish that records the final style as one history action. A gesture cancelled on
// the canvas meanwhile ends the preview, and the finish then applies nothing.
bool beginPropertyStylePreview(CanvasView& canvas);
void previewPropertyStyle(CanvasView& canvas, const InkStyle& style);
bool finishPropertyStylePreview(CanvasView& canvas, const InkStyle& style);
// Locks new and selected rectangles and ellipses to `ratio` (width over height), or frees them.
bool setShapeAspectRatio(CanvasView& canvas, std::optional<double> ratio);
// Hands the keyboard back to the canvas (its text editor first) when it is in a window.
void focusCanvas(CanvasView* canvas);

} // namespace propertyCanvas

} // namespace zavo

#pragma once

#include "Properties/PropertyGroupPlan.h"

#include <QString>
#include <functional>
#include <optional>

namespace zavo {

class AnnotationCommandScrollView;
class CanvasView;
class SceneModel;

// What the property bar asks of the window that hosts it. Every member may be left empty; the bar then
// does without (no toast, no style panel).
struct PropertyBarServices {
    // Shows a short notice; the English text is the localizer key.
    std::function<void(const QString& key)> toast;
    // Opens the style panel of the model, its text background section first when asked.
    std::function<void(bool focusTextBackground)> showStyle;
    // Opens the custom ratio editor under `title` (English, the localizer key) at the current ratio;
    // `changed` returns whether the canvas took one. Without it the bar opens the kit's editor itself.
    std::function<void(const QString& title, std::optional<double> ratio,
                       std::function<bool(double)> changed)>
        showCustomRatio;
};

// The state the bar is decided from, read from the model and its canvas now.
PropertyBarState propertyBarState(const SceneModel& model, const CanvasView* canvas);

// The property strip of the current tool or selection, built in one go. The host puts it under its tool
// row and replaces it whenever the canvas calls `onToolChanged`; between rebuilds the controls follow
// the model's notices. The canvas's `onToolChanged` is called from a queued call, never from inside one
// of the bar's own controls, so the host may delete the old bar at once.
AnnotationCommandScrollView* annotationProperties(SceneModel& model, CanvasView& canvas,
                                                  PropertyBarServices services = {});

// Opens the style panel of the task that shows `canvas`, as the "Custom color and outline…" of its property
// bar does (windows of the task other than its own, such as "Layers", open it through here); false when
// no property bar of the canvas named one.
bool showCanvasStyle(CanvasView& canvas, bool focusTextBackground);
// Names the style panel opener of the task that shows `canvas`; a property bar built with one names it too.
// A task whose bar is not always built (the region overlay while it selects) names it itself.
void setCanvasStyleOpener(CanvasView& canvas, std::function<void(bool focusTextBackground)> open);

} // namespace zavo

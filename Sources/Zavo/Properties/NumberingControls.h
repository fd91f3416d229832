#pragma once

#include "Document/ToolKinds.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace zavo {

class CanvasView;
class SceneModel;

// Where numbering of number marks or numbered arrows continues, and restarting it at a typed number.
namespace numbering {

inline constexpr std::int64_t maximumNumber = 1000000;

// Asked before every change; false refuses it.
using Valid = std::function<bool()>;
// Run after every recorded change.
using Applied = std::function<void()>;

// The number numbering continues from, in decimal digits.
QString currentText(const SceneModel& model, Tool tool);
// None when the text is a number from 1 to 1000000 that `tool` may restart at; else the message.
std::optional<QString> validate(const SceneModel& model, Tool tool, const QString& text);
// Records the restart as one history action; false when nothing was recorded.
bool restart(SceneModel& model, CanvasView* canvas, Tool tool, const QString& text, const Valid& valid,
             const Applied& applied);
// The first number from `start` on that is not reserved; none when the start is outside 1...1000000 or
// every number up to 1000000 is reserved.
std::optional<std::int64_t> availableArrowNumber(std::int64_t start, const QSet<std::int64_t>& reserved);

} // namespace numbering

// The "Next number" row: a field with a stepper applying the typed number as it is typed. Its field is
// named "property-arrow-start" for arrows and "property-number-start" otherwise.
QWidget* numberSequenceControl(
    SceneModel& model, CanvasView* canvas, Tool tool, numbering::Valid valid = [] { return true; },
    numbering::Applied applied = [] {});

// The "Numbering" section of the style panel: restart from a number and, for numbered arrows,
// "Renumber arrows". None without a canvas, while text is edited, or when the selected mark's tool
// (else the current tool) is neither number nor a numbered arrow. `toast` shows the renumbering notice.
QWidget* numberingSettings(SceneModel& model, CanvasView* canvas, numbering::Valid valid,
                           numbering::Applied applied, std::function<void(const QString&)> toast = {});

} // namespace zavo

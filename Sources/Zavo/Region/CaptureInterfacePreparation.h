#pragma once

#include "Capture/CaptureResizeHandle.h"

#include <QCursor>
#include <QStringList>
#include <functional>

namespace zavo {

// Warms up, after launch, what the first capture draws: the tool and command symbols and the selection's
// resize cursors, one item per turn of the event loop so that no turn is held up.
namespace CaptureInterfacePreparation {

inline constexpr int symbolCount = 25;
inline constexpr int itemCount = symbolCount + 8;

// The tools' symbols in command-bar order, then the capture commands' symbols.
const QStringList& symbols();
// Set by the launch sequence before it starts the chain, so that the chain runs once per process.
bool& scheduled();
// Prepares item `index` on a later turn of the event loop, and through it every later item.
void prepareNext(int index);
// What each prepared item is handed to, for tests: the symbol name, or the handle's position.
void setObserver(std::function<void(int index)> observer);

} // namespace CaptureInterfacePreparation

// The resize cursor of each selection handle, made once and kept.
namespace CaptureSelectionCursor {

const QCursor& resize(CaptureResizeHandle handle);

} // namespace CaptureSelectionCursor

} // namespace zavo

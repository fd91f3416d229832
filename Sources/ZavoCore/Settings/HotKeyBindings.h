#pragma once

#include "Settings/GlobalAction.h"
#include "Settings/KeyBinding.h"

#include <QByteArray>
#include <map>
#include <optional>

namespace zavo {

// The shortcut of every configured action; an action without an entry has no shortcut.
using HotKeyTable = std::map<GlobalAction, KeyBinding>;

namespace hotkeys {

// The factory shortcuts: Super+Alt+D, Super+Alt+H, Super+R, Super+Alt+S and Super+Alt+Q.
const HotKeyTable& defaultBindings();

// Whether the key may be combined with Option alone: Return, Tab, Space, keypad Enter, the navigation
// and arrow keys and F1 to F20.
bool allowsOptionAlone(std::uint32_t keyCode);

// Throws HotKeyError::unsafeBinding for a combination that would take a key other programs need: a key
// code above 127, Escape, a modifier bit outside the four known ones, or no Command or Control (Option
// alone only with the keys above).
void validateSafety(const KeyBinding& binding);

// The stored configuration: one JSON object from action name to {"keyCode":..,"modifiers":..}. Entries
// under names that are no action are skipped. None when the data is not such an object as a whole
// (not JSON, a value that is no binding object, a field missing or not an unsigned 32-bit integer).
std::optional<HotKeyTable> decodeConfiguration(const QByteArray& data);
QByteArray encodeConfiguration(const HotKeyTable& table);

} // namespace hotkeys

} // namespace zavo

#pragma once

#include <QString>

namespace zavo {

class DefaultsStore;

// The appearance the user chose for the program's windows ("interfaceAppearance"): light, dark, or
// whatever the desktop uses.
enum class InterfaceAppearance { system, light, dark };

namespace interfaceAppearance {

inline constexpr const char* key = "interfaceAppearance";

// "light" and "dark" as stored; anything else, or nothing, follows the system.
InterfaceAppearance stored(const DefaultsStore& defaults);
// Gives every window the palette of the appearance; `system` puts back the palette the program
// started with (the desktop's own).
void apply(InterfaceAppearance appearance);

} // namespace interfaceAppearance

} // namespace zavo

#pragma once

#include <cstdint>
#include <optional>

namespace zavo::keypositions {

// Stored key codes name key positions on the keyboard, whatever the layout. The Linux input layer
// numbers the same positions its own way (evdev codes); X servers with the evdev or libinput driver
// use these codes plus 8 as their key codes.
std::optional<std::uint32_t> evdevCode(std::uint32_t keyCode);
std::optional<std::uint32_t> keyCodeOfEvdev(std::uint32_t evdevCode);

inline constexpr std::uint32_t x11KeycodeOffset = 8;

} // namespace zavo::keypositions

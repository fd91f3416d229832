#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace zavo {

// Tells a new press of a grabbed key from the presses its repeat makes while it is held. A client that
// asked for detectable repeat gets further presses without releases; any other client gets a release
// and a press carrying the same server time for each repeat.
class KeyRepeatFilter {
public:
    // True for a press the user made, false for a repeat.
    bool pressed(std::uint8_t keycode, std::uint32_t time) {
        const bool repeat = held_ == keycode || (lastRelease_ && *lastRelease_ == std::pair{keycode, time});
        held_ = keycode;
        return !repeat;
    }
    void released(std::uint8_t keycode, std::uint32_t time) {
        if (held_ == keycode)
            held_.reset();
        lastRelease_ = std::pair{keycode, time};
    }

private:
    std::optional<std::uint8_t> held_;
    std::optional<std::pair<std::uint8_t, std::uint32_t>> lastRelease_;
};

} // namespace zavo

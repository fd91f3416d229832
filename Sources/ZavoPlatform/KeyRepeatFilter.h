#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace zavo {

// Tells a new press of a grabbed key from the presses its repeat makes while it is held. A client that
// asked for detectable repeat gets further presses without releases; any other client gets a release
// and a press carrying the same server time for each repeat.
//
// The release can also go elsewhere: a window that grabs the whole keyboard while the key is down (the
// region overlay a shortcut opens) takes it. A key counts as held only while its presses keep coming
// quicker than any repeat delay; a press after a longer silence is a new one, so a lost release never
// silences the shortcut for good.
class KeyRepeatFilter {
public:
    // A little longer than the X server's usual delay before a held key starts repeating (660 ms).
    static constexpr std::uint32_t longestRepeatGap = 700;

    // True for a press the user made, false for a repeat.
    bool pressed(std::uint8_t keycode, std::uint32_t time) {
        const bool stillHeld = held_ == keycode && time - lastPress_ < longestRepeatGap;
        const bool repeat = stillHeld || (lastRelease_ && *lastRelease_ == std::pair{keycode, time});
        held_ = keycode;
        lastPress_ = time;
        return !repeat;
    }
    void released(std::uint8_t keycode, std::uint32_t time) {
        if (held_ == keycode)
            held_.reset();
        lastRelease_ = std::pair{keycode, time};
    }

private:
    std::optional<std::uint8_t> held_;
    std::uint32_t lastPress_ = 0;
    std::optional<std::pair<std::uint8_t, std::uint32_t>> lastRelease_;
};

} // namespace zavo

#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace zavo {

// Tells a new press of a grabbed key from the presses its repeat makes while it is held. A client that
// asked for detectable repeat gets further presses without releases; any other client gets a release
// and a press carrying the same server time for each repeat.
//
// Releases count wherever they go: the window that grabs the whole keyboard while the key is down (the
// region overlay a shortcut opens) takes the release, and it is the program's own. A release can still
// be missed when it goes to another program. The server's repeat timing then decides: a held key first
// repeats after the repeat delay and then at its rate, so a press that comes sooner than the delay
// after the key went down, or later than the rate allows while it repeats, was pressed again by the user.
class KeyRepeatFilter {
public:
    // The X server's usual timing: 660 ms before a held key repeats, then 25 repeats a second.
    static constexpr std::uint32_t defaultDelay = 660;
    static constexpr std::uint32_t defaultInterval = 40;
    // A repeat comes from a server timer: never early, but late on a busy server.
    static constexpr std::uint32_t earlySlack = 20;
    static constexpr std::uint32_t lateSlack = 200;

    // `delay` and `interval` in milliseconds, as the server's keyboard controls give them.
    void setRepeatTiming(std::uint32_t delay, std::uint32_t interval) {
        delay_ = delay;
        interval_ = interval;
    }

    // True for a press the user made, false for a repeat. `time` is the server's, in milliseconds.
    bool pressed(std::uint8_t keycode, std::uint32_t time) {
        bool repeat = lastRelease_ && *lastRelease_ == std::pair{keycode, time};
        if (!repeat && held_ == int{keycode}) {
            // Differences of server times stay right when the 32-bit clock wraps around.
            const std::uint32_t gap = time - lastPress_;
            const std::uint32_t earliest = repeating_ || delay_ < earlySlack ? 0 : delay_ - earlySlack;
            const std::uint32_t latest = (repeating_ ? interval_ : delay_) + lateSlack;
            repeat = gap >= earliest && gap <= latest;
        }
        repeating_ = repeat;
        held_ = keycode;
        lastPress_ = time;
        return !repeat;
    }
    void released(std::uint8_t keycode, std::uint32_t time) {
        if (held_ == int{keycode})
            held_ = noKey;
        lastRelease_ = std::pair{keycode, time};
    }

private:
    std::uint32_t delay_ = defaultDelay;
    std::uint32_t interval_ = defaultInterval;
    // Keycodes are 0 to 255; none is held at -1.
    static constexpr int noKey = -1;
    int held_ = noKey;
    std::uint32_t lastPress_ = 0;
    bool repeating_ = false;
    std::optional<std::pair<std::uint8_t, std::uint32_t>> lastRelease_;
};

} // namespace zavo

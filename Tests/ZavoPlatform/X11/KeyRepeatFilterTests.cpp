/*
 * Replays scripted key presses and releases, each with a server time, through KeyRepeatFilter and
 * counts the presses it lets through. Each table row gives a sequence, the expected count and,
 * where needed, its own repeat timing. The rows cover both ways a held key can repeat, and
 * releases that never arrive.
 */
#include "X11/KeyRepeatFilter.h"

#include <gtest/gtest.h>
#include <vector>

using namespace zavo;

TEST(KeyRepeatFilter, CountsOnePressPerPhysicalPress) {
    struct Event {
        bool press;
        std::uint8_t keycode;
        // Unsigned 32-bit, so it can wrap: from 0xFFFFFF00 to 0x194 is 0x294, or 660, the same gap
        // as from 10 to 670.
        std::uint32_t time;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        // How often pressed() must return true over the whole sequence.
        int presses;
        // The server's repeat delay and interval.
        std::uint32_t delay = KeyRepeatFilter::defaultDelay;
        // The two timings stay last, with defaults, so that a row can leave them out.
        std::uint32_t interval = KeyRepeatFilter::defaultInterval;
    };
    const Case cases[] = {
        {"two separate presses", {{true, 27, 10}, {false, 27, 90}, {true, 27, 400}, {false, 27, 480}}, 2},
        {"detectable repeat: presses without releases",
         {{true, 27, 10}, {true, 27, 670}, {true, 27, 710}, {false, 27, 720}},
         1},
        {"plain repeat: release and press at the same time",
         {{true, 27, 10},
          {false, 27, 670},
          {true, 27, 670},
          {false, 27, 710},
          {true, 27, 710},
          {false, 27, 800}},
         1},
        {"another shortcut while one is held",
         {{true, 27, 10}, {true, 40, 20}, {false, 40, 30}, {false, 27, 40}},
         2},
        {"press again right after a release at another time",
         {{true, 27, 10}, {false, 27, 20}, {true, 27, 21}},
         2},
        {"same time but another key", {{true, 27, 10}, {false, 27, 20}, {true, 40, 20}}, 2},
        // The overlay the shortcut opened grabbed the keyboard and took the release.
        {"release lost to another grab", {{true, 27, 10}, {true, 27, 3000}, {true, 27, 9000}}, 3},
        {"held long: repeats keep coming",
         {{true, 27, 10}, {true, 27, 670}, {true, 27, 700}, {true, 27, 730}, {true, 27, 1500}},
         2},
        {"server time wraps around", {{true, 27, 0xFFFFFF00u}, {true, 27, 0x194}}, 1},
        // The release went to another program: a press sooner than any repeat could come is the user's.
        {"release missed, pressed again before the repeat delay", {{true, 27, 10}, {true, 27, 300}}, 2},
        {"release missed after repeating, pressed again soon",
         {{true, 27, 10}, {true, 27, 670}, {true, 27, 710}, {true, 27, 1000}},
         2},
        {"a quicker repeat set by the user",
         {{true, 27, 10}, {true, 27, 210}, {true, 27, 240}, {false, 27, 250}, {true, 27, 400}},
         2,
         200,
         30},
        {"a quicker repeat set by the user, release missed", {{true, 27, 10}, {true, 27, 110}}, 2, 200, 30},
    };
    for (const auto& c : cases) {
        // A new filter for each row: several rows end with key 27 unreleased, and the next starts
        // again at an early time.
        KeyRepeatFilter filter;
        // Set before the first event, so the whole sequence is judged by the row's timing.
        filter.setRepeatTiming(c.delay, c.interval);
        int presses = 0;
        for (const auto& event : c.events) {
            if (!event.press)
                filter.released(event.keycode, event.time);
            else if (filter.pressed(event.keycode, event.time))
                ++presses;
        }
        // A mismatch is reported by row name and the remaining rows still run.
        EXPECT_EQ(presses, c.presses) << c.name;
    }
}

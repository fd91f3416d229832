#pragma once

#include "Capture/CaptureDeadline.h"

#include <functional>
#include <vector>

namespace zavo::test {

// Capture timers that fire only when the test says so.
class ManualClock : public CaptureClock {
public:
    void schedule(double seconds, std::function<void()> fire) override {
        delays.push_back(seconds);
        timers.push_back(std::move(fire));
    }
    void fireAll() {
        auto pending = std::move(timers);
        timers.clear();
        for (auto& fire : pending)
            fire();
    }
    std::vector<double> delays;
    std::vector<std::function<void()>> timers;
};

} // namespace zavo::test

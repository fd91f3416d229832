#pragma once

#include <functional>
#include <memory>

namespace zavo {

// A wait that can be called off. Cancelling after the action ran, or twice, does nothing.
class ScheduledTask {
public:
    virtual ~ScheduledTask() = default;
    virtual void cancel() = 0;
};

// Time for the kit's delays (tooltip waits, the progress panel's 0.8 seconds): the current uptime and
// one-shot actions on the main thread. The program uses the real clock; tests step a manual one.
class KitClock {
public:
    virtual ~KitClock() = default;
    // Seconds since an arbitrary fixed moment; never goes back.
    virtual double now() const = 0;
    // Runs `action` once on the main thread `seconds` from now unless the returned task is cancelled.
    virtual std::shared_ptr<ScheduledTask> schedule(double seconds, std::function<void()> action) = 0;

    // The process's real clock, over Qt's monotonic timer and single-shot timers.
    static KitClock& system();
};

} // namespace zavo

#pragma once

#include "Window/InstallerFlow.h"

#include <functional>
#include <memory>

namespace zavo::installer {

// Waits for the running copies to go, polling up to `maximumPolls` times `interval` seconds apart. It
// never forces a copy to quit. Whoever starts it keeps the only strong reference: once that is dropped
// or `cancel` is called, the wait stops silently at its next poll.
class RunningCopiesWait : public std::enable_shared_from_this<RunningCopiesWait> {
public:
    static constexpr int maximumPolls = 240;
    static constexpr double interval = 0.5;

    struct Handlers {
        // True while any copy still runs.
        std::function<bool()> anyRunning;
        std::function<void()> gone;
        std::function<void()> expired;
    };

    static std::shared_ptr<RunningCopiesWait> start(std::shared_ptr<InstallerClock> clock, Handlers handlers);

    void cancel();
    bool isCancelled() const { return cancelled_; }
    int polls() const { return polls_; }

private:
    RunningCopiesWait(std::shared_ptr<InstallerClock> clock, Handlers handlers)
        : clock_(std::move(clock)), handlers_(std::move(handlers)) {}
    static void poll(const std::weak_ptr<RunningCopiesWait>& weak);

    std::shared_ptr<InstallerClock> clock_;
    Handlers handlers_;
    std::shared_ptr<InstallerTimer> sleep_;
    int polls_ = 0;
    bool cancelled_ = false;
};

} // namespace zavo::installer

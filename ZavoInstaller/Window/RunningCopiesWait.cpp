/*
 * Asks `anyRunning` at once and again after each sleep, until it answers false, the polls run out
 * or the wait is cancelled. At most one of `gone` and `expired` is called, since `cancelled_` is
 * set before either.
 */
#include "Window/RunningCopiesWait.h"

namespace zavo::installer {

std::shared_ptr<RunningCopiesWait> RunningCopiesWait::start(std::shared_ptr<InstallerClock> clock,
                                                            Handlers handlers) {
    std::shared_ptr<RunningCopiesWait> wait(new RunningCopiesWait(std::move(clock), std::move(handlers)));
    poll(wait);
    return wait;
}

void RunningCopiesWait::cancel() {
    cancelled_ = true;
    if (sleep_)
        sleep_->cancel();
    sleep_.reset();
}

void RunningCopiesWait::poll(const std::weak_ptr<RunningCopiesWait>& weak) {
    auto wait = weak.lock();
    if (!wait || wait->cancelled_)
        return;
    if (wait->polls_ == maximumPolls) {
        // The last poll's sleep is over: about two minutes in all.
        wait->cancelled_ = true;
        if (wait->handlers_.expired)
            wait->handlers_.expired();
        return;
    }
    ++wait->polls_;
    if (!wait->handlers_.anyRunning()) {
        wait->cancelled_ = true;
        if (wait->handlers_.gone)
            wait->handlers_.gone();
        return;
    }
    // The callback holds only the weak reference, so a pending sleep does not keep a dropped wait
    // alive.
    wait->sleep_ = wait->clock_->schedule(interval, [weak] { poll(weak); });
}

} // namespace zavo::installer

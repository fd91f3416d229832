/*
 * Runs scheduled callbacks on one worker thread, earliest due time first. schedule inserts into a
 * map ordered by due time and wakes the worker, which sleeps until the first entry is due. The
 * lock guards the timers and the stop flag.
 */
#include "Capture/CaptureDeadline.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

namespace zavo {

struct CaptureTimerClock::State {
    std::mutex lock;
    std::condition_variable wake;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers;
    bool stopping = false;
    std::thread worker;

    void run() {
        std::unique_lock guard(lock);
        while (!stopping) {
            if (timers.empty()) {
                wake.wait(guard);
                continue;
            }
            const auto next = timers.begin()->first;
            if (std::chrono::steady_clock::now() < next) {
                wake.wait_until(guard, next);
                // Starts over after each wake, since an earlier timer or the stop flag may have
                // arrived meanwhile.
                continue;
            }
            // Taken out of the map before unlocking, so the callback may itself call schedule. A
            // slow callback delays the timers after it.
            auto fire = std::move(timers.begin()->second);
            timers.erase(timers.begin());
            guard.unlock();
            fire();
            guard.lock();
        }
    }
};

CaptureTimerClock::CaptureTimerClock() : state_(std::make_shared<State>()) {
    state_->worker = std::thread([state = state_] { state->run(); });
}

CaptureTimerClock::~CaptureTimerClock() {
    {
        std::lock_guard guard(state_->lock);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    // Waits for a callback in progress; timers still pending are dropped without firing.
    state_->worker.join();
}

void CaptureTimerClock::schedule(double seconds, std::function<void()> fire) {
    const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
    {
        std::lock_guard guard(state_->lock);
        state_->timers.emplace(std::chrono::steady_clock::now() + delay, std::move(fire));
    }
    state_->wake.notify_all();
}

CaptureTimerClock& CaptureTimerClock::shared() {
    static auto* clock = new CaptureTimerClock;
    return *clock;
}

} // namespace zavo

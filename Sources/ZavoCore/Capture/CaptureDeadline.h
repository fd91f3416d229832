#pragma once

#include "Capture/CaptureError.h"
#include "Foundation/OperationCancellation.h"

#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zavo {

// How a capture request is raced against time
// -------------------------------------------
// A request to the window system answers through a callback, on whatever thread it likes, or never.
// `withCaptureDeadline` races that callback against a timer and against the cancellation of the
// caller's token; the first of the three to report decides, and the caller's completion runs exactly
// once. `CaptureRequestGate` lets one single-image request run at a time and keeps a request that
// outlived its caller from overlapping the next. Neither ever calls out while holding its lock.

// The source of deadline timers; tests drive a fake one by hand.
class CaptureClock {
public:
    virtual ~CaptureClock() = default;
    // Runs `fire` once, `seconds` from now, on a thread of the clock's own. A timer is never
    // cancelled.
    virtual void schedule(double seconds, std::function<void()> fire) = 0;
};

// The real clock: one background thread that fires every timer in deadline order.
class CaptureTimerClock : public CaptureClock {
public:
    CaptureTimerClock();
    ~CaptureTimerClock() override;
    void schedule(double seconds, std::function<void()> fire) override;
    // The process-wide clock, never destroyed: timers may still be pending when the program ends.
    static CaptureTimerClock& shared();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The one-shot result holder of one race. A result that arrives before the caller's handle is
// installed waits in `pendingResult` and is handed over by `install`.
template <class T> class CaptureContinuation {
public:
    using Handle = std::function<void(AsyncResult<T>)>;

    void install(Handle handle) {
        std::unique_lock guard(lock_);
        if (!pendingResult_) {
            continuation_ = std::move(handle);
            return;
        }
        auto result = std::move(*pendingResult_);
        pendingResult_.reset();
        guard.unlock();
        handle(std::move(result));
    }

    // Only the first call takes effect; later results are released unseen. Any thread.
    void finish(AsyncResult<T> result) {
        std::unique_lock guard(lock_);
        if (finished_)
            return;
        finished_ = true;
        Handle handle = std::move(continuation_);
        continuation_ = nullptr;
        if (!handle) {
            pendingResult_.emplace(std::move(result));
            return;
        }
        guard.unlock();
        handle(std::move(result));
    }

private:
    std::mutex lock_;
    Handle continuation_;
    std::optional<AsyncResult<T>> pendingResult_;
    bool finished_ = false;
};

// Starts the request through `begin` (which must arrange for its completion to be called once, from
// any thread) and calls `resume` once with the first of: the request's result, CaptureError timeout
// `seconds` later (after `onDeadline` ran), or CancellationError when `caller` is cancelled. A caller
// already cancelled fails at once: no timer, no request. `resume` runs on the reporting thread.
template <class T>
void withCaptureDeadline(CaptureClock& clock, const std::shared_ptr<OperationCancellation>& caller,
                         double seconds, std::function<void()> onDeadline,
                         std::function<void(std::function<void(AsyncResult<T>)>)> begin,
                         std::function<void(AsyncResult<T>)> resume) {
    if (caller && caller->isCancelled()) {
        resume(AsyncResult<T>::cancelled());
        return;
    }
    auto continuation = std::make_shared<CaptureContinuation<T>>();
    // The cancellation handler lives while the caller waits; resuming removes it.
    auto observer = std::make_shared<std::optional<QUuid>>();
    auto observerLock = std::make_shared<std::mutex>();
    continuation->install(
        [caller, observer, observerLock, resume = std::move(resume)](AsyncResult<T> result) {
            std::optional<QUuid> id;
            {
                std::lock_guard guard(*observerLock);
                id = *observer;
                observer->reset();
            }
            if (caller && id)
                caller->removeCancellationObserver(*id);
            resume(std::move(result));
        });
    if (caller) {
        const QUuid id = caller->observeCancellation(
            [continuation] { continuation->finish(AsyncResult<T>::cancelled()); });
        std::lock_guard guard(*observerLock);
        *observer = id;
    }
    if (caller && caller->isCancelled()) {
        continuation->finish(AsyncResult<T>::cancelled());
        return;
    }
    clock.schedule(seconds, [continuation, onDeadline = std::move(onDeadline)] {
        if (onDeadline)
            onDeadline();
        continuation->finish(AsyncResult<T>::failure(std::make_exception_ptr(CaptureError::timeout())));
    });
    begin([continuation](AsyncResult<T> result) { continuation->finish(std::move(result)); });
}

// One single-image request at a time. Held from `acquire` until the request's own completion, its
// deadline, or a failure before it began, whichever comes first; release compares tokens, so a late
// completion of an old request never frees the gate for a newer one.
class CaptureRequestGate {
public:
    CaptureRequestGate() : state_(std::make_shared<State>()) {}

    // Throws CaptureError busy while another token holds the gate.
    QUuid acquire() { return acquire(state_); }
    void release(const QUuid& token) { release(state_, token); }
    bool isHeld() const {
        std::lock_guard guard(state_->lock);
        return state_->owner.has_value();
    }

    template <class T>
    void perform(CaptureClock& clock, const std::shared_ptr<OperationCancellation>& caller, double seconds,
                 std::function<void(std::function<void(AsyncResult<T>)>)> begin,
                 std::function<void(AsyncResult<T>)> resume) {
        if (caller && caller->isCancelled()) {
            resume(AsyncResult<T>::cancelled());
            return;
        }
        QUuid token;
        try {
            token = acquire(state_);
        } catch (const CaptureError&) {
            resume(AsyncResult<T>::failure(std::current_exception()));
            return;
        }
        auto state = state_;
        auto started = std::make_shared<std::atomic<bool>>(false);
        withCaptureDeadline<T>(
            clock, caller, seconds, [state, token] { release(state, token); },
            [state, token, started, begin = std::move(begin)](std::function<void(AsyncResult<T>)> done) {
                started->store(true);
                begin([state, token, done = std::move(done)](AsyncResult<T> result) {
                    release(state, token);
                    done(std::move(result));
                });
            },
            [state, token, started, resume = std::move(resume)](AsyncResult<T> result) {
                if (!result.hasValue() && !started->load())
                    release(state, token);
                resume(std::move(result));
            });
    }

private:
    struct State {
        mutable std::mutex lock;
        std::optional<QUuid> owner;
    };

    static QUuid acquire(const std::shared_ptr<State>& state) {
        std::lock_guard guard(state->lock);
        if (state->owner)
            throw CaptureError::busy();
        state->owner = QUuid::createUuid();
        return *state->owner;
    }
    static void release(const std::shared_ptr<State>& state, const QUuid& token) {
        std::lock_guard guard(state->lock);
        if (state->owner == token)
            state->owner.reset();
    }

    std::shared_ptr<State> state_;
};

} // namespace zavo

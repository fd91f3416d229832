#include "Capture/CaptureDeadline.h"
#include "CaptureTestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zavo {
namespace {

using test::ManualClock;

using Done = std::function<void(AsyncResult<int>)>;

// Remembers every resumption of the caller.
struct Caller {
    std::vector<AsyncResult<int>> results;
    std::function<void(AsyncResult<int>)> resume() {
        return [this](AsyncResult<int> result) {
            results.push_back(std::move(result));
        };
    }
    CaptureError::Kind onlyError() const {
        EXPECT_EQ(results.size(), 1u);
        try {
            results.front().get();
        } catch (const CaptureError& error) {
            return error.kind();
        } catch (...) {
        }
        ADD_FAILURE() << "not a capture error";
        return CaptureError::Kind::invalidImage;
    }
};

TEST(CaptureDeadline, FirstReporterWinsAndTheCallerResumesOnce) {
    enum class First { result, deadline, cancellation };
    for (const First first : {First::result, First::deadline, First::cancellation}) {
        SCOPED_TRACE(static_cast<int>(first));
        ManualClock clock;
        auto token = OperationCancellation::make();
        Caller caller;
        Done request;
        int deadlines = 0;
        withCaptureDeadline<int>(
            clock, token, 12, [&] { ++deadlines; }, [&](Done done) { request = std::move(done); },
            caller.resume());
        ASSERT_EQ(clock.delays, std::vector<double>{12});
        ASSERT_TRUE(request);

        const auto reportAll = [&](First which) {
            if (which == First::result)
                request(AsyncResult<int>::success(7));
            if (which == First::deadline)
                clock.fireAll();
            if (which == First::cancellation)
                token->cancel();
        };
        reportAll(first);
        for (const First other : {First::result, First::deadline, First::cancellation})
            if (other != first)
                reportAll(other);

        ASSERT_EQ(caller.results.size(), 1u);
        if (first == First::result) {
            EXPECT_EQ(caller.results[0].get(), 7);
        } else if (first == First::deadline) {
            EXPECT_EQ(caller.onlyError(), CaptureError::Kind::timeout);
        } else {
            EXPECT_TRUE(caller.results[0].isCancelled());
        }
        // The timer is never withdrawn: it fires and runs its deadline step whoever won.
        EXPECT_EQ(deadlines, 1);
        // Resuming removed the cancellation handler from the token.
        EXPECT_EQ(token->observerCount(), 0);
    }
}

TEST(CaptureDeadline, AlreadyCancelledCallerStartsNothing) {
    ManualClock clock;
    auto token = OperationCancellation::make();
    token->cancel();
    Caller caller;
    bool began = false;
    withCaptureDeadline<int>(
        clock, token, 12, nullptr, [&](Done) { began = true; }, caller.resume());
    EXPECT_FALSE(began);
    EXPECT_TRUE(clock.timers.empty());
    ASSERT_EQ(caller.results.size(), 1u);
    EXPECT_TRUE(caller.results[0].isCancelled());
}

TEST(CaptureDeadline, ResultBeforeInstallIsHandedOverByInstall) {
    CaptureContinuation<int> continuation;
    continuation.finish(AsyncResult<int>::success(3));
    continuation.finish(AsyncResult<int>::success(4));
    Caller caller;
    continuation.install(caller.resume());
    ASSERT_EQ(caller.results.size(), 1u);
    EXPECT_EQ(caller.results[0].get(), 3);
}

TEST(CaptureDeadline, NothingIsCalledUnderALock) {
    // A request that answers at once, and a caller that reports again from inside its resumption: a
    // lock held while calling out would deadlock here.
    ManualClock clock;
    auto continuation = std::make_shared<CaptureContinuation<int>>();
    int resumed = 0;
    continuation->install([&](AsyncResult<int>) {
        ++resumed;
        continuation->finish(AsyncResult<int>::success(2));
    });
    continuation->finish(AsyncResult<int>::success(1));
    EXPECT_EQ(resumed, 1);

    CaptureRequestGate gate;
    Caller caller;
    gate.perform<int>(
        clock, nullptr, 12, [](Done done) { done(AsyncResult<int>::success(5)); },
        [&](AsyncResult<int> result) {
            // The gate is already free when the caller hears of the result.
            EXPECT_FALSE(gate.isHeld());
            caller.results.push_back(std::move(result));
        });
    ASSERT_EQ(caller.results.size(), 1u);
    EXPECT_EQ(caller.results[0].get(), 5);
}

TEST(CaptureDeadline, ConcurrentReportersResumeExactlyOnce) {
    for (int round = 0; round < 200; ++round) {
        ManualClock clock;
        auto token = OperationCancellation::make();
        std::atomic<int> resumed{0};
        Done request;
        withCaptureDeadline<int>(
            clock, token, 12, nullptr, [&](Done done) { request = std::move(done); },
            [&](AsyncResult<int>) { resumed.fetch_add(1); });
        std::thread a([&] { request(AsyncResult<int>::success(1)); });
        std::thread b([&] { clock.fireAll(); });
        std::thread c([&] { token->cancel(); });
        a.join();
        b.join();
        c.join();
        ASSERT_EQ(resumed.load(), 1);
    }
}

TEST(CaptureRequestGate, SecondRequestIsBusyAndStartsNothing) {
    ManualClock clock;
    CaptureRequestGate gate;
    Done first;
    Caller firstCaller;
    gate.perform<int>(
        clock, nullptr, 12, [&](Done done) { first = std::move(done); }, firstCaller.resume());

    Caller second;
    bool secondBegan = false;
    gate.perform<int>(
        clock, nullptr, 12, [&](Done) { secondBegan = true; }, second.resume());
    EXPECT_FALSE(secondBegan);
    EXPECT_EQ(second.onlyError(), CaptureError::Kind::busy);
    EXPECT_TRUE(gate.isHeld());
    EXPECT_TRUE(firstCaller.results.empty());

    first(AsyncResult<int>::success(1));
    EXPECT_FALSE(gate.isHeld());
    EXPECT_EQ(firstCaller.results.size(), 1u);
}

TEST(CaptureRequestGate, LateCallbackFreesNoNewerRequest) {
    ManualClock clock;
    CaptureRequestGate gate;
    Done stale;
    Caller old;
    gate.perform<int>(
        clock, nullptr, 12, [&](Done done) { stale = std::move(done); }, old.resume());

    clock.fireAll(); // the deadline: the caller hears timeout and the gate is free again
    EXPECT_EQ(old.onlyError(), CaptureError::Kind::timeout);
    EXPECT_FALSE(gate.isHeld());

    Done current;
    Caller newer;
    gate.perform<int>(
        clock, nullptr, 12, [&](Done done) { current = std::move(done); }, newer.resume());
    ASSERT_TRUE(gate.isHeld());

    stale(AsyncResult<int>::success(9));
    EXPECT_TRUE(gate.isHeld()) << "the old request's callback freed the newer request's gate";
    EXPECT_EQ(old.results.size(), 1u) << "the late value reached the old caller";
    EXPECT_TRUE(newer.results.empty());

    current(AsyncResult<int>::success(10));
    EXPECT_FALSE(gate.isHeld());
    EXPECT_EQ(newer.results.at(0).get(), 10);
}

TEST(CaptureRequestGate, CancellationBeforeAndAfterTheRequestBegan) {
    // Cancelled before: nothing starts, the gate is released at once.
    {
        ManualClock clock;
        CaptureRequestGate gate;
        auto token = OperationCancellation::make();
        token->cancel();
        Caller caller;
        bool began = false;
        gate.perform<int>(
            clock, token, 12, [&](Done) { began = true; }, caller.resume());
        EXPECT_FALSE(began);
        EXPECT_FALSE(gate.isHeld());
        EXPECT_TRUE(caller.results.at(0).isCancelled());
    }
    // Cancelled after it began: the caller resumes at once, the gate stays held until the callback.
    {
        ManualClock clock;
        CaptureRequestGate gate;
        auto token = OperationCancellation::make();
        Done request;
        Caller caller;
        gate.perform<int>(
            clock, token, 12, [&](Done done) { request = std::move(done); }, caller.resume());
        token->cancel();
        EXPECT_TRUE(caller.results.at(0).isCancelled());
        EXPECT_TRUE(gate.isHeld());
        request(AsyncResult<int>::success(1));
        EXPECT_FALSE(gate.isHeld());
        EXPECT_EQ(caller.results.size(), 1u);
    }
}

TEST(CaptureRequestGate, ReleaseWithAStaleTokenChangesNothing) {
    CaptureRequestGate gate;
    const QUuid first = gate.acquire();
    EXPECT_THROW(gate.acquire(), CaptureError);
    gate.release(first);
    const QUuid second = gate.acquire();
    gate.release(first);
    EXPECT_TRUE(gate.isHeld());
    gate.release(second);
    EXPECT_FALSE(gate.isHeld());
}

TEST(CaptureTimerClock, FiresInDeadlineOrder) {
    CaptureTimerClock clock;
    std::mutex lock;
    std::vector<int> order;
    std::atomic<int> fired{0};
    clock.schedule(0.05, [&] {
        std::lock_guard guard(lock);
        order.push_back(2);
        ++fired;
    });
    clock.schedule(0.0, [&] {
        std::lock_guard guard(lock);
        order.push_back(1);
        ++fired;
    });
    for (int i = 0; i < 400 && fired.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard guard(lock);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace zavo

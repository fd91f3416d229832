/*
 * Exercises the contest between cancelling an operation and committing it, which a token decides
 * once. A token starts as preparing; a successful commit moves it to committed, and cancel moves
 * it to cancelled and notifies its observers. A commit that throws puts the token back to
 * preparing, so it can be retried or cancelled. The tests also call the token from inside its own
 * callbacks and commit body, which must not block.
 */
#include "Foundation/OperationCancellation.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace zavo;
using State = OperationCancellation::State;

namespace {

// The callback keeps a pointer to its Counter, so the Counter has to stay alive and in place as
// long as the token may call it.
struct Counter {
    int calls = 0;
    std::function<void()> callback() {
        return [this] {
            ++calls;
        };
    }
};

} // namespace

TEST(OperationCancellation, CancelNotifiesEachObserverOnceAndLateObserversAtOnce) {
    OperationCancellation token;
    Counter first, second, removed;
    token.observeCancellation(first.callback());
    token.observeCancellation(second.callback());
    token.removeCancellationObserver(token.observeCancellation(removed.callback()));

    EXPECT_TRUE(token.cancel());
    // A repeated cancel still answers true, as the token is cancelled, but the counts below stay
    // at 1.
    EXPECT_TRUE(token.cancel());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(removed.calls, 0);
    EXPECT_EQ(token.observerCount(), 0);

    Counter late;
    // On a cancelled token the callback runs within this call and is not kept. The id is still
    // valid to hand to removeCancellationObserver, so callers need no special case.
    const QUuid id = token.observeCancellation(late.callback());
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(late.calls, 1);
    token.removeCancellationObserver(id);
    EXPECT_EQ(token.observerCount(), 0);
    EXPECT_THROW(token.check(), CancellationError);
}

TEST(OperationCancellation, CommitRunsOnlyFromPreparing) {
    struct Case {
        const char* name;
        std::function<void(OperationCancellation&)> setUp;
        bool runs;
    } cases[] = {
        {"fresh", [](OperationCancellation&) {}, true},
        {"cancelled", [](OperationCancellation& t) { t.cancel(); }, false},
        {"committed", [](OperationCancellation& t) { t.commit([] { return 1; }); }, false},
        {"after a failed commit",
         [](OperationCancellation& t) {
             // The exception passes through commit unchanged, and the token must be back in
             // preparing for the row to expect a later commit to run.
             EXPECT_THROW(t.commit([]() -> int { throw std::runtime_error("disk full"); }),
                          std::runtime_error);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationCancellation token;
        c.setUp(token);
        bool ran = false;
        if (c.runs) {
            EXPECT_EQ(token.commit([&] {
                ran = true;
                return 7;
            }),
                      7);
            EXPECT_EQ(token.state(), State::committed);
            EXPECT_NO_THROW(token.check());
            EXPECT_FALSE(token.cancel());
        } else {
            // A refused commit must leave the state alone: a cancelled token stays cancelled and a
            // committed one committed.
            const State before = token.state();
            EXPECT_THROW(token.commit([&] { ran = true; }), CancellationError);
            EXPECT_EQ(token.state(), before);
        }
        EXPECT_EQ(ran, c.runs);
    }
}

TEST(OperationCancellation, FailedCommitLeavesTheTokenCancellable) {
    OperationCancellation token;
    Counter observer;
    token.observeCancellation(observer.callback());
    EXPECT_FALSE(token.hasStartedCommit());

    try {
        token.commit([]() -> int { throw std::runtime_error("rename failed"); });
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "rename failed");
    }
    EXPECT_EQ(token.state(), State::preparing);
    // This flag outlasts the failure although the state is preparing again, and it is what sets
    // this token apart from the untouched one below.
    EXPECT_TRUE(token.hasStartedCommit());
    EXPECT_TRUE(token.cancel());
    EXPECT_EQ(observer.calls, 1);
    EXPECT_TRUE(token.hasStartedCommit());
    // The failed commit's error was news; a cancel after it must not hide it.
    EXPECT_FALSE(token.cancelledBeforeCommit());

    OperationCancellation untouched;
    EXPECT_FALSE(untouched.cancelledBeforeCommit());
    untouched.cancel();
    EXPECT_TRUE(untouched.cancelledBeforeCommit());
}

TEST(OperationCancellation, CancelDuringARunningCommitLoses) {
    OperationCancellation token;
    Counter observer;
    token.observeCancellation(observer.callback());
    bool cancelResult = true;
    const int value = token.commit([&] {
        // The body calls back into the token, and the thread below is joined before the body
        // returns. If commit held a lock that check or cancel needs, this would hang.
        EXPECT_NO_THROW(token.check());
        // From another thread, as a user's Cancel would arrive.
        std::thread([&] { cancelResult = token.cancel(); }).join();
        return 42;
    });
    EXPECT_EQ(value, 42);
    // The cancel came too late, so it answers false and no observer hears of it.
    EXPECT_FALSE(cancelResult);
    EXPECT_EQ(observer.calls, 0);
    EXPECT_EQ(token.state(), State::committed);
}

TEST(OperationCancellation, CallbacksMayCallBackIntoTheToken) {
    auto token = OperationCancellation::make();
    QUuid self;
    bool sawCancelled = false;
    // The id is captured by reference because it is assigned only once observeCancellation
    // returns; by the time cancel runs the callback, it is set.
    self = token->observeCancellation([&] {
        token->removeCancellationObserver(self);
        sawCancelled = token->isCancelled();
        // The token already counts as cancelled here, so this observer is a late one, added while
        // cancel is still notifying.
        token->observeCancellation([] {});
    });
    EXPECT_TRUE(token->cancel());
    EXPECT_TRUE(sawCancelled);
}

/*
 * Checks a queue that runs at most two jobs at once, starts them in the order they were submitted,
 * and hands each outcome to a completion. The tests hold jobs at a Gate to fix what is running,
 * and use spinUntil for state that other threads change. A job's token decides whether it starts
 * and what it reports. The jobs capture locals by reference, so each test waits for jobCount to
 * reach zero before those locals go.
 */
#include "AsyncTestSupport.h"
#include "Output/ImageWorkQueue.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zavo;
using zavo::test::Awaited;
using zavo::test::Gate;
using zavo::test::spinUntil;

namespace {

// Jobs add names on their own threads while the test reads them, so both sides take the lock.
// Reading returns a copy that can be compared without holding it.
class StartLog {
public:
    void add(const std::string& name) {
        std::lock_guard guard(lock_);
        names_.push_back(name);
    }
    std::vector<std::string> names() {
        std::lock_guard guard(lock_);
        return names_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> names_;
};

} // namespace

TEST(ImageWorkQueue, RunsTwoAtATimeInSubmissionOrder) {
    ImageWorkQueue queue;
    StartLog log;
    // Each job waits at its own gate, so it keeps its place in the queue until the test opens that
    // gate.
    Gate gates[4];
    Awaited<std::string> results[4];
    const char* names[] = {"A", "B", "C", "D"};
    auto tokens = std::vector{OperationCancellation::make(), OperationCancellation::make(),
                              OperationCancellation::make(), OperationCancellation::make()};
    for (int i = 0; i < 4; ++i) {
        queue.perform<std::string>(
            tokens[i],
            [&, i] {
                // Logged before the gate, so the log shows which jobs have started and not which
                // have finished.
                log.add(names[i]);
                gates[i].pass();
                return std::string(names[i]);
            },
            results[i].context(), results[i].completion());
    }
    // A and B start together on two threads, so either may log first.
    ASSERT_TRUE(spinUntil([&] { return log.names().size() == 2; }));
    auto firstTwo = log.names();
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ(firstTwo, (std::vector<std::string>{"A", "B"}));

    // Ending B frees one of the two places, and C takes it as the next in line. D cannot start, as
    // A and C now fill both, so the third entry is certain.
    gates[1].open();
    EXPECT_EQ(results[1].wait().get(), "B");
    ASSERT_TRUE(spinUntil([&] { return log.names().size() == 3; }));
    EXPECT_EQ(log.names()[2], "C");

    // Cancelling the waiting D ends it at once while A and C keep running.
    EXPECT_TRUE(tokens[3]->cancel());
    EXPECT_TRUE(results[3].wait().isCancelled());
    // D's outcome came while A was still held at its gate, so cancelling does not wait for a free
    // place.
    EXPECT_FALSE(results[0].arrived());

    gates[0].open();
    gates[2].open();
    EXPECT_EQ(results[0].wait().get(), "A");
    EXPECT_EQ(results[2].wait().get(), "C");
    ASSERT_TRUE(spinUntil([&] { return queue.jobCount() == 0; }));
    // D never ran. Its gate is not opened anywhere, so a D that started would never finish.
    EXPECT_EQ(log.names().size(), 3u);
    // A finished job lets go of its token's observer on its own thread, a moment after it leaves the queue.
    for (const auto& token : tokens)
        EXPECT_TRUE(spinUntil([&] { return token->observerCount() == 0; }));
}

TEST(ImageWorkQueue, CancellationDecidesTheOutcome) {
    struct Case {
        const char* name;
        bool cancelBefore;
        bool cancelDuring;
        bool workThrows;
        // Commits the token before the job is submitted. A later cancel then has no effect, and
        // the job still reports its value.
        bool commitFirst;
        bool expectRun;
        const char* expect; // value, error text, or "cancelled"
    } cases[] = {
        {"plain value", false, false, false, false, true, "done"},
        {"plain error", false, false, true, false, true, "broken"},
        {"cancelled before submission", true, false, false, false, false, "cancelled"},
        {"cancelled while running", false, true, false, false, true, "cancelled"},
        {"own error after cancel", false, true, true, false, true, "cancelled"},
        {"committed token is not cancelled", false, true, false, true, true, "done"},
    };
    ImageWorkQueue queue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto token = OperationCancellation::make();
        if (c.commitFirst)
            token->commit([] {});
        if (c.cancelBefore)
            token->cancel();
        // Atomic because the job's thread writes it and the test's thread reads it.
        std::atomic<bool> ran = false;
        Awaited<std::string> result;
        queue.perform<std::string>(
            token,
            [&] {
                ran = true;
                // Cancels from inside the work, which then carries on to its end. Its value or its
                // own error is dropped and the outcome is a cancellation, unless the token was
                // committed.
                if (c.cancelDuring)
                    token->cancel();
                if (c.workThrows)
                    throw std::runtime_error("broken");
                return std::string("done");
            },
            result.context(), result.completion());
        const auto& outcome = result.wait();
        EXPECT_EQ(ran.load(), c.expectRun);
        if (std::string(c.expect) == "cancelled") {
            EXPECT_TRUE(outcome.isCancelled());
        } else if (outcome.hasValue()) {
            EXPECT_EQ(outcome.get(), c.expect);
        } else {
            // Asking a failed outcome for its value throws the work's own exception, with its type
            // and message kept.
            EXPECT_EQ(test::messageOf<std::runtime_error>([&] { outcome.get(); }), c.expect);
        }
        ASSERT_TRUE(spinUntil([&] { return queue.jobCount() == 0; }));
        // Released on the job's thread just after it leaves the queue.
        EXPECT_TRUE(spinUntil([&] { return token->observerCount() == 0; }));
    }
}

TEST(ImageWorkQueue, DestroyingTheWaitingContextCancelsTheToken) {
    ImageWorkQueue queue;
    Gate gate;
    // These two fill both places, so the job submitted later has to wait. They run without a
    // context or completion, as nobody needs their results.
    auto blockers = std::vector{OperationCancellation::make(), OperationCancellation::make()};
    for (auto& blocker : blockers)
        queue.perform<int>(
            blocker, [&] { return gate.pass(), 0; }, nullptr, nullptr);

    auto token = OperationCancellation::make();
    int otherObserverCalls = 0;
    token->observeCancellation([&] { ++otherObserverCalls; });
    bool delivered = false;
    bool ran = false;
    {
        test::ensureApplication();
        // Destroyed at the end of this block while its job is still waiting, which must cancel the
        // job's token.
        QObject window;
        queue.perform<int>(
            token, [&] { return ran = true, 1; }, &window, [&](AsyncResult<int>) { delivered = true; });
    }
    // Checked without spinning: the token must already be cancelled when the destructor of the
    // context returns.
    EXPECT_TRUE(token->isCancelled());
    // Other observers of the same token hear of the cancellation too, and just once.
    EXPECT_EQ(otherObserverCalls, 1);
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return queue.jobCount() == 0; }));
    // Lets a completion that was posted to this thread arrive, so that the check for no delivery
    // means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(delivered);
}

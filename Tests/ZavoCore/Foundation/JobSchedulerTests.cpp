#include "Foundation/JobScheduler.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace zavo::test {
namespace {

std::atomic<bool> workerStorageReleased{false};

// What a worker keeps in thread-local storage goes only as its thread exits, after its job counted as
// ended; this takes its time doing so.
struct SlowToRelease {
    ~SlowToRelease() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        workerStorageReleased = true;
    }
};

TEST(JobScheduler, WaitingForAllJobsWaitsUntilTheirWorkerThreadsHaveExited) {
    auto scheduler = JobScheduler::make();
    std::atomic<bool> ran{false};
    scheduler->submit(
        std::make_shared<OperationCancellation>(),
        [&ran] {
            thread_local SlowToRelease held;
            (void)held;
            ran = true;
        },
        nullptr);
    ASSERT_TRUE(JobScheduler::waitForAll(10000));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(workerStorageReleased);
    EXPECT_EQ(JobScheduler::allJobCount(), 0);
}

} // namespace
} // namespace zavo::test

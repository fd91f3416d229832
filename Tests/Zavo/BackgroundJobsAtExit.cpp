#include "Foundation/JobScheduler.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// A test ends when its assertions are done, while the jobs its objects submitted may still be finishing on
// their worker threads. The program waits for them after the last test, as the application does at quit,
// so that the leak check at exit never meets a thread half torn down.
class BackgroundJobsFinishAtExit : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_TRUE(JobScheduler::waitForAll(30000)); }
};

::testing::Environment* const backgroundJobsFinishAtExit =
    ::testing::AddGlobalTestEnvironment(new BackgroundJobsFinishAtExit);

} // namespace
} // namespace zavo::test

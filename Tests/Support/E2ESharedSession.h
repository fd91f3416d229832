#pragma once

#include "E2EHarness.h"

#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {

// One session for all tests of a suite: started before its first test and ended after its last, for
// tests that leave nothing behind that the next one would see (a window they close, a clipboard they
// read). Starting an X server, a window manager and a compositor is most of a short test's time.
//
//   class ScrollingCapture : public SharedE2ESession<ScrollingCapture> {
//   public:
//       static E2EHarness::Options options() { ... }   // optional; a plain Xvfb session otherwise
//   };
//   TEST_F(ScrollingCapture, ...) { session().start(...); }
template <typename Suite> class SharedE2ESession : public ::testing::Test {
public:
    static E2EHarness::Options options() { return {}; }
    static void SetUpTestSuite() { session_ = std::make_unique<E2EHarness>(Suite::options()); }
    static void TearDownTestSuite() { session_.reset(); }

protected:
    void SetUp() override { ASSERT_TRUE(session_->ready()) << session_->problem().toStdString(); }
    static E2EHarness& session() { return *session_; }

private:
    static inline std::unique_ptr<E2EHarness> session_;
};

} // namespace zavo::test

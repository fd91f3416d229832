#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Widget tests need a QApplication before the first test runs, whatever the test order: a lesser
// application made first would make every widget abort.
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zavo::test::ensureWidgetApplication(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);

} // namespace

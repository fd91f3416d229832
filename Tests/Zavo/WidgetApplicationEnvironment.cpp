#include "KitTestSupport.h"

namespace {

// Widget tests need a QApplication before the first test runs, whatever the test order.
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zavo::test::ensureWidgetApplication(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);

} // namespace

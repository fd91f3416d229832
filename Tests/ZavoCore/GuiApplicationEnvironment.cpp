#include "AsyncTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Text measurement and drawing in the core need the font database, which only exists while a
// QGuiApplication does: the application is made before any test runs, whatever the test order.
class GuiApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zavo::test::ensureApplication(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

} // namespace

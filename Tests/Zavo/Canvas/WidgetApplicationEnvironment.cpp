#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Widgets need a widget application, and it must exist before any test makes a lesser one.
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zavo::test::ensureWidgetApplication(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);

} // namespace

#include "Document/HideOnDeactivate.h"
#include "WidgetTestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

TEST(HideOnDeactivate, OnlyFlaggedWindowsLeaveAndOnlyThoseStillOpenComeBack) {
    ensureWidgetApplication();
    QWidget flagged, plain, closed, unflagged;
    for (QWidget* window : {&flagged, &plain, &closed, &unflagged})
        window->show();
    HideOnDeactivate::set(&flagged, true);
    HideOnDeactivate::set(&closed, true);
    HideOnDeactivate::set(&unflagged, true);

    HideOnDeactivate::applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(flagged.isVisible());
    EXPECT_TRUE(plain.isVisible());
    EXPECT_FALSE(closed.isVisible());
    // Closed while away, or no longer asking to hide: neither is brought back.
    closed.close();
    HideOnDeactivate::set(&unflagged, false);

    HideOnDeactivate::applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(flagged.isVisible());
    EXPECT_TRUE(plain.isVisible());
    EXPECT_FALSE(closed.isVisible());
    EXPECT_FALSE(unflagged.isVisible());
}

} // namespace
} // namespace zavo::test

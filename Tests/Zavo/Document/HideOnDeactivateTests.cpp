#include "AsyncTestSupport.h"
#include "Desktop/WindowLevel.h"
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

// A window raised above a task's windows keeps leaving with the program only while one of them shows;
// after the last has gone it is an ordinary window at the normal level, back on the screen if the rule
// had taken it away.
TEST(HideOnDeactivate, AWindowAboveATaskBecomesOrdinaryOnceTheTaskHasGone) {
    ensureWidgetApplication();
    for (const bool awayAtTheEnd : {false, true}) {
        SCOPED_TRACE(awayAtTheEnd ? "taken away when the task ends" : "showing when the task ends");
        QWidget document, overlay, toolbar;
        for (QWidget* window : {&document, &overlay, &toolbar})
            window->show();
        platform::WindowLevel::set(&document, platform::WindowLevel::aboveCapturePanel);
        HideOnDeactivate::whileShown(&document, {&overlay, &toolbar});
        EXPECT_TRUE(HideOnDeactivate::of(&document));

        overlay.hide();
        EXPECT_FALSE(spinUntil([&] { return !HideOnDeactivate::of(&document); }, 200));
        if (awayAtTheEnd)
            HideOnDeactivate::applicationStateChanged(Qt::ApplicationInactive);
        toolbar.hide();
        ASSERT_TRUE(spinUntil([&] { return !HideOnDeactivate::of(&document); }, 2000));
        EXPECT_EQ(platform::WindowLevel::of(&document), platform::WindowLevel::normal);
        EXPECT_FALSE(document.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(document.isVisible());
        // Ordinary now: another program being activated leaves it where it is.
        HideOnDeactivate::applicationStateChanged(Qt::ApplicationInactive);
        EXPECT_TRUE(document.isVisible());
        HideOnDeactivate::applicationStateChanged(Qt::ApplicationActive);
    }
}

// A window opened above a page that itself floats only over a task (the desktop session's overlay) is
// ordinary again once the task has gone, although the page stays on the screen.
TEST(HideOnDeactivate, AWindowAboveAFloatingPageBecomesOrdinaryWithIt) {
    ensureWidgetApplication();
    QWidget document, page, overlay;
    for (QWidget* window : {&document, &page, &overlay})
        window->show();
    platform::WindowLevel::set(&page, platform::WindowLevel::aboveCapturePanel);
    HideOnDeactivate::whileShown(&page, {&overlay});
    platform::WindowLevel::set(&document, platform::WindowLevel::aboveCapturePanel);
    HideOnDeactivate::whileShown(&document, {&page});
    EXPECT_TRUE(HideOnDeactivate::of(&document));

    overlay.hide();
    ASSERT_TRUE(spinUntil([&] { return !HideOnDeactivate::of(&document); }, 2000));
    EXPECT_EQ(platform::WindowLevel::of(&document), platform::WindowLevel::normal);
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(platform::WindowLevel::of(&page), platform::WindowLevel::normal);
}

} // namespace
} // namespace zavo::test

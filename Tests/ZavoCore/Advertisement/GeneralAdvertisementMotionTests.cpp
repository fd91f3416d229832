#include "Advertisement/GeneralAdvertisementMotion.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using Motion = GeneralAdvertisementMotion;

Motion::Situation visible(double boundsWidth, double textWidth) {
    return {false, true, true, true, boundsWidth, 42, boundsWidth, textWidth};
}

TEST(GeneralAdvertisementMotion, ScrollsOnlyWhileSeenWithMotionAllowedAndTheTextTooWide) {
    const struct {
        const char* name;
        Motion::Situation situation;
        bool scrolls;
        double restingOffset; // from 30
    } cases[] = {
        {"wide text, everything shown", visible(200, 400), true, 30},
        {"text 1 point wider", visible(200, 201), false, 30},
        {"text 1.5 points wider", visible(200, 201.5), true, 30},
        {"text fits", visible(200, 150), false, 0},
        {"no room", visible(0, 400), false, 30},
        {"reduced motion",
         [] {
             auto s = visible(200, 400);
             s.motionReduced = true;
             return s;
         }(),
         false, 0},
        {"application inactive or hidden",
         [] {
             auto s = visible(200, 400);
             s.applicationShowing = false;
             return s;
         }(),
         false, 30},
        {"window minimised or not exposed",
         [] {
             auto s = visible(200, 400);
             s.windowShowing = false;
             return s;
         }(),
         false, 30},
        {"an ancestor hidden",
         [] {
             auto s = visible(200, 400);
             s.shown = false;
             return s;
         }(),
         false, 30},
        {"clipped away",
         [] {
             auto s = visible(200, 400);
             s.visibleWidth = 0;
             return s;
         }(),
         false, 30},
        {"no visible height",
         [] {
             auto s = visible(200, 400);
             s.visibleHeight = 0;
             return s;
         }(),
         false, 30},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Motion::mayScroll(item.situation), item.scrolls);
        EXPECT_EQ(Motion::restingOffset(item.situation, 30), item.restingOffset);
    }
}

TEST(GeneralAdvertisementMotion, StepsAt28PointsASecondAndWrapsAfterTheGap) {
    const struct {
        double offset, lastTick, now, textWidth;
        double expected;
    } cases[] = {
        {0, 10, 10 + 1.0 / 15, 300, 28.0 / 15},
        {10, 10, 10.1, 300, 12.8},
        {10, 10, 15, 300, 10 + 5.6}, // a stall moves at most 0.2 s worth
        {10, 10, 9, 300, 10},        // time going back moves nothing
        {339, 10, 10.1, 300, 0},     // reached width + 40
        {337, 10, 10.1, 300, 339.8},
    };
    for (const auto& item : cases) {
        const Motion::Step step = Motion::step(item.offset, item.lastTick, item.now, item.textWidth);
        EXPECT_NEAR(step.offset, item.expected, 1e-9) << item.offset << " " << item.now;
        EXPECT_EQ(step.lastTick, item.now);
    }
    EXPECT_FALSE(Motion::drawsFollowingCopy(0, 300, 200));
    EXPECT_TRUE(Motion::drawsFollowingCopy(1, 300, 200));
    EXPECT_FALSE(Motion::drawsFollowingCopy(1, 200, 200));
}

TEST(GeneralAdvertisementBannerLayout, PartsSitWhereTheBannerSays) {
    using Layout = GeneralAdvertisementBannerLayout;
    const Layout withLink = Layout::compute({600, 50}, {70.2, 14}, true);
    EXPECT_EQ(withLink.badge, QRectF(10, 14, 71, 14));
    EXPECT_EQ(withLink.close, QRectF(564, 7, 28, 28));
    EXPECT_EQ(withLink.link, QRectF(525, 4, 36, 34));
    EXPECT_EQ(withLink.ticker, QRectF(91, 0, 564 - 36 - 9 - 71 - 20, 42));
    // Without a link the ticker takes its room; the badge keeps within 28...110.
    const Layout bare = Layout::compute({600, 50}, {200, 14}, false);
    EXPECT_EQ(bare.badge.width(), 110);
    EXPECT_EQ(bare.link.width(), 0);
    EXPECT_EQ(bare.ticker, QRectF(130, 0, 564 - 9 - 110 - 20, 42));
    EXPECT_EQ(Layout::compute({20, 50}, {5, 14}, true).ticker.width(), 0);
    EXPECT_EQ(Layout::compute({20, 50}, {5, 14}, true).badge.width(), 28);
}

} // namespace
} // namespace zavo

/*
 * Checks the clipboard list's geometry by calling its layout functions with plain numbers and
 * comparing the returned sizes and frames. No widget is created, so the results depend on the
 * arguments alone.
 */
#include "Clipboard/ClipboardListLayout.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

namespace L = ClipboardListLayout;

TEST(ClipboardListLayout, RowWithTheActionBarGrowsAndKeepsTheCheckBoxBesideItsContent) {
    EXPECT_EQ(L::rowHeightFor(false), 76);
    EXPECT_EQ(L::rowHeightFor(true), 126);
    // The box is centred in the 76-point part of the row, (76 - 28) / 2 = 24. In the taller row it
    // moves down with the content by 126 - 76 = 50.
    EXPECT_EQ(L::checkboxFrame({30, 76}), QRectF(0, 24, 30, 28));
    EXPECT_EQ(L::checkboxFrame({30, 126}), QRectF(0, 74, 30, 28)) << "moved down by 50";

    const auto plain = L::recordCellFrames({400, 76}, false);
    EXPECT_FALSE(plain.actions);
    EXPECT_EQ(plain.content, QRectF(8, 8, 384, 60));
    const auto hosting = L::recordCellFrames({400, 126}, true);
    EXPECT_EQ(*hosting.actions, QRectF(8, 4, 384, 42));
    EXPECT_EQ(hosting.content, QRectF(8, 58, 384, 60));
    EXPECT_EQ(L::recordCellFrames({4, 76}, false).content.width(), 1) << "never narrower than one point";

    const QList<QRectF> frames = L::actionFrames({40.2, 60}, false);
    // Fractional widths round up, 40.2 to 41, so the second frame starts at 41 + 8 = 49. Both
    // heights share the centre line y = 21: 4 + 34 / 2 and 1 + 40 / 2.
    EXPECT_EQ(frames, (QList<QRectF>{{0, 4, 41, 34}, {49, 4, 60, 34}}));
    EXPECT_EQ(L::actionFrames({10}, true).first(), QRectF(0, 1, 10, 40));
}

TEST(ClipboardListLayout, AdaptiveControlsSwitchExactlyAtTheirThresholds) {
    // Controls of 100 and 150 with spacing 8 need 258.
    const struct {
        // One point of slack is allowed: 257 + 1 still covers 258, while 256 + 1 does not. A width
        // of 0 keeps the row horizontal.
        double width;
        bool vertical;
    } rows[] = {{258, false}, {257, false}, {256, true}, {0, false}};
    for (const auto& row : rows)
        EXPECT_EQ(L::adaptiveRowIsVertical(row.width, {100, 150}, 8), row.vertical) << row.width;

    // Labels of 30.2 and 40 need 31 + 24 + 40 + 24 = 119.
    EXPECT_FALSE(L::filterShowsPicker(118, {30.2, 40})) << "needs exactly width + 1";
    EXPECT_TRUE(L::filterShowsPicker(117.5, {30.2, 40}));

    // 45.6 + 4 = 49.6 rounds up to 50. In the next case 10 + 4 stays under the minimum of 18.
    EXPECT_EQ(L::wrappingCheckboxHeight(18, 3 * 15.2), 50) << "three lines plus 4";
    EXPECT_EQ(L::wrappingCheckboxHeight(18, 10), 18);
    EXPECT_EQ(L::wrappingCheckboxTitleWidth(0, 120), 98);
    EXPECT_EQ(L::wrappingCheckboxTitleWidth(10, 120), 1);
}

} // namespace
} // namespace zavo

/*
 * Checks the pure geometry that places the command bar and the dimension label around a region,
 * without widgets or a running application. Each table row gives a region and the visible area and
 * expects the exact frame; the rows cover the preferred place below, the fallbacks and the
 * clamping at the edges.
 */
#include "Region/RegionCommandPlacement.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

const Rect screen(0, 0, 1440, 900);
const Size bar{600, 168};

TEST(RegionCommandPlacement, CommandFrame) {
    struct Case {
        const char* name;
        Rect selection;
        Rect visible;
        Size preferred;
        Rect expected;
    };
    // First row: x = 400 + 200 - 300 = 300 and y = 400 + 36 = 436. Third row: above would be 150 -
    // 10 - 168 = -28, so y = 900 - 12 - 168 = 720. In the tiny area, 10 - 24 is negative and the
    // width stops at 1, while y is held at 36 from the top.
    const Case cases[] = {
        {"below, centred", Rect(400, 100, 400, 300), screen, bar, Rect(300, 436, 600, 168)},
        // 700 + 36 + 168 > 900 - 12: no room below; above with a 10-point gap.
        {"above", Rect(400, 500, 400, 200), screen, bar, Rect(300, 322, 600, 168)},
        // Neither below nor above (the bar would come closer than 36 to the top): the visible bottom.
        {"bottom of the visible area", Rect(400, 150, 400, 600), screen, bar, Rect(300, 720, 600, 168)},
        {"kept 12 inside on the left", Rect(0, 100, 100, 100), screen, bar, Rect(12, 236, 600, 168)},
        {"kept 12 inside on the right", Rect(1400, 100, 40, 100), screen, bar, Rect(828, 236, 600, 168)},
        // Narrower than the bar plus 24: the visible width minus 24, 12 from the left edge.
        {"narrow visible area", Rect(100, 100, 100, 100), Rect(0, 0, 500, 900), bar, Rect(12, 236, 476, 168)},
        {"visible area offset by a panel", Rect(400, 100, 400, 100), Rect(0, 30, 1440, 870), bar,
         Rect(300, 236, 600, 168)},
        {"tiny visible area keeps one point", Rect(0, 0, 5, 5), Rect(0, 0, 10, 10), bar, Rect(12, 36, 1, 1)},
        {"region flush with the top", Rect(400, 0, 400, 10), screen, bar, Rect(300, 46, 600, 168)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegionCommandPlacement::commandFrame(c.selection, c.visible, c.preferred), c.expected);
    }
}

TEST(RegionCommandPlacement, DimensionsFrame) {
    struct Case {
        const char* name;
        Rect selection;
        Rect visible;
        double width;
        Rect expected;
    };
    // The label is 20 high with a gap of 8, together the 28 points it needs. Last row: x runs from
    // 95.25 to 155.75 and y from 158.25 to 178.25; rounding outward gives 95 to 156 and 158 to
    // 179, hence 61 x 21.
    const Case cases[] = {
        {"below, centred", Rect(400, 100, 400, 300), screen, 84, Rect(558, 408, 84, 20)},
        // Less than 28 points under the region: inside its bottom edge.
        {"inside the bottom edge", Rect(400, 600, 400, 280), screen, 84, Rect(558, 852, 84, 20)},
        {"not above the visible top", Rect(400, 0, 400, 10), Rect(0, 0, 1440, 30), 84, Rect(558, 4, 84, 20)},
        {"kept 4 inside on the left", Rect(0, 100, 20, 20), screen, 84, Rect(4, 128, 84, 20)},
        {"kept 4 inside on the right", Rect(1430, 100, 10, 20), screen, 84, Rect(1352, 128, 84, 20)},
        {"fractions made integral", Rect(100.5, 100.25, 50, 50), screen, 60.5, Rect(95, 158, 61, 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegionCommandPlacement::dimensionsFrame(c.selection, c.visible, c.width), c.expected);
    }
}

} // namespace
} // namespace zavo

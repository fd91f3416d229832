#include "LongScreenshot/LongCaptureControlsPlacement.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(LongCaptureControlsPlacement, OpensClearOfTheRegionAndWholeOnADisplay) {
    const QSize preferred(1048, 834);
    const QSize minimum(888, 754);
    // The compact form: the status and the commands of the window.
    const QSize smallest(488, 290);
    const QRect wide(0, 0, 1920, 1080);
    const QRect small(0, 0, 1600, 900);
    struct Case {
        const char* name;
        QRect region;
        QRect display;
        QList<QRect> others;
        QRect expected;
        // There is no room clear of the region for even the compact form.
        bool covers = false;
    };
    const Case cases[] = {
        // Room on the right: 12 from the region, centred on it across and kept on the display.
        {"right of the region", QRect(100, 100, 500, 600), wide, {}, QRect(612, 0, 1048, 834)},
        {"left of the region", QRect(1300, 200, 500, 600), wide, {}, QRect(240, 83, 1048, 834)},
        // Neither side is wide enough, the room below is.
        {"below a short wide region", QRect(100, 40, 1700, 150), wide, {}, QRect(426, 202, 1048, 834)},
        // Of two sides that fit, the one that leaves the window largest.
        {"the larger side",
         QRect(900, 0, 100, 1080),
         QRect(0, 0, 2800, 1080),
         {},
         QRect(1012, 123, 1048, 834)},
        // Beside it at less than its usual size, but at least its least size.
        {"beside, narrower", QRect(0, 0, 1000, 1080), wide, {}, QRect(1012, 123, 908, 834)},
        // Whole on another display rather than narrower beside the region.
        {"whole on another display first",
         QRect(1340, 140, 300, 400),
         QRect(1280, 0, 1280, 1024),
         {QRect(0, 0, 1280, 1024)},
         QRect(116, 95, 1048, 834)},
        // The region's display has no room for the usual least size: another display.
        {"another display",
         QRect(560, 40, 484, 316),
         small,
         {QRect(1600, 0, 1920, 1080)},
         QRect(2036, 123, 1048, 834)},
        {"another display too small, then beside it smaller",
         QRect(560, 40, 484, 316),
         small,
         {QRect(1600, 0, 800, 600)},
         QRect(278, 368, 1048, 532)},
        // A terminal on a small screen: smaller, beside the region where it is largest (below, 1048 by
        // 532, rather than 548 by 834 on the left).
        {"beside it smaller", QRect(560, 40, 484, 316), small, {}, QRect(278, 368, 1048, 532)},
        {"a display offset by a panel",
         QRect(560, 70, 484, 316),
         QRect(0, 30, 1600, 870),
         {},
         QRect(278, 398, 1048, 502)},
        // A region nearly as wide as the screen leaves strips above and below it: the compact form in
        // the higher one, as wide as the window likes, centred on the region.
        {"below a wide region", QRect(60, 300, 1500, 260), small, {}, QRect(286, 572, 1048, 328)},
        {"above a wide region", QRect(60, 340, 1500, 260), small, {}, QRect(286, 0, 1048, 328)},
        {"above a wide region at the bottom", QRect(60, 560, 1500, 300), small, {}, QRect(286, 0, 1048, 548)},
        // No side has even the compact form's size: that size against the edge with the most clear.
        {"no room anywhere", QRect(300, 100, 1000, 700), small, {}, QRect(1112, 305, 488, 290), true},
        {"strips too low for the commands",
         QRect(60, 250, 1500, 450),
         small,
         {},
         QRect(566, 0, 488, 290),
         true},
        {"a display smaller than the window",
         QRect(10, 10, 100, 100),
         QRect(0, 0, 640, 480),
         {},
         QRect(122, 0, 518, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect frame =
            LongCaptureControlsPlacement::frame(preferred, minimum, smallest, c.region, c.display, c.others);
        EXPECT_EQ(frame, c.expected);
        EXPECT_NE(frame.intersects(c.region), !c.covers);
        // Whole on one display, whichever it is.
        bool whole = c.display.contains(frame);
        for (const QRect& other : c.others)
            whole = whole || other.contains(frame);
        EXPECT_TRUE(whole);
    }
}

// A low window shows the rows that give way as far as they fit, in order: the summary, the note, then the
// preview with the frame list.
TEST(LongCaptureControlsPlacement, RowsShowInOrderAsFarAsTheyFit) {
    const QList<int> rows{15, 13, 200};
    const struct {
        int height;
        int shown;
    } cases[] = {{180, 0}, {227, 1}, {251, 1}, {252, 2}, {463, 2}, {464, 3}, {2000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(LongCaptureControlsPlacement::rowsShown(c.height, 200, rows, 12), c.shown);
    }
}

} // namespace
} // namespace zavo

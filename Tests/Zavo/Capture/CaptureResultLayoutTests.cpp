/*
 * Checks the arithmetic that sizes and places the capture result panel, and the zoom that fits a
 * capture into it. Both tests walk a table of cases and name the failing one through the trace.
 * The computed size goes on into the origin check, so both follow one path.
 */
#include "Capture/CaptureResultLayout.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(CaptureResultLayout, PanelSizeAndPlace) {
    struct Case {
        const char* name;
        std::optional<Rect> visible;
        Size size;
        Point origin; // only with a visible area
    };
    // A 20 margin on each side gives the numbers: a 600 wide area leaves 560, and the origin is
    // 100 + 600 - 560 - 20 = 120. When the lower bound of 360 wins, the origin can be negative:
    // 300 - 360 - 20 = -80.
    const Case cases[] = {
        {"large screen: the upper bounds", Rect(0, 25, 1440, 875), {760, 560}, {660, 320}},
        {"small screen: the lower bound wins over the screen", Rect(0, 0, 380, 300), {360, 360}, {0, -80}},
        {"between the bounds", Rect(100, 0, 600, 500), {560, 460}, {120, 20}},
        {"no main screen", std::nullopt, {760, 560}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Size size = CaptureResultLayout::panelSize(c.visible);
        EXPECT_EQ(size, c.size);
        if (c.visible) {
            EXPECT_EQ(CaptureResultLayout::panelOrigin(*c.visible, size), c.origin);
        }
    }
}

TEST(CaptureResultLayout, FitZoom) {
    struct Case {
        const char* name;
        Size canvas;
        Size padding;
        Size content;
        std::optional<double> zoom;
    };
    // The smaller axis ratio wins, within 0.03 and 1: 720 / 4000 = 0.18 beats 600 / 1000.
    const Case cases[] = {
        {"wide capture: the smaller ratio", {4000, 1000}, {0, 0}, {720, 600}, 0.18},
        {"smaller than the content stays at 1", {300, 200}, {0, 0}, {720, 600}, 1.0},
        {"padding counts on both sides", {700, 100}, {10, 10}, {720, 600}, 1.0},
        {"padding makes it not fit", {720, 100}, {10, 10}, {720, 600}, 720.0 / 740.0},
        {"each axis has its own padding", {700, 590}, {10, 0}, {720, 600}, 1.0},
        {"never below the minimum", {100000, 100000}, {0, 0}, {720, 600}, 0.03},
        {"empty content area", {400, 300}, {0, 0}, {0, 600}, std::nullopt},
        {"content area not a number", {400, 300}, {0, 0}, {std::nan(""), 600}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto zoom = CaptureResultLayout::fitZoom(c.canvas, c.padding, c.content);
        ASSERT_EQ(zoom.has_value(), c.zoom.has_value());
        if (zoom) {
            EXPECT_NEAR(*zoom, *c.zoom, 1e-12);
        }
    }
}

} // namespace
} // namespace zavo

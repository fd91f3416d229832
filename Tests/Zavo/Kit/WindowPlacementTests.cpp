#include "Kit/WindowPlacement.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

// A window opens whole on its display, decoration included, centred; one too large is made to fit.
TEST(WindowPlacement, AWindowOpensWholeAndCentredOnTheDisplay) {
    const QMargins frame{1, 28, 1, 1};
    const struct {
        const char* name;
        QSize wanted;
        QRect available;
        QRect placed;
    } cases[] = {
        {"fits", {400, 300}, {0, 0, 1280, 800}, {440, 263, 400, 300}},
        {"on the second display", {400, 300}, {1280, 0, 1920, 1080}, {2040, 403, 400, 300}},
        {"taller than the display", {1000, 900}, {0, 0, 1280, 800}, {140, 28, 1000, 771}},
        {"wider and taller", {3000, 2000}, {0, 24, 1024, 744}, {1, 52, 1022, 715}},
    };
    for (const auto& c : cases) {
        const QRect placed = WindowPlacement::centredWhole(c.wanted, c.available, frame);
        EXPECT_EQ(placed, c.placed) << c.name;
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(frame))) << c.name;
    }
}

} // namespace
} // namespace zavo

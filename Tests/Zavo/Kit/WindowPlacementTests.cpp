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

// A new window steps one title bar down and right from the window the user works in, and starts again at
// the beginning of an axis where it would leave the display; it never lands exactly on that window.
TEST(WindowPlacement, ANewWindowCascadesFromThePreviousOne) {
    const QMargins frame{1, 28, 1, 1};
    const struct {
        const char* name;
        QSize wanted;
        QRect previous; // its frame, decoration included
        QRect available;
        QRect placed;
    } cases[] = {
        {"room below and right", {400, 300}, {439, 235, 402, 329}, {0, 0, 1280, 800}, {468, 291, 400, 300}},
        {"at the right edge", {400, 300}, {860, 100, 402, 329}, {0, 0, 1280, 800}, {1, 156, 400, 300}},
        {"at the bottom edge", {400, 300}, {100, 450, 402, 329}, {0, 0, 1280, 800}, {129, 28, 400, 300}},
        {"on the second display",
         {400, 300},
         {1500, 200, 402, 329},
         {1280, 0, 1920, 1080},
         {1529, 256, 400, 300}},
        {"previous partly off the display",
         {400, 300},
         {-100, -20, 402, 329},
         {0, 24, 1280, 776},
         {1, 52, 400, 300}},
        {"nearly as tall as the display",
         {1120, 760},
         {79, 5, 1122, 789},
         {0, 0, 1280, 800},
         {108, 28, 1120, 760}},
        {"larger than the display", {3000, 2000}, {0, 24, 1024, 744}, {0, 24, 1024, 744}, {29, 80, 994, 687}},
    };
    for (const auto& c : cases) {
        const QRect placed = WindowPlacement::cascaded(c.wanted, c.previous, c.available, frame);
        EXPECT_EQ(placed, c.placed) << c.name;
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(frame))) << c.name;
    }
}

} // namespace
} // namespace zavo

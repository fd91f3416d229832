#include "X11/X11WindowStacking.h"

#include <gtest/gtest.h>
#include <set>

namespace zavo::platform {
namespace {

// A window of ours shown again after a grab goes back under the first window of another program that
// stood above it and still stands when it is sent; never under one of ours, never under one that went.
// Stacking bottom to top: 1 other, 10 ours (the one put back), 2 other, 11 ours (a panel since
// destroyed), 3 other, 4 other.
TEST(RestackSibling, NamesOnlyAnotherProgramsWindowThatStillStands) {
    const StackingPlace place{10, {1, 10, 2, 11, 3, 4}, {10, 11}};
    struct Case {
        const char* name;
        std::set<std::uint32_t> gone; // windows that no longer stand at the moment of sending
        std::vector<std::uint32_t> oursNow;
        std::optional<std::uint32_t> sibling;
    };
    const Case cases[] = {
        {"the window right above still stands", {}, {10}, 2},
        {"it went during the settle time: the next one above", {2}, {10}, 3},
        {"ours is skipped, gone or not", {2}, {10, 11}, 3},
        {"a window of ours made since the list was read", {2}, {10, 3}, 4},
        {"every window above went: none", {2, 3, 4}, {10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stands = [&](std::uint32_t id) {
            return !c.gone.contains(id);
        };
        EXPECT_EQ(restackSibling(place, c.oursNow, stands), c.sibling);
    }
    // The window hidden was the panel itself: never put under itself or another of ours.
    EXPECT_EQ(restackSibling({11, {1, 10, 2, 11}, {10, 11}}, {}, [](std::uint32_t) { return true; }),
              std::nullopt);
    // Not in the list (unmanaged when it was read, or no window manager): nothing to put back.
    EXPECT_EQ(restackSibling({12, {1, 10, 2}, {12}}, {}, [](std::uint32_t) { return true; }), std::nullopt);
    EXPECT_EQ(restackSibling({10, {}, {10}}, {}, [](std::uint32_t) { return true; }), std::nullopt);
}

// The window goes back under the first window of another program that stood above it; that one and
// everything of other programs standing above it now are raised again in the order they stand now, so
// that nothing but the window put back changes place.
TEST(RestackSibling, RaisesAgainWhatStandsAboveTheSiblingNowInItsOrder) {
    const StackingPlace place{10, {1, 10, 2, 11, 3, 4}, {10, 11}};
    const auto standsBut = [](std::uint32_t gone) {
        return [gone](std::uint32_t id) {
            return id != gone;
        };
    };
    const std::vector<std::uint32_t> unchanged{1, 2, 3, 4};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> current;
        std::vector<std::uint32_t> oursNow;
        std::uint32_t gone;
        std::vector<std::uint32_t> raised;
    };
    const Case cases[] = {
        {"nothing moved meanwhile", unchanged, {10}, 0, {2, 3, 4}},
        {"one went", unchanged, {10}, 3, {2, 4}},
        {"one of ours now", unchanged, {10, 4}, 0, {2, 3}},
        // The user raised the window that stood below (and had the keyboard): it stays in front.
        {"a window below raised meanwhile", {2, 3, 4, 1}, {10}, 0, {2, 3, 4, 1}},
        // Under everything that stood above it, as it stood.
        {"the windows above reordered meanwhile", {1, 4, 2, 3}, {10}, 0, {4, 2, 3}},
        {"the one right above raised to the top", {1, 3, 4, 2}, {10}, 0, {3, 4, 2}},
        {"one above lowered under the sibling", {3, 1, 2, 4}, {10}, 0, {2, 4}},
        {"no current order: the old one", {}, {10}, 0, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restackNeighboursAbove(place, c.current, c.oursNow, standsBut(c.gone)), c.raised);
    }
    EXPECT_TRUE(restackNeighboursAbove({4, {1, 10, 2, 4}, {10}}, {}, {}, standsBut(0)).empty());
    // At the bottom with two windows above it, the one right above raised since: back at the bottom.
    EXPECT_EQ(restackNeighboursAbove({10, {10, 2, 3}, {10}}, {3, 2}, {10}, standsBut(0)),
              (std::vector<std::uint32_t>{3, 2}));
}

// What the task opened while the window was away (its result) is raised again with the neighbours, each
// where it stands now: in front of them as the window manager opened it, and behind the window of another
// program the user turned to before the window manager took the window back.
// Stacking when it was put away, bottom to top: 1 other, 10 ours (the one put back), 2 other, 3 other;
// 20 is the task's result.
TEST(RestackSibling, RaisesTheTasksWindowsAgainWhereTheyStandNow) {
    const StackingPlace place{10, {1, 10, 2, 3}, {10}};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> current;
        std::vector<std::uint32_t> front;
        std::uint32_t gone;
        std::vector<std::uint32_t> raised;
    };
    const Case cases[] = {
        {"the result opened in front of all", {1, 2, 3, 20, 10}, {20}, 0, {2, 3, 20}},
        {"the user turned to the window that stood on top", {1, 2, 20, 10, 3}, {20}, 0, {2, 20, 3}},
        {"the user turned to the window below", {2, 3, 20, 10, 1}, {20}, 0, {2, 3, 20, 1}},
        {"the result went", {1, 2, 3, 20, 10}, {20}, 20, {2, 3}},
        {"the window put back is no result of its own", {1, 2, 3, 10}, {10}, 0, {2, 3}},
        {"a result not listed yet goes on top", {1, 2, 3, 10}, {20}, 0, {2, 3, 20}},
        {"no current order: the old one, then the result", {}, {20}, 0, {2, 3, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stands = [&](std::uint32_t id) {
            return id != c.gone;
        };
        EXPECT_EQ(restackRaisedAgain(place, c.current, {10, 20}, c.front, stands), c.raised);
    }
}

// The toolkit makes a window's native window anew as it shows again after its stays-on-top hint changed
// while it showed: the place taken under the old id is the new window's, and the new window is the
// program's own, never a neighbour.
TEST(StackingPlace, AWindowMadeAnewKeepsThePlaceOfTheOldOne) {
    const StackingPlace place{11, {1, 10, 11, 2}, {10, 11}};
    const StackingPlace remade = place.remade(13);
    EXPECT_EQ(remade.window, 13u);
    EXPECT_EQ(remade.stacking, (std::vector<std::uint32_t>{1, 10, 13, 2}));
    EXPECT_EQ(remade.ours, (std::vector<std::uint32_t>{10, 11, 13}));
    EXPECT_EQ(place.remade(11).stacking, place.stacking);
    EXPECT_EQ(place.remade(11).ours, place.ours);
}

} // namespace
} // namespace zavo::platform

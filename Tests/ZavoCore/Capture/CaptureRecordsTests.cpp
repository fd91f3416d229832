/*
 * Covers the small values a capture starts from: the configuration read from defaults, the display
 * target, the lookup of the display under the pointer, and the keys and messages of capture
 * errors. A target is made from a display's state and later compared with a fresh list of states,
 * so the tests alter one field at a time and expect the target to be outdated. The pointer tests
 * fix which display owns a point on a shared edge.
 */
#include "Capture/CaptureError.h"
#include "Capture/CaptureRecords.h"
#include "MemoryDefaults.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(CaptureConfiguration, DefaultsClampTheDelayAndFallBackToRegisteredValues) {
    struct Case {
        // An empty optional leaves the key unset, which is a different case from a stored 0 even
        // though both give a delay of 0.
        std::optional<DefaultsValue> delay;
        std::int64_t expected;
    };
    // The delay is held within 0 to 10, so -3 becomes 0 and 25 becomes 10. A number stored as text
    // is read too: "7" gives 7.
    const Case cases[] = {{std::nullopt, 0},
                          {DefaultsValue(-3), 0},
                          {DefaultsValue(25), 10},
                          {DefaultsValue(4), 4},
                          {DefaultsValue("7"), 7}};
    for (const auto& c : cases) {
        // A new store for each case keeps one delay from reaching the next, above all the case
        // that needs the key to be absent.
        test::MemoryDefaults defaults;
        if (c.delay)
            defaults.values.insert_or_assign(QStringLiteral("captureDelay"), *c.delay);
        const auto configuration = CaptureConfiguration::defaults(defaults);
        EXPECT_EQ(configuration.delay, c.expected);
        EXPECT_FALSE(configuration.includeCursor);
        EXPECT_TRUE(configuration.includeAnnotations);
    }
    test::MemoryDefaults defaults;
    defaults.values.insert_or_assign(QStringLiteral("includeCursor"), DefaultsValue(true));
    defaults.values.insert_or_assign(QStringLiteral("includeAnnotations"), DefaultsValue(false));
    // The delay was not set in this store, so it stays 0 while both flags take their stored
    // values, each the opposite of its default.
    EXPECT_EQ(CaptureConfiguration::defaults(defaults), (CaptureConfiguration{0, true, false}));
}

TEST(CaptureDisplayTarget, IsCurrentOnlyWhileTheDisplayIsUnchanged) {
    const CaptureDisplayState display{7, Rect(0, 0, 1440, 900), 2, Size{2880, 1800}, Rect(0, 0, 2880, 1800)};
    const auto target = CaptureDisplayTarget::from(display);
    EXPECT_TRUE(target.isCurrent({display}));

    struct Case {
        const char* name;
        std::function<void(CaptureDisplayState&)> change;
    };
    const Case cases[] = {
        {"disconnected",
         [](CaptureDisplayState& d) {
             d.screenID = 8;
         }},
        {"moved",
         [](CaptureDisplayState& d) {
             d.frame = Rect(100, 0, 1440, 900);
         }},
        {"resolution",
         [](CaptureDisplayState& d) {
             d.pixelSize = Size{1440, 900};
         }},
        {"bounds",
         [](CaptureDisplayState& d) {
             d.displayBounds = Rect(0, 0, 2560, 1600);
         }},
        {"scale",
         [](CaptureDisplayState& d) {
             // The scale is compared without tolerance: a difference of 0.0000001 is enough to
             // outdate the target.
             d.scale = 2.0000001;
         }},
    };
    for (const auto& c : cases) {
        auto changed = display;
        c.change(changed);
        EXPECT_FALSE(target.isCurrent({changed})) << c.name;
        // Another entry for the same number that matches in full still makes it current.
        EXPECT_TRUE(target.isCurrent({changed, display})) << c.name;
    }
    EXPECT_FALSE(target.isCurrent({}));

    // A screen number of 0 identifies no display, so such a target is not current even against an
    // identical state.
    auto unnumbered = display;
    unnumbered.screenID = 0;
    EXPECT_FALSE(CaptureDisplayTarget::from(unnumbered).isCurrent({unnumbered}));
}

TEST(CaptureDisplayTarget, PointerOnASharedBorderBelongsToTheDisplayStartingThere) {
    const std::vector<CaptureDisplayState> displays{
        {1, Rect(0, 0, 1920, 1080), 1, Size{1920, 1080}, Rect(0, 0, 1920, 1080)},
        {2, Rect(1920, 0, 1280, 1024), 1, Size{1280, 1024}, Rect(1920, 0, 1280, 1024)},
    };
    struct Case {
        Point point;
        std::uint32_t expected;
    };
    // Left and bottom edges belong to a frame, right and top edges do not.
    const Case cases[] = {{{0, 0}, 0},       {{0, 1}, 1},       {{1919.5, 500}, 1}, {{1920, 500}, 2},
                          {{3199, 1023}, 2}, {{3199, 1024}, 2}, {{3200, 10}, 0},    {{100, 1080}, 1},
                          {{100, 1081}, 0},  {{-1, 10}, 0}};
    // No match gives a null pointer, which the test maps to 0. Horizontally 1920 already belongs
    // to display 2, while vertically 1080 still belongs to display 1 and 0 belongs to neither.
    for (const auto& c : cases) {
        const auto* found = displayContaining(displays, c.point);
        EXPECT_EQ(found ? found->screenID : 0u, c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST(CaptureDisplayTarget, PointerOnTheBorderOfStackedDisplaysBelongsToTheUpperOne) {
    const std::vector<CaptureDisplayState> displays{
        {1, Rect(0, 0, 1920, 1080), 1, Size{1920, 1080}, Rect(0, 0, 1920, 1080)},
        {2, Rect(0, 1080, 1920, 1080), 1, Size{1920, 1080}, Rect(0, 1080, 1920, 1080)},
    };
    struct Case {
        Point point;
        std::uint32_t expected;
    };
    // The border y = 1080 is the largest y of display 1 and the smallest of display 2. The
    // smallest y is excluded, so exactly one display matches; 1080.5 is the first case inside
    // display 2.
    const Case cases[] = {{{500, 1079}, 1}, {{500, 1080}, 1}, {{500, 1080.5}, 2}, {{500, 2160}, 2}};
    for (const auto& c : cases) {
        const auto* found = displayContaining(displays, c.point);
        EXPECT_EQ(found ? found->screenID : 0u, c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST(CaptureError, KeysAndMessages) {
    EXPECT_EQ(CaptureError::busy().aliasKey(), "capture_busy");
    EXPECT_STREQ(CaptureError::busy().what(), "A screenshot is already in progress. Please wait.");
    EXPECT_EQ(CaptureError::invalidImage().aliasKey(), "capture_failed");
    // An empty key means this kind has no alias, unlike the invalid image, which uses the general
    // failure key.
    EXPECT_EQ(CaptureError::unsupportedVisibleWindow().aliasKey(), "");
    EXPECT_STREQ(CaptureError::targetChanged().what(),
                 "The capture target changed or is no longer available. Select it again.");
}

} // namespace
} // namespace zavo

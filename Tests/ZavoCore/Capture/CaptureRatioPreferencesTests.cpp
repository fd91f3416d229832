/*
 * Checks that a stored list of aspect ratios is cleaned on reading, and that remembering a ratio
 * rewrites the list in an in-memory defaults store. In both tests the newest ratio stands last, so
 * what is dropped for length comes from the front.
 */
#include "Capture/CaptureRatioPreferences.h"
#include "MemoryDefaults.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using Array = DefaultsValue::Array;

TEST(CaptureRatioPreferences, StoredListsAreReadAsTheirValidDistinctRatios) {
    const struct {
        const char* name;
        Array stored;
        std::vector<double> expected;
    } cases[] = {
        {"texts, numbers and junk",
         {"16:9", 1.5, "4 : 3", "16:9:1", "abc", true, 200, 0.001},
         {16.0 / 9.0, 1.5, 4.0 / 3.0}},
        {"near duplicates", {1.0, 1.0000005, 0.5, 0.5000011}, {1.0, 0.5, 0.5000011}},
        {"nine ratios", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"zero height and a negative width", {"1:0", "-1:2", "0x10:1"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureRatioPreferences::normalized(c.stored), c.expected);
    }
}

TEST(CaptureRatioPreferences, RememberingMovesARatioToTheNewestPlace) {
    test::MemoryDefaults defaults;
    ASSERT_TRUE(defaults.set(CaptureRatioPreferences::key, Array{1.5, 2}));
    EXPECT_TRUE(CaptureRatioPreferences::remember(1.5, defaults));
    EXPECT_EQ(CaptureRatioPreferences::stored(defaults), (std::vector<double>{2, 1.5}));
    EXPECT_EQ(*defaults.object(CaptureRatioPreferences::key), DefaultsValue(Array{2.0, 1.5}));
    // Zero, 101 and NaN return false and must leave the stored list as it was.
    for (const double refused : {0.0, 101.0, std::nan("")})
        EXPECT_FALSE(CaptureRatioPreferences::remember(refused, defaults));
    EXPECT_EQ(CaptureRatioPreferences::stored(defaults), (std::vector<double>{2, 1.5}));
    EXPECT_EQ(CaptureRatioPreferences::title(16.0 / 9.0), QStringLiteral("1.78:1"));
}

} // namespace
} // namespace zavo

/*
 * Checks the text made from a byte count, meaning its unit, decimals, plural and wording for zero
 * or less, in English, Chinese and Thai.
 */
#include "Library/LibraryByteCount.h"
#include "Localization/Localizer.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(LibraryByteCount, UsesDecimalUnitsWithTheirOwnPrecisionAndSpellsOutZero) {
    Localizer localizer;
    localizer.setChoice(LocaleChoice::english);
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {-5, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999499, "999 KB"},
        // Rounding up to a thousand of one unit shows the next one.
        {999500, "1 MB"},
        {1200000, "1.2 MB"},
        {1250000, "1.3 MB"},
        {12000000, "12 MB"},
        {1234567890, "1.23 GB"},
        {1500000000, "1.5 GB"},
        {2000000000000, "2 TB"},
        {std::int64_t(9'223'372'036'854'775'807), "9.22 EB"},
    };
    // Exact halves round up: 1500 gives 2 KB and 1250000 gives 1.3 MB, while 1499 stays at 1 KB.
    // KB shows no decimals, MB up to one and GB up to two, and trailing zeros are dropped, so
    // 12000000 is 12 MB.
    for (const auto& c : cases)
        EXPECT_EQ(libraryByteCountText(c.bytes, localizer), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(LibraryByteCount, SpeaksTheInterfaceLanguage) {
    Localizer localizer;
    localizer.setChoice(LocaleChoice::chinese);
    EXPECT_EQ(libraryByteCountText(0, localizer), QStringLiteral("零 KB"));
    EXPECT_EQ(libraryByteCountText(12, localizer), QStringLiteral("12 字节"));
    EXPECT_EQ(libraryByteCountText(1200000, localizer), QStringLiteral("1.2 MB"));
    // The same localizer is switched here, so the text has to follow its current choice.
    localizer.setChoice(LocaleChoice::thai);
    EXPECT_EQ(libraryByteCountText(0, localizer), QStringLiteral("ศูนย์ KB"));
}

} // namespace
} // namespace zavo

/*
 * Checks the conversion between ink colors and six-digit hexadecimal text in both directions.
 * Tables of cases fix how components are written and which spellings are read, then separate tests
 * cover alpha and a round trip of all 256 byte values.
 */
#include "Document/InkColorHex.h"

#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct WriteCase {
    InkColor color;
    const char* text;
};

// A component is clamped to 0..1, multiplied by 255 and cut to a whole number: 0.999 gives
// 254.745, so FE. NaN becomes 00, and alpha leaves no trace in the text.
TEST(InkColorHexTest, WritesTruncatedClampedUpperCaseDigits) {
    const WriteCase cases[] = {
        {{0, 0, 0, 1}, "#000000"},
        {{1, 1, 1, 0}, "#FFFFFF"},
        {{0.5, 0.5, 0.5, 1}, "#7F7F7F"}, // truncated, not rounded
        {{23 / 255.0, 104 / 255.0, 243 / 255.0, 1}, "#1768F3"},
        {{-0.3, 1.7, 0.999, 1}, "#00FFFE"},
        {{nan, inf, -inf, nan}, "#00FF00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexString(c.color), QString::fromUtf8(c.text)) << c.text;
}

struct ReadCase {
    const char* text;
    std::optional<std::uint32_t> rgb;
};

// Outer white space and number signs at any position are dropped, and exactly six characters must
// remain that parse as an unsigned hexadecimal number.
TEST(InkColorHexTest, ReadsTheAcceptedSpellingsAndRefusesTheRest) {
    const ReadCase cases[] = {
        {"#1768f3", 0x1768F3},
        {"  1768F3 \n", 0x1768F3},
        {"17#68F3", 0x1768F3},
        {"##1768F3#", 0x1768F3},
        {"\t#ffffff\t", 0xFFFFFF},
        {"+12345", 0x012345}, // a sign is one of the six characters
        {"-00000", 0x000000},
        {"-00001", std::nullopt}, // negative values are not unsigned
        {"+-1234", std::nullopt},
        {"1768F", std::nullopt},
        {"1768F3A", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"17 8F3", std::nullopt},
        {"0x1234", std::nullopt},
        {"12345G", std::nullopt},
        {"+", std::nullopt},
        {"１２３４５６", std::nullopt}, // full-width digits are not hexadecimal digits
    };
    for (const auto& c : cases) {
        const auto color = inkColorFromHex(QString::fromUtf8(c.text), 1);
        // Stops on a mismatch, so past the check below both optionals hold a value and can be
        // dereferenced.
        ASSERT_EQ(color.has_value(), c.rgb.has_value()) << c.text;
        if (!color)
            continue;
        const InkColor expected(((*c.rgb >> 16) & 0xFF) / 255.0, ((*c.rgb >> 8) & 0xFF) / 255.0,
                                (*c.rgb & 0xFF) / 255.0, 1);
        EXPECT_EQ(*color, expected) << c.text;
    }
}

TEST(InkColorHexTest, ClampsAlphaAndRefusesAnAlphaThatIsNotANumber) {
    EXPECT_EQ(inkColorFromHex("000000", 2)->a, 1);
    EXPECT_EQ(inkColorFromHex("000000", -1)->a, 0);
    EXPECT_EQ(inkColorFromHex("000000", inf)->a, 1);
    EXPECT_EQ(inkColorFromHex("000000", 0.25)->a, 0.25);
    EXPECT_FALSE(inkColorFromHex("000000", nan).has_value());
}

// Writing truncates, so a v / 255.0 * 255 that landed just under v would lose one; hence each byte
// is tried. Padding to two digits keeps 10 as 0A, and the upper case matches what hexString
// writes.
TEST(InkColorHexTest, EveryByteSurvivesARoundTrip) {
    for (int v = 0; v < 256; ++v) {
        const QString text = QStringLiteral("#%1%1%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        const auto color = inkColorFromHex(text, 1);
        ASSERT_TRUE(color);
        EXPECT_EQ(hexString(*color), text);
    }
}

} // namespace
} // namespace zavo

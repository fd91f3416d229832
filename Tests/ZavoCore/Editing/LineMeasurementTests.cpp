/*
 * Checks the measuring of a line between two points and the text shown for it. Measuring applies
 * an optional scale to each axis and yields the deltas, the length and the angle, or nothing when
 * the input cannot be measured. The result then formats itself as two lines of text, with the same
 * number format that is tested here on its own.
 */
#include "Editing/LineMeasurement.h"

#include <gtest/gtest.h>
#include <limits>

namespace zavo::test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Numbers are rounded to two decimals with halves going away from zero, so 0.125 gives 0.13 and
// -0.125 gives -0.13, and trailing zeros are dropped. Values other than zero that would round to 0
// show as "<0.01" instead, with a true minus sign in front when negative, while ordinary negatives
// use a hyphen. Infinities and NaN become a dash.
TEST(LineMeasurement, NumberTexts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3.10, "3.1"},
        {12.5, "12.5"},
        {12, "12"},
        {100, "100"},
        {14.142135, "14.14"},
        {-10, "-10"},
        {0.004, "<0.01"},
        {-0.004, "\u2212<0.01"},
        {1e-300, "<0.01"},
        {0.005, "0.01"},
        {-0.005, "-0.01"},
        {-0.0049999, "\u2212<0.01"},
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {1e9, "1000000000"},
        {inf, "\u2014"},
        {-inf, "\u2014"},
        {nan, "\u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LineMeasurement::number(c.value), QString::fromUtf8(c.text));
    }
}

TEST(LineMeasurement, MeasuresDeltasLengthAndAxisAngle) {
    // Y grows downwards, so a line going right and up, with a delta of 10 and -10, has an angle of
    // +45. The angle belongs to the axis and not to the direction: swapping the ends flips both
    // deltas but keeps the angle. Scaling comes before length and angle, so a scale of 2 by 1
    // makes the deltas 20 and -10 and changes the slope.
    const struct {
        Point start, end;
        std::optional<Size> scale;
        double dx, dy, length, angle;
    } cases[] = {
        {{0, 0}, {10, -10}, std::nullopt, 10, -10, std::hypot(10, 10), 45},
        {{0, 0}, {10, 10}, std::nullopt, 10, 10, std::hypot(10, 10), -45},
        {{10, 10}, {0, 0}, std::nullopt, -10, -10, std::hypot(10, 10), -45},
        {{5, 0}, {5, 30}, std::nullopt, 0, 30, 30, 90},
        {{5, 30}, {5, 0}, std::nullopt, 0, -30, 30, 90},
        {{0, 4}, {20, 4}, std::nullopt, 20, 0, 20, 0},
        {{20, 4}, {0, 4}, std::nullopt, -20, 0, 20, 0},
        {{0, 0}, {10, -10}, Size{2, 2}, 20, -20, std::hypot(20, 20), 45},
        {{0, 0}, {10, -10}, Size{2, 1}, 20, -10, std::hypot(20, 10), std::atan2(10, 20) * 180 / M_PI},
        {{3, 3}, {3, 3}, std::nullopt, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.start.x << "," << c.start.y << " -> " << c.end.x << "," << c.end.y);
        const auto m = LineMeasurement::measure(c.start, c.end, c.scale, QStringLiteral("pt"));
        ASSERT_TRUE(m);
        EXPECT_DOUBLE_EQ(m->deltaX, c.dx);
        EXPECT_DOUBLE_EQ(m->deltaY, c.dy);
        EXPECT_DOUBLE_EQ(m->length, c.length);
        EXPECT_NEAR(m->axisAngle, c.angle, 1e-9);
        // The range leaves out -90 and includes 90, which gives a vertical line one angle
        // whichever way it was drawn.
        EXPECT_GT(m->axisAngle, -90);
        EXPECT_LE(m->axisAngle, 90);
        EXPECT_EQ(m->unit, "pt");
    }
}

// A scale must be finite and above zero on both axes. Finite input is not enough either: from
// -1e308 to 1e308 the difference is already beyond the largest double.
TEST(LineMeasurement, RefusesWhatCannotBeMeasured) {
    const struct {
        Point start, end;
        std::optional<Size> scale;
    } cases[] = {
        {{nan, 0}, {1, 1}, std::nullopt},
        {{0, 0}, {inf, 1}, std::nullopt},
        {{0, 0}, {1, 1}, Size{0, 1}},
        {{0, 0}, {1, 1}, Size{1, -2}},
        {{0, 0}, {1, 1}, Size{nan, 1}},
        {{0, 0}, {1, 1}, Size{1, inf}},
        // Finite ends whose scaled distance overflows.
        {{-1e308, 0}, {1e308, 0}, Size{4, 4}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LineMeasurement::measure(c.start, c.end, c.scale, QStringLiteral("px")));
}

TEST(LineMeasurement, DisplayLines) {
    // Stands in for a translation and shows what passes through it: the words change, while the
    // unit, the numbers and the delta labels stay as they are.
    const auto upper = [](const QString& text) {
        return text.toUpper();
    };
    const struct {
        Point start, end;
        LineMeasurement::Translate translate;
        const char* first;
        const char* second;
    } cases[] = {
        {{0, 0}, {10, -10}, {}, "Length 14.14 pt  ·  Angle 45°", "ΔX 10  ·  ΔY -10 pt"},
        {{0, 4}, {20, 4}, {}, "Length 20 pt  ·  Angle 0° · Horizontal line", "ΔX 20  ·  ΔY 0 pt"},
        {{5, 0}, {5, 3.1}, {}, "Length 3.1 pt  ·  Angle 90°", "ΔX 0  ·  ΔY 3.1 pt"},
        // A line without length is not called horizontal.
        {{1, 1}, {1, 1}, {}, "Length 0 pt  ·  Angle 0°", "ΔX 0  ·  ΔY 0 pt"},
        // A tiny slope below the tolerance still counts as level.
        {{0, 0}, {100, 1e-11}, {}, "Length 100 pt  ·  Angle 0° · Horizontal line", "ΔX 100  ·  ΔY <0.01 pt"},
        {{0, 4}, {20, 4}, upper, "LENGTH 20 pt  ·  ANGLE 0° · HORIZONTAL LINE", "ΔX 20  ·  ΔY 0 pt"},
    };
    for (const auto& c : cases) {
        const auto m = LineMeasurement::measure(c.start, c.end, std::nullopt, QStringLiteral("pt"));
        ASSERT_TRUE(m);
        // An empty translation leaves the English words in place.
        const QStringList lines = m->lines(c.translate);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QString::fromUtf8(c.first));
        EXPECT_EQ(lines[1], QString::fromUtf8(c.second));
    }
    // With no line to measure, both lines keep their layout and unit, and a dash replaces each
    // value.
    EXPECT_EQ(
        LineMeasurement::emptyLines(QStringLiteral("px"), {}),
        (QStringList{QString::fromUtf8("Length — px  ·  Angle —°"), QString::fromUtf8("ΔX —  ·  ΔY — px")}));
}

} // namespace
} // namespace zavo::test

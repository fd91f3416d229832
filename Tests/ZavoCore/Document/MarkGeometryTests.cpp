/*
 * Checks the geometry of marks: the segments they are stroked with, their bounds, hit tests and
 * scaling, followed by text measurement, font fallback and the pixel growth of image frames. Small
 * builders create marks with a known stroke width and a font size of 20, and the expected numbers
 * follow from those two values. Coordinates have y growing downwards, so a positive angle turns
 * clockwise on screen. The font test depends on the font families installed on the machine.
 */
#include "Document/ImageFrameStyle.h"
#include "Document/Mark.h"
#include "Rendering/FontAliases.h"
#include "Rendering/TextLayout.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace zavo {
namespace {

// The font size of 20 is the base for the badge and line height limits tested further down.
InkStyle style(double width = 2, ArrowKind kind = ArrowKind::outline) {
    InkStyle s(InkColor::blue(), width, 20, false, QString());
    s.arrowKind = kind;
    return s;
}

Mark mark(Tool tool, QList<Point> points, InkStyle s = style()) {
    return Mark(tool, std::move(points), QString(), s, 1);
}

Mark arrowMark(ArrowKind kind, QList<Point> points, double width = 2) {
    return mark(Tool::arrow, std::move(points), style(width, kind));
}

// Expected points come from sines and cosines, so an exact comparison could fail on the last bits.
void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// A pen stroke has one segment fewer than its points, while a line or arrow keeps one segment even
// when it has a single point. An open head adds two wings, so a double arrow has 1 + 2 + 2 = 5. A
// curve is split into 32 pieces and gets two wings, which makes 34.
TEST(MarkGeometry, StrokeSegmentCountsByToolAndArrowKind) {
    struct Case {
        const char* name;
        Mark mark;
        std::size_t segments;
    };
    const Case cases[] = {
        {"no points", mark(Tool::pen, {}), 0},
        {"pen of one point", mark(Tool::pen, {{5, 5}}), 0},
        {"pen of four points", mark(Tool::pen, {{0, 0}, {1, 1}, {2, 0}, {3, 3}}), 3},
        {"line of one point", mark(Tool::line, {{5, 5}}), 1},
        {"line ignores middle points", mark(Tool::line, {{0, 0}, {4, 4}, {9, 0}}), 1},
        {"outline arrow", arrowMark(ArrowKind::outline, {{0, 0}, {100, 0}}), 3},
        {"double arrow", arrowMark(ArrowKind::double_, {{0, 0}, {100, 0}}), 5},
        {"curve arrow", arrowMark(ArrowKind::curve, {{0, 0}, {100, 0}}), 34},
        {"elbow arrow", arrowMark(ArrowKind::elbow, {{0, 0}, {10, 20}}), 4},
        {"arrow of one point has no head", arrowMark(ArrowKind::filled, {{3, 3}}), 1},
        {"numbered arrow on one spot", arrowMark(ArrowKind::numbered, {{7, 7}, {7, 7}}), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mark.strokeSegments().size(), c.segments) << c.name;
}

TEST(MarkGeometry, ArrowHeadsCurvesAndElbows) {
    // Segment 0 is the shaft, segment 1 runs from a wing to the tip and segment 2 from the tip to
    // the other wing. The wings are 12 long and open 0.48 radians to each side, so the first
    // starts near (89.36, 5.54). Four times the width of 2 would be 8, so 12 acts as the minimum
    // length.
    const auto straight = arrowMark(ArrowKind::outline, {{0, 0}, {100, 0}}).strokeSegments();
    ASSERT_EQ(straight.size(), 3u);
    expectNear(straight[1].start, {100 - 12 * std::cos(-0.48), -12 * std::sin(-0.48)});
    expectNear(straight[1].end, {100, 0});
    expectNear(straight[2].end, {100 - 12 * std::cos(0.48), -12 * std::sin(0.48)});

    // A wide stroke makes the head four widths long.
    const auto wide = arrowMark(ArrowKind::outline, {{0, 0}, {100, 0}}, 5).strokeSegments();
    expectNear(wide[1].start, {100 - 20 * std::cos(-0.48), -20 * std::sin(-0.48)});

    // The start head of a double arrow follows the end head and points back at the start.
    const auto both = arrowMark(ArrowKind::double_, {{0, 0}, {100, 0}}).strokeSegments();
    expectNear(both[3].start, {12 * std::cos(-0.48), 12 * std::sin(-0.48)});
    expectNear(both[3].end, {0, 0});

    // With two points the corner takes the end's x and the start's y, so the arrow goes across
    // first and then down.
    const auto elbow = arrowMark(ArrowKind::elbow, {{0, 0}, {10, 20}}).strokeSegments();
    expectNear(elbow[0].end, {10, 0});
    expectNear(elbow[1].start, {10, 0});
    // The head points along the last leg, straight down.
    expectNear(elbow[2].start, {10 - 12 * std::cos(std::numbers::pi / 2 - 0.48),
                                20 - 12 * std::sin(std::numbers::pi / 2 - 0.48)});

    // A middle point replaces the computed corner, here making the arrow go down first.
    const auto explicitElbow = arrowMark(ArrowKind::elbow, {{0, 0}, {0, 20}, {10, 20}}).strokeSegments();
    expectNear(explicitElbow[0].end, {0, 20});

    // Without a control point the curve bulges a quarter of the chord to its side.
    const auto curve = arrowMark(ArrowKind::curve, {{0, 0}, {100, 0}}).strokeSegments();
    expectNear(curve[0].start, {0, 0});
    // Piece 16 of 32 starts at the curve's halfway parameter, where a quadratic curve has moved
    // half of the control point's offset from the chord. A quarter of the chord of 100 puts the
    // control point at 25, which gives 12.5.
    expectNear(curve[16].start, {50, 12.5});
    expectNear(curve[31].end, {100, 0});
    const auto controlled = arrowMark(ArrowKind::curve, {{0, 0}, {50, -40}, {100, 0}}).strokeSegments();
    expectNear(controlled[16].start, {50, -20});
}

TEST(MarkGeometry, BoundsAndNumberedArrowBadge) {
    EXPECT_EQ(mark(Tool::rectangle, {}).bounds(), Rect::zero());
    // Points may come in any corner order: the box starts at the smallest coordinates and has a
    // positive size.
    EXPECT_EQ(mark(Tool::rectangle, {{30, 40}, {10, 5}}).bounds(), Rect(10, 5, 20, 35));
    // Arrow bounds include the wings.
    const Rect arrowBounds = arrowMark(ArrowKind::outline, {{0, 0}, {100, 0}}).bounds();
    EXPECT_NEAR(arrowBounds.minY(), -12 * std::sin(0.48), 1e-9);
    EXPECT_NEAR(arrowBounds.maxY(), 12 * std::sin(0.48), 1e-9);

    // Coinciding points: the badge sits to the left, behind the tail, and the arrow has no heads.
    const Mark spot = arrowMark(ArrowKind::numbered, {{200, 100}, {200, 100}});
    const auto badge = spot.numberedArrowBadgeBounds();
    ASSERT_TRUE(badge);
    EXPECT_NEAR(badge->midY(), 100, 1e-9);
    // Coinciding points have no direction and are treated as pointing right, so the badge ends 10
    // to the left of the tail at 200.
    EXPECT_NEAR(badge->maxX(), 190, 1e-9);
    // A badge is at least 1.3 font sizes wide, here 26, even for a single digit.
    EXPECT_GE(badge->width(), 1.3 * 20);
    EXPECT_TRUE(spot.bounds().contains(*badge));
    // Pointing down puts the badge above the tail.
    const auto down = arrowMark(ArrowKind::numbered, {{0, 0}, {0, 50}}).numberedArrowBadgeBounds();
    EXPECT_NEAR(down->maxY(), -10, 1e-9);
    EXPECT_FALSE(arrowMark(ArrowKind::filled, {{0, 0}, {0, 50}}).numberedArrowBadgeBounds());
}

TEST(MarkGeometry, HitTesting) {
    Mark hidden = mark(Tool::rectangle, {{0, 0}, {50, 50}});
    hidden.visible = false;
    Mark text = mark(Tool::text, {});
    text.text = QStringLiteral("Hi");
    Mark turnedText = mark(Tool::text, {{100, 100}});
    turnedText.text = QStringLiteral("Hello");
    // A quarter turn about the mark's point sends the text downwards and its height to the left.
    // The hit at (95, 110) is therefore 10 along the text and 5 into its height.
    turnedText.textRotation = std::numbers::pi / 2;
    InkStyle squareStyle = style();
    squareStyle.numberKind = NumberKind::square;
    const Mark circle = mark(Tool::number, {{50, 50}});
    const Mark square = mark(Tool::number, {{50, 50}}, squareStyle);
    const Rect badgeBox = circle.bounds();
    // One unit inside the box's corner, a spot that a square badge covers and a round one leaves
    // empty.
    const Point corner{badgeBox.minX() + 1, badgeBox.minY() + 1};

    struct Case {
        const char* name;
        Mark mark;
        Point point;
        double tolerance;
        bool hit;
    };
    // The reach is half the stroke width plus the tolerance, edge included: 1 + 3 just reaches a
    // point 4 away. The point (92, 2) is 2 from the shaft and about 1.9 from the wing, so a thin
    // outline head misses it while a filled triangle contains it. The wing case uses 6, the middle
    // of a wing of length 12.
    const Case cases[] = {
        {"hidden mark", hidden, {25, 25}, 0, false},
        {"unfilled rectangle inside", mark(Tool::rectangle, {{0, 0}, {50, 50}}), {25, 25}, 0, true},
        {"select tool", mark(Tool::select, {{0, 0}, {50, 50}}), {25, 25}, 0, false},
        {"text without points", text, {1, 1}, 0, false},
        {"turned text below its point", turnedText, {95, 110}, 0, true},
        {"turned text to its right", turnedText, {120, 95}, 0, false},
        {"circle badge corner", circle, corner, 0, false},
        {"square badge corner", square, corner, 0, true},
        {"line within half the stroke", mark(Tool::line, {{0, 0}, {100, 0}}), {50, 1}, 0, true},
        {"line beyond the stroke", mark(Tool::line, {{0, 0}, {100, 0}}), {50, 4}, 0, false},
        {"line within tolerance", mark(Tool::line, {{0, 0}, {100, 0}}), {50, 4}, 3, true},
        {"negative tolerance is zero", mark(Tool::line, {{0, 0}, {100, 0}}), {50, 1.5}, -3, false},
        {"pen dot", mark(Tool::pen, {{10, 10}}), {10.9, 10}, 0, true},
        {"filled head triangle", arrowMark(ArrowKind::filled, {{0, 0}, {100, 0}}), {92, 2}, 0, true},
        {"outline head only near its wings",
         arrowMark(ArrowKind::outline, {{0, 0}, {100, 0}}),
         {92, 2},
         0,
         false},
        {"outline head on a wing",
         arrowMark(ArrowKind::outline, {{0, 0}, {100, 0}}),
         {100 - 6 * std::cos(0.48), 6 * std::sin(0.48)},
         0,
         true},
        {"elbow corner leg", arrowMark(ArrowKind::elbow, {{0, 0}, {10, 20}}), {10, 10}, 0, true},
        {"elbow off its legs", arrowMark(ArrowKind::elbow, {{0, 0}, {10, 20}}), {2, 10}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mark.hitTest(c.point, c.tolerance), c.hit) << c.name;
}

TEST(MarkGeometry, ScalingKeepsFontsAboveTheMinimum) {
    Mark text = mark(Tool::text, {{10, 10}, {20, 30}});
    text.textContainerWidth = 100;
    // The target's negative width is normalized to the span from -30 to 0, so the points are not
    // mirrored. The font follows the vertical factor, 20 * 2 / 20 = 2, and the container width the
    // horizontal one, 100 * 3 = 300.
    text.scale(Rect(10, 10, 10, 20), Rect(0, 0, -30, 2));
    EXPECT_EQ(text.points[0], Point(-30, 0));
    EXPECT_EQ(text.points[1], Point(0, 2));
    EXPECT_DOUBLE_EQ(text.style.fontSize, 2);
    EXPECT_DOUBLE_EQ(*text.textContainerWidth, 300);
    text.scale(Rect(0, 0, 30, 2), Rect(0, 0, 30, 0.01));
    // A factor of 0.005 would shrink the font from 2 to 0.01, so the minimum of 1 takes over.
    EXPECT_DOUBLE_EQ(text.style.fontSize, 1);

    // A zero-width source keeps the horizontal coordinate's offset.
    Mark line = mark(Tool::line, {{5, 0}, {5, 10}});
    line.scale(Rect(5, 0, 0, 10), Rect(7, 0, 4, 20));
    EXPECT_EQ(line.points[1], Point(7, 20));
    // The height doubled, but a line's font size stays the same, unlike that of a text mark.
    EXPECT_DOUBLE_EQ(line.style.fontSize, 20);
}

TEST(TextLayout, MeasuresBlankAndTrailingLines) {
    const InkStyle s = style();
    // Empty text is measured like a single space, so its box still has the height of a line.
    EXPECT_EQ(TextLayout::size(QString(), s), TextLayout::size(QStringLiteral(" "), s));
    const Size one = TextLayout::size(QStringLiteral("abc"), s);
    const Size two = TextLayout::size(QStringLiteral("abc\n"), s);
    EXPECT_EQ(one.width, two.width);
    EXPECT_GT(two.height, one.height * 1.6);
    EXPECT_GE(one.height, 1.25 * 20);

    // Wrapping to a container narrower than the text adds lines; the box keeps the container's width.
    const Size wrapped = TextLayout::size(QStringLiteral("one two three four"), s, 60);
    EXPECT_EQ(wrapped.width, 60);
    EXPECT_GT(wrapped.height, 2 * one.height);

    // Pixel metrics measure in points and scale back.
    InkStyle pixels = s;
    pixels.usesPixelMetrics = true;
    pixels.decorationScale = 2;
    pixels.fontSize = 40;
    // The container width is already in pixels, so it comes back as 300 and is not doubled.
    EXPECT_EQ(TextLayout::size(QStringLiteral("abc"), pixels, 300).width, 300);
    const Size doubled = TextLayout::size(QStringLiteral("abc"), pixels);
    // A font of 40 at scale 2 is laid out as 20 points, the same as the plain style, and the
    // result is multiplied by 2.
    EXPECT_EQ(doubled.width, 2 * one.width);
    EXPECT_EQ(doubled.height, 2 * one.height);
}

TEST(TextLayout, ChineseAndThaiUseRealGlyphsOfTheAliasedFaces) {
    struct Case {
        QString fontName;
        QString firstFamily;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("Thonburi"), QStringLiteral("Loma")},
        {QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono")},
        {QStringLiteral("No Such Face"), QStringLiteral("DejaVu Sans")},
    };
    for (const Case& c : cases) {
        InkStyle s = style();
        s.fontName = c.fontName;
        EXPECT_EQ(QFontInfo(s.font()).family(), c.firstFamily) << c.fontName.toStdString();
        // Whatever the first face, Chinese and Thai come out as real glyphs of the fallback faces.
        QTextLayout layout(QStringLiteral("Zavo 你好世界 สวัสดี"), s.font());
        // Glyph runs exist only for lines that were laid out, so a line must be created between
        // these calls before they are read.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            EXPECT_TRUE(family == c.firstFamily || fonts::fallbackFamilies().contains(family))
                << family.toStdString();
            // Index 0 is the font's placeholder for a character it lacks, so finding it means that
            // no face supplied the character.
            for (quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << "missing glyph in " << family.toStdString();
        }
    }
}

// The growth is rounded up to whole pixels: 3.2 plus a contrast of 1 gives 5. A legacy inset adds
// nothing, and neither does a frame of width 0, even when it has a contrast width.
TEST(ImageFrameStyle, PixelExpansion) {
    const InkColor c = InkColor::black();
    const InkColor w = InkColor::white();
    EXPECT_EQ(ImageFrameStyle(c, 3.2, 1, w, 1, ImageFramePlacement::outside).pixelExpansion(), 5);
    EXPECT_EQ(ImageFrameStyle(c, 4, 1, w, 0, ImageFramePlacement::outside).pixelExpansion(), 4);
    EXPECT_EQ(ImageFrameStyle(c, 3.2, 1, w, 1, ImageFramePlacement::legacyInset).pixelExpansion(), 0);
    EXPECT_EQ(ImageFrameStyle(c, 0, 1, w, 1, ImageFramePlacement::outside).pixelExpansion(), 0);
}

} // namespace
} // namespace zavo

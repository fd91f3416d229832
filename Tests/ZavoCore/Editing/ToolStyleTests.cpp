/*
 * Checks the values that make up a style and the shapes drawn with it. The first part changes a
 * good style one field at a time to find the ranges that may be stored. The next ones cover the
 * starting style for a tool, the conversion between stored and canvas sizes, and the JSON form of
 * an object's style. The last part checks the rectangle that a drag gives within bounds, with or
 * without a fixed ratio.
 */
#include "Document/InkStyle.h"
#include "Document/ShapeAspectGeometry.h"
#include "Editing/ObjectStyle.h"
#include "Editing/ToolStyles.h"
#include "Foundation/CoreError.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

// This style has to pass isSafeStoredStyle() unchanged, as the first case confirms; otherwise the
// refusals below would prove nothing about the field each one changes.
InkStyle baseStyle() {
    return InkStyle(InkColor(0.2, 0.4, 0.6, 1), 4, 20, false, QStringLiteral("Helvetica"));
}

// Most limits are tried at the edge and just past it. NaN needs its own cases because it compares
// false with everything, so a check that only looks for values too small or too large would let it
// through. The font name is measured in UTF-8 bytes: 512 two-byte characters make 1,024. With
// pixel metrics the scale counts too: a width of 60,000 is below 100,000, but 60,000 / 0.5 =
// 120,000 is not.
TEST(InkStyleSafety, RefusesEveryValueOutsideTheStoredRanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(InkStyle&)> change;
        bool safe;
    };
    const Case cases[] = {
        {"unchanged", [](InkStyle&) {}, true},
        {"width 0", [](InkStyle& s) { s.width = 0; }, false},
        {"width at the limit", [](InkStyle& s) { s.width = 100'000; }, true},
        {"width past the limit", [](InkStyle& s) { s.width = 100'000.5; }, false},
        {"width NaN", [&](InkStyle& s) { s.width = nan; }, false},
        {"font size infinite", [&](InkStyle& s) { s.fontSize = inf; }, false},
        {"opacity 1", [](InkStyle& s) { s.opacity = 1; }, true},
        {"opacity above 1", [](InkStyle& s) { s.opacity = 1.01; }, false},
        {"text background opacity below 0", [](InkStyle& s) { s.textBackgroundOpacity = -0.1; }, false},
        {"outline width 0", [](InkStyle& s) { s.outlineWidth = 0; }, true},
        {"outline width negative", [](InkStyle& s) { s.outlineWidth = -1; }, false},
        {"mosaic block 0", [](InkStyle& s) { s.mosaicBlockSize = 0; }, false},
        {"colour component above 1", [](InkStyle& s) { s.color.g = 1.5; }, false},
        {"outline colour NaN", [&](InkStyle& s) { s.outlineColor.a = nan; }, false},
        {"text background colour negative", [](InkStyle& s) { s.textBackgroundColor.b = -0.5; }, false},
        {"ratio at the bounds", [](InkStyle& s) { s.shapeAspectRatio = 0.01; }, true},
        {"ratio past the bounds", [](InkStyle& s) { s.shapeAspectRatio = 100.5; }, false},
        {"padding 100", [](InkStyle& s) { s.textBackgroundPadding = 100; }, true},
        {"padding past 100", [](InkStyle& s) { s.textBackgroundPadding = 100.5; }, false},
        {"font name 1,024 bytes", [](InkStyle& s) { s.fontName = QString(512, QChar(0x00e9)); }, true},
        {"font name 1,025 bytes", [](InkStyle& s) { s.fontName = QString(512, QChar(0x00e9)) + "x"; }, false},
        {"decoration scale 1,000", [](InkStyle& s) { s.decorationScale = 1'000; }, true},
        {"decoration scale 0", [](InkStyle& s) { s.decorationScale = 0; }, false},
        {"pixel metrics past the limit in points",
         [](InkStyle& s) {
             s.usesPixelMetrics = true;
             s.decorationScale = 0.5;
             s.width = 60'000;
         },
         false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one change cannot carry over into the next.
        InkStyle style = baseStyle();
        c.change(style);
        EXPECT_EQ(style.isSafeStoredStyle(), c.safe) << c.name;
    }
}

// The second argument is the pixel scale, which divides the sizes. At scale 2 the text tool's 24
// becomes 12, its width goes from 4 to 2, and the decoration scale is 1 / 2 = 0.5. At scale 1 the
// values are those of the tool itself.
TEST(ToolStyles, StartingStylesFollowTheToolAndThePixelScale) {
    const InkStyle arrow = toolStyles::starting(Tool::arrow, 1);
    EXPECT_EQ(arrow.arrowKind, ArrowKind::filled);
    EXPECT_EQ(arrow.width, 5);
    EXPECT_EQ(arrow.fontSize, 20);
    EXPECT_EQ(arrow.color, InkColor(0.91, 0.29, 0.33, 1));
    EXPECT_TRUE(arrow.usesPixelMetrics);
    EXPECT_FALSE(arrow.outline);
    EXPECT_TRUE(arrow.fontName.isEmpty());
    EXPECT_EQ(arrow.textBackgroundColor, InkColor(1, 232.0 / 255, 163.0 / 255, 1));
    EXPECT_EQ(arrow.textBackgroundOpacity, 0.6);
    // A starting style must also be one that the store accepts, or a tool nobody has adjusted
    // could not be saved.
    EXPECT_TRUE(arrow.isSafeStoredStyle());

    const InkStyle text = toolStyles::starting(Tool::text, 2);
    EXPECT_TRUE(text.textBackgroundEnabled);
    EXPECT_EQ(text.fontSize, 12);
    EXPECT_EQ(text.width, 2);
    EXPECT_EQ(text.decorationScale, 0.5);
    EXPECT_EQ(text.mosaicBlockSize, 6);
    EXPECT_EQ(text.arrowKind, ArrowKind::outline);

    const InkStyle pen = toolStyles::starting(Tool::pen, 1);
    EXPECT_EQ(pen.width, 4);
    EXPECT_EQ(pen.fontSize, 28);
    EXPECT_FALSE(pen.textBackgroundEnabled);
    EXPECT_EQ(toolStyles::key(Tool::rectangle), QStringLiteral("rectangle"));
}

// Width, font size, decoration scale and mosaic block are divided by the scale on the way to the
// canvas and multiplied on the way back: 4 to 2, 20 to 10, 1 to 0.5 and 12 to 6. Outline width is
// not among them and stays 5, so scaling it as well would change an outline with each conversion.
TEST(ToolStyles, StoredAndCanvasFormsConvertTheFourSizesOnly) {
    InkStyle stored = baseStyle();
    stored.outlineWidth = 5;
    const InkStyle canvas = toolStyles::toCanvas(stored, 2);
    EXPECT_EQ(canvas.width, 2);
    EXPECT_EQ(canvas.fontSize, 10);
    EXPECT_EQ(canvas.decorationScale, 0.5);
    EXPECT_EQ(canvas.mosaicBlockSize, 6);
    EXPECT_EQ(canvas.outlineWidth, 5);
    EXPECT_TRUE(canvas.usesPixelMetrics);

    const InkStyle back = toolStyles::toStored(canvas, 2);
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(back.fontSize, 20);
    EXPECT_EQ(back.decorationScale, 1);
    EXPECT_EQ(back.mosaicBlockSize, 12);
    // The flag is set in both forms; converting back does not clear it.
    EXPECT_TRUE(back.usesPixelMetrics);
}

// An absent part is left out of the JSON and not written as null, so a mark carries "ink" alone
// and a sticker its opacity alone. Reading gives back an equal value.
TEST(ObjectStyle, WritesAndReadsOnlyThePresentKeys) {
    ObjectStyle mark;
    mark.ink = baseStyle();
    const Json markForm = mark.toJson();
    EXPECT_TRUE(markForm.contains("ink"));
    EXPECT_FALSE(markForm.contains("stickerOpacity"));
    EXPECT_EQ(ObjectStyle::fromJson(markForm), mark);

    ObjectStyle sticker;
    sticker.stickerOpacity = 0.25;
    const Json stickerForm = sticker.toJson();
    EXPECT_EQ(stickerForm.dump(), R"({"stickerOpacity":0.25})");
    EXPECT_EQ(ObjectStyle::fromJson(stickerForm), sticker);

    // Key order is free and unknown keys are passed by; an out-of-range opacity is the caller's to refuse.
    const ObjectStyle read = ObjectStyle::fromJson(Json::parse(R"({"other":1,"stickerOpacity":1.5})"));
    EXPECT_FALSE(read.ink);
    EXPECT_EQ(read.stickerOpacity, 1.5);
    EXPECT_EQ(ObjectStyle::fromJson(Json::object()), ObjectStyle{});

    // Parts may be missing, but a part that is there must be right: a value that is no object, an
    // opacity given as text and an ink with only a width all throw.
    EXPECT_THROW(ObjectStyle::fromJson(Json::array()), CoreError);
    EXPECT_THROW(ObjectStyle::fromJson(Json::parse(R"({"stickerOpacity":"half"})")), CoreError);
    EXPECT_THROW(ObjectStyle::fromJson(Json::parse(R"({"ink":{"width":2}})")), CoreError);
}

// With a ratio, the side that asks for more decides. From (10, 10) to (40, 40) at ratio 2, a
// height of 30 asks for a width of 60. From (50, 50) to (45, 10) the height of 40 asks for 80, but
// only 50 is free to the left, so the result is 50 by 25 with its origin at (0, 25). An anchor
// outside is first moved to the edge, x from 150 to 100. Bounds without width, a ratio of 200 and
// a NaN point give an empty rectangle at the anchor.
TEST(ShapeAspectGeometry, DragsWithinTheBounds) {
    const Rect bounds(0, 0, 100, 100);
    struct Case {
        Point anchor;
        Point point;
        std::optional<double> ratio;
        Rect bounds;
        Rect expected;
    };
    const Case cases[] = {
        {{10, 10}, {60.3, 40.6}, std::nullopt, bounds, {10, 10, 50.3, 30.6}},
        {{10, 10}, {40, 40}, 2, bounds, {10, 10, 60, 30}},
        {{50, 50}, {45, 10}, 2, bounds, {0, 25, 50, 25}},
        {{50, 50}, {100, 100}, 2, bounds, {50, 50, 50, 25}},
        {{10, 10}, {150, 40}, std::nullopt, bounds, {10, 10, 90, 30}},
        {{10, 10}, {150, 40}, 2, bounds, {10, 10, 90, 45}},
        {{150, 10}, {50, 50}, std::nullopt, bounds, {50, 10, 50, 40}},
        {{150, 10}, {50, 50}, std::nullopt, {0, 0, 0, 100}, {150, 10, 0, 0}},
        {{10, 10}, {40, 40}, 200, bounds, {10, 10, 0, 0}},
        {{10, 10}, {std::nan(""), 40}, std::nullopt, bounds, {10, 10, 0, 0}},
    };
    for (const auto& c : cases) {
        const Rect r = ShapeAspectGeometry::dragging(c.anchor, c.point, c.ratio, c.bounds);
        // Compared with a tolerance because differences such as 60.3 - 10 are not exact in binary.
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-9);
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-9);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-9);
    }
}

} // namespace
} // namespace zavo

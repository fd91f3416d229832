/*
 * Pins down, with tables of worked numbers, the calculations behind viewing an image in the
 * editor. The wheel tests cover the choice between zooming and scrolling and the limits on the
 * zoom factor. The clip view and geometry tests cover where the visible area lies, which zoom fits
 * or is accepted, and the texts built from the document's state. They call functions with plain
 * values, so no window is opened. An empty optional stands for input that must cause no zoom
 * change.
 */
#include "Document/ImageDocumentGeometry.h"
#include "Document/ImageEditorViews.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

// Control or Meta zooms whatever the other inputs are, even together with Shift. Without them a
// precise delta scrolls, while a coarse one zooms unless Shift is held.
TEST(ImageEditorWheel, ZoomOrScrollFollowsTheDeltaKindAndModifiers) {
    struct Case {
        bool precise;
        Qt::KeyboardModifiers modifiers;
        bool zooms;
    };
    const Case cases[] = {
        {true, Qt::NoModifier, false},
        {true, Qt::ControlModifier, true},
        {true, Qt::MetaModifier, true},
        {true, Qt::ShiftModifier, false},
        {false, Qt::NoModifier, true},
        {false, Qt::AltModifier, true},
        {false, Qt::ShiftModifier, false},
        {false, Qt::ShiftModifier | Qt::ControlModifier, true},
        {false, Qt::ShiftModifier | Qt::MetaModifier, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editorWheel::zooms(c.precise, c.modifiers), c.zooms)
            << "precise " << c.precise << " modifiers " << c.modifiers.toInt();
}

// The factor is exponential, so equal steps up and down cancel: exp(0.06) times exp(-0.06) is 1. A
// coarse delta of 500 would give an exponent of 30 but is held to 1.2. Precise deltas are held to
// 0.24, so 20 and 30 give the same factor.
TEST(ImageEditorWheel, FactorsAreClampedAndZeroOrNaNScrolls) {
    struct Case {
        double delta;
        bool precise;
        std::optional<double> factor;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1, false, std::exp(0.06)},    {-1, false, std::exp(-0.06)}, {500, false, std::exp(1.2)},
        {-500, false, std::exp(-1.2)}, {20, true, std::exp(0.24)},   {30, true, std::exp(0.24)},
        {0, false, std::nullopt},      {nan, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto factor = editorWheel::zoomFactor(c.delta, c.precise);
        // Must be an assertion that ends the test, because the expected value is dereferenced
        // below whenever a factor came back.
        ASSERT_EQ(factor.has_value(), c.factor.has_value()) << c.delta;
        if (factor) {
            EXPECT_DOUBLE_EQ(*factor, *c.factor) << c.delta;
        }
    }
}

// The factor is 1 plus the pinch amount, held at 0.05 or more so that a huge negative pinch can't
// make the zoom zero or negative. Non-finite amounts give no factor.
TEST(ImageEditorWheel, PinchNeverGoesBelowTheFloor) {
    EXPECT_DOUBLE_EQ(*editorWheel::pinchFactor(0.5), 1.5);
    EXPECT_DOUBLE_EQ(*editorWheel::pinchFactor(-1e9), 0.05);
    EXPECT_FALSE(editorWheel::pinchFactor(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(editorWheel::pinchFactor(std::numeric_limits<double>::quiet_NaN()));
}

TEST(ImageEditorClipView, SmallDocumentsAreCentredWithoutSubPixelJitter) {
    struct Case {
        Rect proposed;
        Rect document;
        double scale;
        Point expected;
    };
    // Each axis is handled alone. Where the document is smaller, the origin is half the
    // difference: (200 - 600) / 2 = -200. Where it is larger, the origin stays between 0 and
    // document minus view: 900 becomes 1000 - 600 = 400. The tolerance is half a device pixel,
    // 0.25 at scale 2, so -199.75 stays but -199.7 is 0.3 off and snaps to -200.
    const Case cases[] = {
        // 200 x 100 in 600 x 400: centred at (-200, -150).
        {{0, 0, 600, 400}, {0, 0, 200, 100}, 1, {-200, -150}},
        // On a 2x display, within 0.250001 of the centre the proposed origin stays.
        {{-199.75, -150.25, 600, 400}, {0, 0, 200, 100}, 2, {-199.75, -150.25}},
        {{-199.7, -150, 600, 400}, {0, 0, 200, 100}, 2, {-200, -150}},
        // A large document is constrained as usual in that direction, centred in the other.
        {{900, 50, 600, 400}, {0, 0, 1000, 100}, 1, {400, -150}},
        {{-30, 0, 600, 400}, {0, 0, 1000, 800}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        const Rect result = ImageEditorClipView::constrainBoundsRect(c.proposed, c.document, c.scale);
        EXPECT_DOUBLE_EQ(result.origin.x, c.expected.x) << c.proposed.origin.x;
        EXPECT_DOUBLE_EQ(result.origin.y, c.expected.y) << c.proposed.origin.y;
        EXPECT_EQ(result.size, c.proposed.size);
    }
    // With no document there is nothing to constrain against, so the proposed rectangle comes back
    // unchanged.
    const Rect free{5, 6, 100, 100};
    EXPECT_EQ(ImageEditorClipView::constrainBoundsRect(free, std::nullopt, 1), free);
}

TEST(ImageDocumentGeometry, FitNeverEnlargesAndUsesTheFallbackArea) {
    struct Case {
        Size content;
        Size logical;
        double zoom;
    };
    // The smaller ratio of the two sides wins, capped at 1. In the fallback area the height
    // decides: 558 / 1000 is below 968 / 1000. The margin also has a ceiling of 32, since 10% of
    // 590 would be 59.
    const Case cases[] = {
        {{1600, 1000}, {200, 100}, 1},
        // Not laid out yet: 1000 x 590 with a 32 point margin.
        {{4, 4}, {1000, 1000}, (590.0 - 32) / 1000},
        {{0, 800}, {1000, 1000}, (590.0 - 32) / 1000},
        // Margin is 10% of the shorter side, at least 2.
        {{10, 400}, {100, 100}, 8.0 / 100},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(documentGeometry::fitZoom(c.content, c.logical, {0, 0}), c.zoom) << c.content.width;
    // The last argument is added on both sides of the image: 900 + 2 * 50 = 1000 points of width
    // to fit.
    EXPECT_DOUBLE_EQ(documentGeometry::fitZoom({1000, 1000}, {900, 100}, {50, 0}), (1000.0 - 32) / 1000);
}

TEST(ImageDocumentGeometry, ZoomRequestsAreClampedAndTinyChangesIgnored) {
    EXPECT_EQ(documentGeometry::requestedZoom(9, 1), 8);
    EXPECT_EQ(documentGeometry::requestedZoom(0.01, 1), 0.03);
    EXPECT_FALSE(documentGeometry::requestedZoom(1.0000005, 1));
    EXPECT_FALSE(documentGeometry::requestedZoom(std::numeric_limits<double>::infinity(), 1));
    // Clamping comes before the comparison: 0.01 becomes 0.03, which equals the current zoom, so
    // there is nothing to change.
    EXPECT_FALSE(documentGeometry::requestedZoom(0.01, 0.03));
}

TEST(ImageDocumentGeometry, AnchorKeepsItsImagePoint) {
    // Anchor at canvas point (100, 50) shown 100, 50 into the visible area; zooming 1 -> 2 moves the image
    // point to (200, 100), so the area starts at (100, 50).
    const Point origin = documentGeometry::anchoredOrigin({100, 50}, 1, 2, {100, 50}, {0, 0});
    EXPECT_EQ(origin, (Point{100, 50}));
}

TEST(ImageDocumentGeometry, TextsOfTitleStatusAndSuggestedName) {
    EXPECT_EQ(documentGeometry::windowTitle(QStringLiteral("shot"), false), QStringLiteral("shot — Zavo"));
    EXPECT_EQ(documentGeometry::windowTitle(QStringLiteral("shot"), true), QStringLiteral("shot* — Zavo"));
    // The dot inside the name becomes a dash, leaving the extension's dot as the only one.
    EXPECT_EQ(documentGeometry::suggestedProjectFileName(QStringLiteral("shot.final")),
              QStringLiteral("shot-final.zavo"));
    EXPECT_EQ(
        documentGeometry::statusLine({1920, 1080}, 1, QStringLiteral("Arrow"), QStringLiteral("3 objects")),
        QStringLiteral("1920 × 1080 px  ·  100%  ·  Arrow  ·  3 objects"));
    struct Case {
        double zoom;
        const char* percent;
    };
    // The percentage is cut off, not rounded: 0.999 shows 99%, so 100% doesn't appear before the
    // zoom reaches 1.
    for (const Case& c : {Case{0.3333, "33%"}, Case{0.03, "3%"}, Case{0.999, "99%"}, Case{8, "800%"}})
        EXPECT_TRUE(
            documentGeometry::statusLine({3000, 2000}, c.zoom, {}, {}).contains(QLatin1String(c.percent)))
            << c.zoom;
}

} // namespace
} // namespace zavo

/*
 * Checks the accent colour worked out from an optional preference string, the dark test of a
 * widget, and the rounded path that strokes a surface. The colour and stroke tests call static
 * functions and build no widget; only the appearance test needs the application object first.
 */
#include "Kit/ProductPalette.h"
#include "KitTestSupport.h"

namespace zavo {
namespace {

TEST(ProductPaletteTest, AccentReadsTheProductBlueATypedColourOrFallsBackToTheSystemBlue) {
    struct Case {
        std::optional<QString> preference;
        QColor light;
        QColor dark;
    };
    const QColor product(0x17, 0x68, 0xF3);
    const Case cases[] = {
        {std::nullopt, product, product},
        {QStringLiteral("#1768f3"), product, product},
        {QStringLiteral(" ff0000 "), QColor(255, 0, 0), QColor(255, 0, 0)},
        {QStringLiteral("blue"), ProductColors::forAppearance(false).systemBlue,
         ProductColors::forAppearance(true).systemBlue},
        {QStringLiteral("#12345"), ProductColors::forAppearance(false).systemBlue,
         ProductColors::forAppearance(true).systemBlue},
        {QString(), ProductColors::forAppearance(false).systemBlue,
         ProductColors::forAppearance(true).systemBlue},
    };
    for (const Case& c : cases) {
        // QColor::rgb() reports full alpha, so only red, green and blue are compared.
        EXPECT_EQ(ProductPalette::accent(c.preference, false).rgb(), c.light.rgb())
            << c.preference.value_or("none").toStdString();
        EXPECT_EQ(ProductPalette::accent(c.preference, true).rgb(), c.dark.rgb());
    }
}

TEST(ProductPaletteTest, AWidgetIsDarkWhenItsWindowColourIsDark) {
    test::ensureWidgetApplication();
    QWidget parent;
    QWidget child(&parent);
    ProductPalette::applyAppearance(&parent, true);
    // Only the parent is given an appearance, so the child's answer has to follow from its parent
    // or window. Switching back to light on the same pair shows that the first answer is not kept.
    EXPECT_TRUE(ProductPalette::dark(&child));
    ProductPalette::applyAppearance(&parent, false);
    EXPECT_FALSE(ProductPalette::dark(&child));
}

TEST(ProductSurfaceStrokeTest, TheStrokeStaysInsideTheSnappedBounds) {
    struct Case {
        QRectF bounds;
        qreal width;
        qreal ratio;
        std::optional<QRectF> outline; // the path's bounding rectangle; none for an empty path
    };
    // In the third row the edges 0.3 and 10.7 move in to 1 and 10, and half the line width leaves
    // 1.5 to 9.5, a width of 8. At ratio 2 they move to 0.5 and 10.5, which leaves 1 to 10.
    const Case cases[] = {
        {{0, 0, 100, 50}, 1, 1, QRectF(0.5, 0.5, 99, 49)},
        {{0, 0, 100, 50}, 2, 1, QRectF(1, 1, 98, 48)},
        {{0.3, 0.3, 10.4, 10.4}, 1, 1, QRectF(1.5, 1.5, 8, 8)}, // edges move inward to whole pixels
        {{0.3, 0.3, 10.4, 10.4}, 1, 2, QRectF(1.0, 1.0, 9, 9)}, // half points on a 2x screen
        {{0, 0, 1.5, 40}, 2, 1, std::nullopt},                  // narrower than the line: nothing
        {{0, 0, 40, 1.9}, 2, 1, std::nullopt},                  // lower than the line: nothing
    };
    for (const Case& c : cases) {
        // The radius of 12 is more than half of the smaller boxes, and the outline must still
        // reach all four of their sides.
        const QPainterPath path = ProductSurfaceStroke::path(c.bounds, 12, c.width, c.ratio);
        if (!c.outline) {
            EXPECT_TRUE(path.isEmpty()) << c.bounds.width() << " x " << c.bounds.height();
            continue;
        }
        const QRectF box = path.boundingRect();
        EXPECT_NEAR(box.x(), c.outline->x(), 1e-9) << c.bounds.width();
        EXPECT_NEAR(box.y(), c.outline->y(), 1e-9);
        EXPECT_NEAR(box.width(), c.outline->width(), 1e-9);
        EXPECT_NEAR(box.height(), c.outline->height(), 1e-9);
    }
}

TEST(ProductSurfaceStrokeTest, CornersShrinkByHalfTheLineButNeverBelowZero) {
    // A square path has no curve left when the radius is used up by the line.
    const QPainterPath square = ProductSurfaceStroke::path({0, 0, 40, 40}, 0.5, 2, 1);
    // Half the line is 1, so a radius of 0.5 would become -0.5 and is held at 0. The corner then
    // lies at (1, 1), with this point just inside it.
    EXPECT_TRUE(square.contains(QPointF(1.01, 1.01)));
    const QPainterPath rounded = ProductSurfaceStroke::path({0, 0, 40, 40}, 12, 2, 1);
    // Here the radius becomes 11 around (12, 12). The point is about 14.8 from that centre, so it
    // falls outside the curve.
    EXPECT_FALSE(rounded.contains(QPointF(1.5, 1.5)));
}

} // namespace
} // namespace zavo

/*
 * Checks what turning, pixel scaling, hit testing and moving do to a scene's marks, stickers and
 * capture settings, with expected values worked out by hand. Three of the four cases copy the
 * scene first and compare with the copy afterwards, which shows what an operation restored, left
 * alone or changed. Hit testing instead sets an explicit back-to-front order and asks which object
 * lies at chosen points.
 */
#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"
#include "TestSupport.h"

#include <QBuffer>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace zavo {
namespace {

InkStyle ink(double width = 2) {
    return InkStyle(InkColor::blue(), width, 20, false, QString());
}

Mark markOf(Tool tool, QList<Point> points, InkStyle style = ink()) {
    return Mark(tool, std::move(points), QStringLiteral("Note"), std::move(style), 1);
}

// The black pixel at (0, 0) breaks the symmetry of the plain fill, so the decoded image tells
// which way it was turned.
QByteArray png(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    image.setPixelColor(0, 0, Qt::black);
    return SceneRenderer::encode(image);
}

TEST(SceneGeometry, FourQuarterTurnsComeBackWhereTheyStarted) {
    InkStyle elbowStyle = ink();
    elbowStyle.arrowKind = ArrowKind::elbow;
    InkStyle ratio = ink();
    ratio.shapeAspectRatio = 4;
    const QByteArray art = png(4, 2, Qt::red);
    Scene scene({markOf(Tool::arrow, {{10, 20}, {70, 50}}, elbowStyle), markOf(Tool::text, {{5, 6}}),
                 markOf(Tool::rectangle, {{1, 2}, {30, 40}}, ratio)},
                {Sticker(art, Rect(10, 20, 40, 20), 1, false, true, true),
                 Sticker(art, Rect(0, 0, 8, 4), 1, false, true, true)});
    scene.captureRegion = Rect(5, 10, 100, 50);
    scene.captureAspectRatio = 2;
    const Scene original = scene;

    Size size{200, 120};
    // The size is that of the canvas before the turn. A rectangle's new left edge is the height
    // minus its old bottom edge: the first sticker goes from (10, 20), 40 by 20, to x = 120 - (20
    // + 20) = 80 and y = 10, 20 by 40.
    scene.rotateClockwise(size);
    // The elbow's implicit corner became a real point, then everything turned: (x, y) -> (H - y, x).
    const QList<Point> turnedElbow{{100, 10}, {100, 70}, {70, 70}};
    EXPECT_EQ(scene.marks()[0].points, turnedElbow);
    EXPECT_EQ(scene.stickers()[0].frame, Rect(80, 10, 20, 40));
    EXPECT_EQ(*scene.captureRegion, Rect(60, 5, 50, 100));
    EXPECT_DOUBLE_EQ(*scene.captureAspectRatio, 0.5);
    EXPECT_DOUBLE_EQ(*scene.marks()[2].style.shapeAspectRatio, 0.25);
    EXPECT_DOUBLE_EQ(scene.marks()[1].textRotation, std::numbers::pi / 2);
    // Identical images are turned once and share the new bytes.
    EXPECT_EQ(scene.stickers()[0].png, scene.stickers()[1].png);
    const QImage turnedImage = SceneRenderer::decodeImage(scene.stickers()[0].png, 1 << 20);
    EXPECT_EQ(turnedImage.size(), QSize(2, 4));
    EXPECT_EQ(turnedImage.pixelColor(1, 0), QColor(Qt::black));
    EXPECT_EQ(scene.layerOrder(), original.layerOrder());

    for (int i = 0; i < 3; ++i) {
        // A quarter turn exchanges the canvas sides, so the size must be swapped before the next
        // call; a stale height would shift the points.
        size = Size{size.height, size.width};
        scene.rotateClockwise(size);
    }
    // The corner stays a stored point after the full circle: the elbow from (10, 20) to (70, 50)
    // bends at (70, 20), so the arrow ends with three points instead of two.
    EXPECT_EQ(scene.marks()[0].points, (QList<Point>{{10, 20}, {70, 20}, {70, 50}}));
    EXPECT_EQ(scene.marks()[1].points, original.marks()[1].points);
    EXPECT_NEAR(scene.marks()[1].textRotation, 2 * std::numbers::pi, 1e-12);
    EXPECT_EQ(scene.stickers()[0].frame, original.stickers()[0].frame);
    EXPECT_EQ(*scene.captureRegion, *original.captureRegion);
    EXPECT_EQ(SceneRenderer::decodeImage(scene.stickers()[0].png, 1 << 20).pixelColor(0, 0),
              QColor(Qt::black));
}

TEST(SceneGeometry, FailedTurnLeavesTheSceneAsItWas) {
    // A readable sticker stands before the broken one and the mark needs no decoding, so a turn
    // that changed objects one by one would leave traces behind when it threw.
    Scene scene({markOf(Tool::line, {{1, 2}, {3, 4}})},
                {Sticker(png(2, 2, Qt::red), Rect(0, 0, 2, 2), 1, false, true, true),
                 Sticker(QByteArray("broken"), Rect(5, 5, 2, 2), 1, false, true, true)});
    const Scene before = scene;
    EXPECT_EQ(test::messageOf<CoreError>([&] {
                  scene.rotateClockwise({100, 100});
              }),
              CoreError::invalidImage().what());
    EXPECT_EQ(scene, before);
}

TEST(SceneGeometry, PixelScalingScalesMetricsButNotDecorations) {
    InkStyle style = ink(3);
    style.outline = true;
    style.outlineWidth = 2;
    style.textBackgroundPadding = 6;
    Mark text = markOf(Tool::text, {{10, 20}}, style);
    text.textContainerWidth = 50;
    Scene scene({text}, {Sticker(png(2, 2, Qt::red), Rect(1, 2, 3, 4), 1, false, true, true)});
    scene.captureRegion = Rect(1, 1, 10, 10);
    scene.imageFrame =
        ImageFrameStyle(InkColor::black(), 3, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    const Scene before = scene;

    const Scene pixels = scene.pixelScaled(2);
    // Geometry, line width and font size are multiplied by 2. The outline width of 2 and the
    // padding of 6 keep their values, and decorationScale records the factor.
    const Mark& m = pixels.marks()[0];
    EXPECT_EQ(m.points[0], Point(20, 40));
    EXPECT_EQ(m.style.width, 6);
    EXPECT_EQ(m.style.fontSize, 40);
    EXPECT_EQ(m.style.decorationScale, 2);
    EXPECT_EQ(m.style.mosaicBlockSize, 24);
    EXPECT_EQ(m.style.outlineWidth, 2);
    EXPECT_EQ(m.style.textBackgroundPadding, 6);
    EXPECT_FALSE(m.style.usesPixelMetrics);
    EXPECT_EQ(*m.textContainerWidth, 100);
    EXPECT_EQ(pixels.stickers()[0].frame, Rect(2, 4, 6, 8));
    EXPECT_EQ(*pixels.captureRegion, Rect(2, 2, 20, 20));
    EXPECT_EQ(pixels.imageFrame->width, 3);
    EXPECT_EQ(scene, before);

    // Whether the frame's width scales depends on its placement: outside it stays 3, as a legacy
    // inset it becomes 6.
    scene.imageFrame->placement = ImageFramePlacement::legacyInset;
    EXPECT_EQ(scene.pixelScaled(2).imageFrame->width, 6);

    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(test::messageOf<CoreError>([&] { scene.pixelScaled(bad); }), CoreError::tooLarge().what())
            << bad;
    // A scaled scene must still pass the project limits.
    EXPECT_THROW(scene.pixelScaled(1e300), CoreError);
}

TEST(SceneGeometry, HitTestingFollowsLayerOrderFromTheTop) {
    const Mark below = markOf(Tool::rectangle, {{0, 0}, {50, 50}});
    const Mark above = markOf(Tool::rectangle, {{20, 20}, {70, 70}});
    Mark hidden = markOf(Tool::rectangle, {{0, 0}, {100, 100}});
    hidden.visible = false;
    Sticker sticker(png(2, 2, Qt::red), Rect(30, 30, 10, 10), 1, false, true, true);
    Sticker clear(png(2, 2, Qt::red), Rect(0, 0, 100, 100), 0, false, true, true);
    Scene scene({below, above, hidden}, {sticker, clear});
    // The ids run from back to front, so the hidden mark and the sticker built with 0 instead of 1
    // lie over the rest. Both cover (35, 35) and must be passed over for the mark named above to
    // be found.
    scene.setOrderedIDs({sticker.id, below.id, above.id, hidden.id, clear.id});

    EXPECT_EQ(scene.hitTest({35, 35}, 0)->id(), above.id);
    EXPECT_EQ(scene.hitTest({10, 10}, 0)->id(), below.id);
    EXPECT_FALSE(scene.hitTest({95, 95}, 0));
    scene.moveObjects({sticker.id}, true);
    EXPECT_EQ(scene.hitTest({35, 35}, 0)->id(), sticker.id);
    // The sticker's frame grows by the tolerance.
    EXPECT_EQ(scene.hitTest({41, 41}, 2)->id(), sticker.id);

    // Moving the scene includes the objects that hit testing skips, so the last two checks look at
    // the hidden mark and the sticker named clear.
    scene.translate(100, 0);
    EXPECT_EQ(scene.hitTest({135, 35}, 0)->id(), sticker.id);
    EXPECT_EQ(scene.marks()[2].points[0], Point(100, 0));
    EXPECT_EQ(scene.stickers()[1].frame.origin, Point(100, 0));
}

} // namespace
} // namespace zavo

/*
 * Checks how a scene becomes pixels: whether the result has an alpha channel, how its size is
 * rounded and limited, how long bitmap memory lasts, and how work is split into bands of rows. The
 * tests share no state and can run in any order. They call SceneRenderer without an instance and
 * read back sizes, single pixels or the error thrown.
 */
#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "RendererTestSupport.h"
#include "Rendering/SceneRenderer.h"
#include "TestSupport.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace zavo {
namespace {

using test::ink;
using test::markOf;
using test::transparentCanvas;

TEST(SceneCompositing, CompositeAlphaAndLimits) {
    const Scene scene({markOf(Tool::line, {{0, 0}, {10, 10}}, ink(InkColor::black()))}, {});
    EXPECT_FALSE(SceneRenderer::composite(std::nullopt, scene, {10, 10}, 2, InkColor::white(), false, false)
                     .hasAlphaChannel());
    EXPECT_TRUE(
        SceneRenderer::composite(std::nullopt, scene, {10, 10}, 2, InkColor{1, 1, 1, 0.5}, false, false)
            .hasAlphaChannel());
    // 10.2 points at scale 2 make 20.4 pixels, which round up to 21, so the last partial column is
    // kept.
    const QImage clear =
        SceneRenderer::composite(std::nullopt, scene, {10.2, 10}, 2, std::nullopt, false, false);
    EXPECT_TRUE(clear.hasAlphaChannel());
    EXPECT_EQ(clear.size(), QSize(21, 20));

    // Beyond the limits nothing is allocated: these would need terabytes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A side one pixel too long, a huge area, a scale that is no number and a height of zero all
    // end in the same error.
    for (const auto& [size, scale] : {std::pair{Size{32769, 1}, 1.0}, std::pair{Size{1e6, 1e6}, 1.0},
                                      std::pair{Size{100, 100}, nan}, std::pair{Size{100, 0}, 1.0}}) {
        EXPECT_EQ(test::messageOf<CoreError>([&] {
                      SceneRenderer::composite(std::nullopt, scene, size, scale, std::nullopt, false, false);
                  }),
                  CoreError::tooLarge().what());
    }
    // A pixel size given by the caller wins over the 10 x 10 that size and scale would make, even
    // with another aspect ratio.
    EXPECT_EQ(
        SceneRenderer::compositeContent(std::nullopt, scene, {10, 10}, 1, std::nullopt, false, QSize(30, 5))
            .size(),
        QSize(30, 5));
}

// Large bitmaps live in a mapping of their own, which must last as long as any image that shares it.
TEST(SceneCompositing, BitmapsKeepTheirPixelsWhileAnyCopyLives) {
    const struct {
        QSize size;
        QImage::Format format;
    } cases[] = {
        {{40, 30}, QImage::Format_RGB32},
        {{1500, 1000}, QImage::Format_RGB32},
        {{1501, 999}, SceneRenderer::bitmapFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width());
        QImage bitmap = SceneRenderer::uninitialisedBitmap(c.size, c.format);
        ASSERT_EQ(bitmap.size(), c.size);
        EXPECT_EQ(bitmap.format(), c.format);
        bitmap.fill(Qt::blue);
        const QPoint last(c.size.width() - 1, c.size.height() - 1);
        bitmap.setPixel(last, qRgb(0, 255, 0));
        QImage copy = bitmap;
        // From here the copy alone holds the pixels; if they were freed with the first handle, the
        // reads below would touch released memory.
        bitmap = QImage();
        EXPECT_EQ(copy.pixel(last), qRgb(0, 255, 0));
        QPainter painter(&copy);
        // The fill covers columns and rows 0 and 1, so (1, 1) turns red while (2, 2) keeps the
        // blue written through the first handle.
        painter.fillRect(0, 0, 2, 2, Qt::red);
        painter.end();
        EXPECT_EQ(copy.pixel(1, 1), qRgb(255, 0, 0));
        EXPECT_EQ(copy.pixel(2, 2), qRgb(0, 0, 255));
    }
    const QImage cleared = SceneRenderer::newBitmap(1500, 1000, false);
    // The 0 includes the alpha byte, so the last pixel is transparent; black in an opaque format
    // would read 0xff000000.
    EXPECT_EQ(cleared.pixel(1499, 999), 0u);
}

TEST(SceneCompositing, BrokenStickerStopsOutputsButNotTheCanvas) {
    Sticker broken(QByteArray("not an image"), Rect(0, 0, 10, 10), 1, false, true, true);
    const Scene scene({markOf(Tool::line, {{0, 5}, {20, 5}}, ink(InkColor{1, 0, 0, 1}, 4))}, {broken});
    // Composing an output throws on the sticker, while draw() below gets past it and still paints
    // the line.
    EXPECT_THROW(SceneRenderer::composite(std::nullopt, scene, {20, 10}, 1, std::nullopt, false, false),
                 CoreError);
    QImage canvas = transparentCanvas(20, 10);
    QPainter p(&canvas);
    SceneRenderer::draw(scene, p, false);
    p.end();
    EXPECT_EQ(canvas.pixelColor(10, 5), QColor(255, 0, 0));
    // Left out of captures, the broken sticker is never looked at.
    Scene notCaptured = scene;
    notCaptured.updateStickers([](QList<Sticker>& list) { list[0].includedInCapture = false; });
    EXPECT_NO_THROW(
        SceneRenderer::composite(std::nullopt, notCaptured, {20, 10}, 1, std::nullopt, true, false));
}

TEST(SceneCompositing, BandsCoverEveryRowOnce) {
    for (int height : {1, 63, 64, 733, 4000}) {
        std::vector<int> visits(height);
        SceneRenderer::forEachBand(height, [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                ++visits[y];
        });
        // A missed row stays at 0 and a repeated one reads 2, so the ones add up to the height
        // only if each row was visited once.
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), height) << height;
    }
    // The failure of one band reaches the caller once all have ended.
    std::atomic<int> rows{0};
    EXPECT_THROW(SceneRenderer::forEachBand(4000,
                                            [&](int top, int bottom) {
                                                // Counted before the throw, so the failing band adds
                                                // its own rows too and a total of 4000 shows that no
                                                // other band was dropped. The counter is atomic
                                                // because bands may run at the same time.
                                                rows += bottom - top;
                                                if (bottom == 4000)
                                                    throw CoreError::tooLarge();
                                            }),
                 CoreError);
    EXPECT_EQ(rows, 4000);
}

} // namespace
} // namespace zavo

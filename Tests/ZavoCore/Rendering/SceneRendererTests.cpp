/*
 * Paints marks and image frames through SceneRenderer into small bitmaps and checks chosen pixels
 * and sizes. Most marks go through drawn(), which starts from a transparent canvas, so any alpha
 * found there was put down by the mark. Two mosaic tests set up their own painter instead, because
 * a mosaic's look depends on what the device already holds and whether it has pixels at all.
 * Colours are compared exactly where a shape covers the whole pixel and within a tolerance where
 * opacity or averaging rounds.
 */
#include "Document/ImageFrameStyle.h"
#include "Document/Mark.h"
#include "Foundation/CoreError.h"
#include "RendererTestSupport.h"
#include "Rendering/SceneRenderer.h"
#include "TestSupport.h"

#include <QPainter>
#include <QPicture>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

using test::ink;
using test::markOf;
using test::transparentCanvas;

QImage drawn(const Mark& mark, int w = 40, int h = 40) {
    QImage image = transparentCanvas(w, h);
    QPainter p(&image);
    SceneRenderer::drawMark(mark, p);
    p.end();
    return image;
}

// Extent of the pixels with any alpha along one row.
int paintedWidth(const QImage& image, int y) {
    // An edge pixel counts only from alpha 128 up, about half covered. Gaps go unnoticed, since
    // this is a count and not a distance.
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 127)
            ++count;
    return count;
}

TEST(SceneRenderer, DotsOfOnePointMarks) {
    // 20.5 is the centre of pixel 20, so a dot 3 wide spans 19 to 22 and covers pixels 19, 20 and
    // 21.
    const QImage pen = drawn(markOf(Tool::pen, {{20.5, 20.5}}, ink(InkColor::black(), 3)));
    EXPECT_EQ(paintedWidth(pen, 20), 3);
    EXPECT_EQ(qAlpha(pen.pixel(20, 20)), 255);

    // A highlight dot is 12 wide (ten decoration units beat four widths of 3) at alpha 0.32.
    const QImage highlight = drawn(markOf(Tool::highlight, {{20, 20}}, ink(InkColor::black(), 3)));
    EXPECT_NEAR(qAlpha(highlight.pixel(20, 20)), 0.32 * 255, 2);
    // Counted by hand because paintedWidth() ignores alpha below 128 and this dot peaks near 82.
    // The cutoff of 40 is about half of that peak.
    int wide = 0;
    for (int x = 0; x < 40; ++x)
        wide += qAlpha(highlight.pixel(x, 20)) > 40;
    EXPECT_EQ(wide, 12);
}

TEST(SceneRenderer, FilledOutlinedRectangleDrawsFillOutlineThenStroke) {
    InkStyle style = ink(InkColor{1, 0, 0, 1}, 2);
    style.filled = true;
    style.outline = true;
    style.outlineColor = InkColor{0, 0, 1, 1};
    style.outlineWidth = 3;
    const QImage image = drawn(markOf(Tool::rectangle, {{10, 10}, {50, 50}}, style), 60, 60);
    // Outline stroke 2 + 3 = 5 wide, centred on the edge, under the 2-wide main stroke.
    EXPECT_EQ(image.pixelColor(9, 30), QColor(255, 0, 0));
    // The left edge lies at x = 10. The main stroke spans 9 to 11, making pixels 9 and 10 red; the
    // outline spans 7.5 to 12.5, so 8 and 11 are wholly blue while 7 and 12 are only half covered
    // and left untested. Pixel 6 lies outside both.
    EXPECT_EQ(image.pixelColor(10, 30), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(8, 30), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(11, 30), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(30, 30), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(image.pixel(6, 30)), 0);
}

TEST(SceneRenderer, MosaicOpacityMixesTheBlocksIntoThePixelsBeneath) {
    // Columns alternate black and white, so every block of 4 averages to mid grey.
    auto base = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        return image;
    };
    // The ink is pure red so that any use of it as a cover would make red and green differ in the
    // grey result.
    InkStyle style = ink(InkColor{1, 0, 0, 1});
    style.mosaicBlockSize = 4;
    for (const auto& [opacity, expectedWhite, expectedBlack] :
         {std::tuple{0.0, 255, 0}, std::tuple{0.5, 191, 64}, std::tuple{1.0, 128, 128}}) {
        style.opacity = opacity;
        // Bitmaps with alpha must stay opaque where the pixels beneath were.
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            QImage image = base().convertToFormat(format);
            QPainter p(&image);
            SceneRenderer::drawMark(markOf(Tool::mosaic, {{0, 0}, {16, 16}}, style), p);
            p.end();
            // Column 5 is odd and starts white, column 6 starts black. At opacity 0.5 they move
            // halfway to 128: (255 + 128) / 2 is about 191 and (0 + 128) / 2 is 64.
            EXPECT_NEAR(qRed(image.pixel(5, 5)), expectedWhite, 3) << opacity;
            EXPECT_NEAR(qRed(image.pixel(6, 5)), expectedBlack, 3) << opacity;
            EXPECT_EQ(qRed(image.pixel(6, 5)), qGreen(image.pixel(6, 5))) << "no cover colour leaks in";
            EXPECT_EQ(qAlpha(image.pixel(6, 5)), 255) << opacity;
        }
    }
}

TEST(SceneRenderer, MosaicWithoutPixelsFallsBackToACoverAndSaysSo) {
    // Static, because a Qt message handler is a plain function pointer and its lambda cannot
    // capture. It outlives the test, so it is cleared in case the test is repeated in one process.
    static QStringList messages;
    messages.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { messages << message; });
    InkStyle style = ink(InkColor{0, 0.5, 0, 1});
    style.mosaicMode = MosaicMode::blur;
    // A QPicture records drawing commands and has no pixels that a mosaic could read back.
    QPicture picture;
    QPainter p(&picture);
    SceneRenderer::drawMark(markOf(Tool::mosaic, {{0, 0}, {10, 10}}, style), p);
    p.end();
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // handler installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Zavo: mosaic bitmap unavailable; using regional cover"));
    QImage replay = transparentCanvas(12, 12);
    QPainter r(&replay);
    r.drawPicture(0, 0, picture);
    r.end();
    EXPECT_EQ(replay.pixelColor(5, 5), QColor(0, 128, 0));
}

TEST(SceneRenderer, NumberColourFollowsLuminance) {
    // The badge centre shows the number's colour when the number is drawn with a thick font.
    struct Case {
        InkColor color;
        NumberKind kind;
        QColor digit;
    };
    // White ink needs a black digit and dark grey a white one. The outline kind draws the digit in
    // the ink colour itself: 0.3 * 255 = 76.5, rounded to 77.
    const Case cases[] = {
        {InkColor::white(), NumberKind::filled, Qt::black},
        {InkColor{0.3, 0.3, 0.3, 1}, NumberKind::square, Qt::white},
        {InkColor{0.3, 0.3, 0.3, 1}, NumberKind::outline, QColor(77, 77, 77)},
    };
    for (const Case& c : cases) {
        InkStyle style = ink(c.color, 2);
        style.fontSize = 60;
        style.numberKind = c.kind;
        Mark mark = Mark(Tool::number, {{50, 50}}, QString(), style, 1);
        const QImage image = drawn(mark, 100, 100);
        // The stem of a "1" runs through the middle.
        bool found = false;
        // Where the stem falls depends on the font, and its edges are blended, so one exact match
        // in the range is enough.
        for (int x = 44; x <= 56 && !found; ++x)
            found = image.pixelColor(x, 52) == c.digit;
        EXPECT_TRUE(found) << c.digit.name().toStdString();
    }
}

TEST(SceneRenderer, BadPointsDrawNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    InkStyle text = ink(InkColor::black());
    // Covers NaN and infinity, finite points too far out to draw, a tool that leaves no ink, and
    // an empty point list.
    const Mark marks[] = {
        markOf(Tool::pen, {{nan, 1}, {5, 5}}, ink(InkColor::black())),
        markOf(Tool::arrow, {{0, 0}, {inf, 5}}, ink(InkColor::black())),
        markOf(Tool::rectangle, {{1e300, 0}, {-1e300, 5}}, ink(InkColor::black())),
        markOf(Tool::mosaic, {{nan, nan}, {5, 5}}, ink(InkColor::black())),
        Mark(Tool::text, {{inf, 0}}, QStringLiteral("x"), text, 1),
        markOf(Tool::select, {{0, 0}, {40, 40}}, ink(InkColor::black())),
        markOf(Tool::pen, {}, ink(InkColor::black())),
    };
    for (const Mark& mark : marks) {
        const QImage image = drawn(mark);
        EXPECT_EQ(image, transparentCanvas(40, 40)) << toString(mark.tool);
    }
    // Absurd sizes from a damaged document still draw without failing.
    InkStyle huge = ink(InkColor::black());
    huge.fontSize = 5e8;
    huge.outline = true;
    EXPECT_NO_THROW(drawn(Mark(Tool::text, {{0, 0}}, QStringLiteral("big"), huge, 1)));
    EXPECT_NO_THROW(drawn(Mark(Tool::number, {{0, 0}}, QString(), huge, 1000000)));
    // Far-off but finite points still draw the part that crosses the bitmap.
    InkStyle mosaic = ink(InkColor::black());
    mosaic.usesPixelMetrics = true;
    // Both values are above zero, but their product of 1e-600 is too small for a double and
    // becomes 0.
    mosaic.decorationScale = 1e-300;
    mosaic.mosaicBlockSize = 1e-300;
    EXPECT_NE(drawn(markOf(Tool::line, {{-1e8, -1e8}, {1e8, 1e8}}, ink(InkColor::black()))),
              transparentCanvas(40, 40));
    EXPECT_NO_THROW(drawn(markOf(Tool::mosaic, {{-1e8, -1e8}, {1e8, 1e8}}, mosaic)));
}

TEST(SceneRenderer, OutsideFrameAddsRingAndBand) {
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    const ImageFrameStyle style(InkColor{1, 0, 0, 1}, 3.2, 1, InkColor{0, 0, 1, 1}, 1,
                                ImageFramePlacement::outside);
    const QImage framed = SceneRenderer::addFrame(image, style, 1);
    // The band width of 3.2 takes 4 whole pixels and the ring 1, so each side grows by 5: 100 + 10
    // by 50 + 10. The image then runs from (5, 5) to (104, 54), the last corner checked below.
    ASSERT_EQ(framed.size(), QSize(110, 60));
    EXPECT_FALSE(framed.hasAlphaChannel());
    EXPECT_EQ(framed.pixelColor(0, 30), QColor(0, 0, 255));
    EXPECT_EQ(framed.pixelColor(1, 30), QColor(255, 0, 0));
    EXPECT_EQ(framed.pixelColor(4, 30), QColor(255, 0, 0));
    EXPECT_EQ(framed.pixelColor(5, 30), QColor(0, 255, 0));
    EXPECT_EQ(framed.pixelColor(55, 59), QColor(0, 0, 255));
    EXPECT_EQ(framed.pixelColor(104, 54), QColor(0, 255, 0));

    // A translucent frame needs alpha; an inset frame keeps the size.
    const ImageFrameStyle faint(InkColor{1, 0, 0, 1}, 2, 0.5, InkColor::white(), 0,
                                ImageFramePlacement::outside);
    EXPECT_TRUE(SceneRenderer::addFrame(image, faint, 1).hasAlphaChannel());
    const ImageFrameStyle inset(InkColor{1, 0, 0, 1}, 2, 1, InkColor::white(), 0,
                                ImageFramePlacement::legacyInset);
    const QImage insetFramed = SceneRenderer::addFrame(image, inset, 2);
    EXPECT_EQ(insetFramed.size(), image.size());
    // The inset frame is painted over the image's own margin: pixel 1 is covered, pixel 5 still
    // shows the image.
    EXPECT_EQ(insetFramed.pixelColor(1, 25), QColor(255, 0, 0));
    EXPECT_EQ(insetFramed.pixelColor(5, 25), QColor(0, 255, 0));

    // A width of zero makes the style invalid, which is reported before any bitmap comes back.
    const ImageFrameStyle invalid(InkColor{1, 0, 0, 1}, 0, 1, InkColor::white(), 0,
                                  ImageFramePlacement::outside);
    EXPECT_EQ(test::messageOf<CoreError>([&] { SceneRenderer::addFrame(image, invalid, 1); }),
              CoreError::invalidProject("invalid image frame").what());
    EXPECT_EQ(test::messageOf<CoreError>([&] { SceneRenderer::addLegacyInsetFrame(image, inset, 0); }),
              CoreError::tooLarge().what());
}

} // namespace
} // namespace zavo

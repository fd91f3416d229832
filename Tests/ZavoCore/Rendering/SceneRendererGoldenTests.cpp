/*
 * Draws fixed scenes and compares each with a stored reference picture. The scene builders feed
 * the goldens table, which pairs a name with a function that renders the picture. The
 * parameterised test takes one entry at a time, renders it and looks up the reference by that
 * name. A separate test needs no reference: it compares two ways of drawing the strokes at double
 * size. Coordinates, colours and widths here are part of the references, so changing one means
 * making the pictures anew.
 */
#include "Document/Scene.h"
#include "GoldenImage.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/UnblendedInk.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

// Each tool drawn into a small scene and compared with a reference picture under Tests/Fixtures/render.
// References are made by scripts/update-goldens and checked by eye before they are committed.
namespace zavo {
namespace {

// The defaults matter to the pictures: a scene that gives no width or font size is drawn with 4
// and 20.
InkStyle ink(InkColor color, double width = 4, double fontSize = 20) {
    return InkStyle(color, width, fontSize, false, QString());
}

const InkColor red{0.9, 0.1, 0.1, 1};
const InkColor green{0.1, 0.6, 0.2, 1};
const InkColor blue = InkColor::blue();
const InkColor yellow{1, 0.85, 0.1, 1};

// The number shows in numbered arrows and number marks; other scenes leave it at 1.
Mark markOf(Tool tool, QList<Point> points, InkStyle style, QString text = {}, std::int64_t number = 1) {
    return Mark(tool, std::move(points), std::move(text), std::move(style), number);
}

// A base image with detail at every scale, so that mosaics show.
QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red alternates in squares of 6 pixels, while green rises from left to right and blue
            // from top to bottom. At (6, 0) the sum is 1, so red is 240; at (6, 6) it is 2 and red
            // is 30. Squares of 6 do not line up with mosaic blocks of 10, so blocks mix both
            // values.
            const bool check = ((x / 6) + (y / 6)) % 2;
            image.setPixel(x, y, qRgb(check ? 240 : 30, (x * 255) / width, (y * 255) / height));
        }
    return image;
}

// Stickers take encoded image data, not a bitmap, so the art has to be turned into PNG bytes
// first.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The name is both the file name of the reference and, after a change of characters, the test
// name, so it must be unique. Rendering waits until the test runs, so one test draws only its own
// picture.
struct Golden {
    const char* name;
    std::function<QImage()> render;
};

QImage onWhite(const Scene& scene, Size size, double scale = 1) {
    return SceneRenderer::composite(std::nullopt, scene, size, scale, InkColor::white(), false, true);
}

// Covers open strokes with and without outline. Three of the marks have a single point, the case
// of a path without length. The highlight and pen widths are given separately, as the same number
// need not look the same for both tools.
Scene strokes() {
    InkStyle outlined = ink(red, 5);
    outlined.outline = true;
    outlined.outlineColor = InkColor::black();
    outlined.outlineWidth = 2;
    return Scene({markOf(Tool::pen, {{10, 10}, {40, 30}, {70, 12}, {110, 40}}, ink(blue, 3)),
                  markOf(Tool::pen, {{20, 60}, {60, 90}, {100, 60}}, outlined),
                  markOf(Tool::line, {{130, 15}, {190, 95}}, ink(green, 6)),
                  markOf(Tool::highlight, {{10, 110}, {190, 110}}, ink(yellow, 3)),
                  markOf(Tool::pen, {{150, 40}}, ink(blue, 3)),
                  markOf(Tool::highlight, {{170, 40}}, ink(green, 3)),
                  markOf(Tool::pen, {{150, 60}}, outlined)},
                 {});
}

Scene arrows() {
    QList<Mark> marks;
    const ArrowKind kinds[] = {ArrowKind::filled, ArrowKind::outline, ArrowKind::double_,
                               ArrowKind::curve,  ArrowKind::elbow,   ArrowKind::numbered};
    double y = 15;
    for (ArrowKind kind : kinds) {
        InkStyle style = ink(kind == ArrowKind::numbered ? red : blue, 3, 14);
        style.arrowKind = kind;
        marks.append(
            markOf(Tool::arrow, {{40, y}, {150, y + (kind == ArrowKind::elbow ? 20 : 8)}}, style, {}, 7));
        y += 30;
    }
    // A white arrow on a white page can be seen only by its outline, so a lost outline changes the
    // picture plainly. Its number, 12, has two digits where the others have one.
    InkStyle outlined = ink(InkColor::white(), 4, 14);
    outlined.arrowKind = ArrowKind::numbered;
    outlined.outline = true;
    marks.append(markOf(Tool::arrow, {{215, 120}, {215, 190}}, outlined, {}, 12));
    InkStyle curve = ink(green, 2);
    curve.arrowKind = ArrowKind::curve;
    // Three points give this curve a bend of its own, while the curve in the loop has only its two
    // ends.
    marks.append(markOf(Tool::arrow, {{170, 15}, {230, 5}, {200, 70}}, curve));
    return Scene(marks, {});
}

Scene shapes() {
    InkStyle filled = ink(green, 3);
    filled.filled = true;
    filled.outline = true;
    filled.outlineColor = InkColor::black();
    // The half-opaque cover comes last and reaches into all four shapes, so the picture shows how
    // it mixes with plain and filled ones.
    InkStyle cover = ink(red);
    cover.opacity = 0.5;
    return Scene({markOf(Tool::rectangle, {{10, 10}, {80, 60}}, ink(blue, 3)),
                  markOf(Tool::ellipse, {{100, 10}, {190, 60}}, ink(red, 2)),
                  markOf(Tool::rectangle, {{10, 80}, {80, 130}}, filled),
                  markOf(Tool::ellipse, {{100, 80}, {190, 130}}, filled),
                  markOf(Tool::cover, {{40, 40}, {150, 100}}, cover)},
                 {});
}

Scene texts() {
    InkStyle plain = ink(InkColor::black(), 2, 18);
    // White text on a white page, so the outline alone makes it readable.
    InkStyle outlined = ink(InkColor::white(), 2, 22);
    outlined.outline = true;
    outlined.outlineWidth = 1.5;
    outlined.bold = true;
    InkStyle boxed = ink(blue, 2, 14);
    boxed.textBackgroundEnabled = true;
    boxed.textBackgroundColor = yellow;
    boxed.textBackgroundOpacity = 0.8;
    boxed.italic = true;
    Mark wrapped = markOf(Tool::text, {{150, 10}}, boxed, QStringLiteral("wrapped into a narrow box"));
    // The width is narrower than the text, which forces line breaks without any in the string.
    wrapped.textContainerWidth = 90;
    Mark turned = markOf(Tool::text, {{260, 60}}, plain, QStringLiteral("Turned"));
    // Rotation is in radians; this is a quarter turn.
    turned.textRotation = std::numbers::pi / 2;
    InkStyle chinese = ink(red, 2, 20);
    chinese.fontName = QStringLiteral("PingFang SC");
    // Thai sets vowels and tone marks above and below its letters, so this line also tests that
    // marks are placed on their base. The picture depends on the fonts at hand for both scripts.
    InkStyle thai = ink(green, 2, 20);
    thai.fontName = QStringLiteral("Thonburi");
    return Scene({markOf(Tool::text, {{10, 10}}, plain, QStringLiteral("Zavo notes\nsecond line")),
                  markOf(Tool::text, {{10, 70}}, outlined, QStringLiteral("Outline")), wrapped, turned,
                  markOf(Tool::text, {{10, 110}}, chinese, QStringLiteral("截图标注 你好")),
                  markOf(Tool::text, {{10, 145}}, thai, QStringLiteral("ภาพหน้าจอ สวัสดี"))},
                 {});
}

Scene numbers() {
    QList<Mark> marks;
    const NumberKind kinds[] = {NumberKind::filled, NumberKind::outline, NumberKind::square};
    const InkColor colors[] = {InkColor::white(), InkColor{0.3, 0.3, 0.3, 1}, yellow};
    double x = 25;
    std::int64_t n = 1;
    // Fills a grid with one column per kind and one row per colour. The numbers run from 7 to 63
    // in steps of 7, so the first has one digit and the rest two. Only white badges get an
    // outline.
    for (NumberKind kind : kinds) {
        double y = 25;
        for (const InkColor& color : colors) {
            InkStyle style = ink(color, 2, 16);
            style.numberKind = kind;
            style.outline = color == InkColor::white();
            marks.append(markOf(Tool::number, {{x, y}}, style, {}, n++ * 7));
            y += 40;
        }
        x += 45;
    }
    InkStyle turned = ink(blue, 2, 16);
    Mark turnedNumber = markOf(Tool::number, {{160, 60}}, turned, {}, 42);
    turnedNumber.textRotation = std::numbers::pi / 4;
    marks.append(turnedNumber);
    return Scene(marks, {});
}

QImage mosaics() {
    InkStyle pixelate = ink(InkColor::black());
    pixelate.mosaicBlockSize = 10;
    // Copied after the block size is set, so both variants keep 10 and differ from the first in
    // one property.
    InkStyle blur = pixelate;
    blur.mosaicMode = MosaicMode::blur;
    InkStyle half = pixelate;
    half.opacity = 0.5;
    const Scene scene({markOf(Tool::mosaic, {{10, 10}, {90, 90}}, pixelate),
                       markOf(Tool::mosaic, {{110, 10}, {190, 90}}, blur),
                       markOf(Tool::mosaic, {{10, 105}, {190, 140}}, half)},
                      {});
    // A mosaic reworks the pixels beneath it, so this scene needs a base image; over nothing there
    // would be no detail to hide.
    return SceneRenderer::composite(pattern(200, 150), scene, {200, 150}, 1, std::nullopt, false, false);
}

QImage stickers() {
    QImage art(20, 20, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    QPainter p(&art);
    p.setBrush(QColor(200, 30, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 18, 18));
    // Painting must be finished before the image is encoded below.
    p.end();
    const QByteArray png = pngOf(art);
    // The 20 x 20 art is enlarged to 60 x 60, so scaling and the soft edge of the circle are part
    // of the picture. The first two stickers overlap between x = 60 and 70.
    Sticker shown(png, Rect(10, 10, 60, 60), 1, false, true, true);
    Sticker faint(png, Rect(60, 30, 60, 60), 0.4, false, true, true);
    Sticker hidden(png, Rect(120, 10, 60, 60), 1, false, true, false);
    Sticker notCaptured(png, Rect(130, 60, 60, 60), 1, false, false, true);
    // If it were drawn by mistake, its thick red border would run round the whole canvas.
    Mark hiddenMark = markOf(Tool::rectangle, {{0, 0}, {200, 120}}, ink(red, 8));
    hiddenMark.visible = false;
    // The line lies below the faint sticker: layer order, not list order, decides.
    Scene scene({markOf(Tool::line, {{0, 60}, {200, 60}}, ink(blue, 6)), hiddenMark},
                {shown, faint, hidden, notCaptured});
    // The marks were copied or built in place, so their ids are read back from the scene. The
    // stickers in the scene keep the ids of the local ones, which can therefore be used directly.
    scene.setOrderedIDs(
        {scene.marks()[0].id, scene.marks()[1].id, shown.id, faint.id, hidden.id, notCaptured.id});
    return SceneRenderer::composite(std::nullopt, scene, {200, 120}, 1, InkColor::white(), true, false);
}

QImage framed(ImageFramePlacement placement) {
    Scene scene({markOf(Tool::ellipse, {{10, 10}, {70, 40}}, ink(blue, 3))}, {});
    scene.imageFrame = ImageFrameStyle(InkColor{0.1, 0.1, 0.1, 1}, 3.2, 1, yellow, 1, placement);
    return SceneRenderer::composite(pattern(80, 50), scene, {80, 50}, 2, std::nullopt, false, true);
}

// Dark print on white, as a terminal shows it: what lies below a desktop overlay.
QImage printedPage() {
    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font;
    // A size in pixels does not depend on the screen's resolution, unlike one in points.
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int line = 0; line < 4; ++line)
        p.drawText(QPointF(6, 18 + 22 * line), QStringLiteral("$ make all && ./run --quiet"));
    return page;
}

// A highlighter over the print, a text mark on a 60 % background and a 3 px pen stroke.
Scene overPrint() {
    InkStyle note = ink(InkColor::black(), 2, 14);
    note.textBackgroundEnabled = true;
    // The .0 matters: 232 / 255 in whole numbers would be 0.
    note.textBackgroundColor = InkColor(1, 232 / 255.0, 163 / 255.0, 1);
    note.textBackgroundOpacity = 0.6;
    return Scene({markOf(Tool::highlight, {{8, 13}, {150, 13}}, ink(yellow, 3)),
                  markOf(Tool::text, {{120, 42}}, note, QStringLiteral("why?")),
                  markOf(Tool::pen, {{10, 60}, {60, 90}, {110, 62}, {190, 88}}, ink(red, 3))},
                 {});
}

// The same marks over the print as a compositing manager blends them, and as a window cut to its pixels
// shows them without one: its pixels replace the print's, the print shows everywhere else.
QImage overPrintUnblended() {
    QImage marks(200, 100, QImage::Format_ARGB32_Premultiplied);
    marks.fill(Qt::transparent);
    QPainter p(&marks);
    unblendedInk::drawScene(overPrint(), p, QPoint(), 1);
    p.end();
    QImage screen = printedPage();
    QPainter onScreen(&screen);
    // This is ordinary blending: an opaque pixel replaces the print and a clear one leaves it. If
    // the marks held half-transparent pixels, they would mix with the page and differ from the
    // reference.
    onScreen.drawImage(0, 0, marks);
    return screen;
}

// The two over-print entries use the same page and marks, so their references differ only in how
// the marks reach the page. The two frame entries differ only in placement.
const Golden goldens[] = {
    {"strokes",
     [] {
         return onWhite(strokes(), {200, 130});
     }},
    {"strokes-at-scale-2",
     [] {
         return onWhite(strokes(), {200, 130}, 2);
     }},
    {"arrows",
     [] {
         return onWhite(arrows(), {240, 200});
     }},
    {"shapes",
     [] {
         return onWhite(shapes(), {200, 140});
     }},
    {"text",
     [] {
         return onWhite(texts(), {280, 180});
     }},
    {"numbers",
     [] {
         // A grey page keeps the white badges visible.
         return SceneRenderer::composite(std::nullopt, numbers(), {200, 130}, 1,
                                         InkColor{0.85, 0.85, 0.85, 1}, false, false);
     }},
    {"over-print-composited",
     [] {
         return SceneRenderer::composite(printedPage(), overPrint(), {200, 100}, 1, std::nullopt, false,
                                         false);
     }},
    {"over-print-unblended", overPrintUnblended},
    {"mosaic", mosaics},
    {"stickers", stickers},
    {"frame-outside",
     [] {
         return framed(ImageFramePlacement::outside);
     }},
    {"frame-legacy-inset",
     [] {
         return framed(ImageFramePlacement::legacyInset);
     }},
};

class SceneRendererGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(SceneRendererGolden, MatchesReference) {
    const Golden& golden = GetParam();
    const QImage actual = golden.render();
    // Stops here if nothing was rendered, as there would be no pixels to compare.
    ASSERT_FALSE(actual.isNull());
    test::expectMatchesGolden(actual, QStringLiteral("render/%1").arg(QLatin1String(golden.name)));
}

// A scene converted to pixels draws as the scene in points drawn at that scale: decorations follow
// `decorationScale`.
TEST(SceneRendererPixelScale, PixelScaledSceneDrawsLikeTheScaledScene) {
    const QImage scaled = onWhite(strokes(), {200, 130}, 2);
    const QImage converted = onWhite(strokes().pixelScaled(2), {400, 260});
    // The sizes must agree first, since the pictures are compared pixel by pixel. Of the 104,000
    // pixels, at most 20 may differ, which leaves room for rounding at edges.
    ASSERT_EQ(scaled.size(), converted.size());
    EXPECT_LE(test::differingPixels(scaled, converted, 40), 20);
}

// Test names may hold only letters, digits and underscores, so "strokes-at-scale-2" becomes
// "strokes_at_scale_2". The change is made on a copy, because the hyphens are still needed to find
// the reference file.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneRendererGolden, ::testing::ValuesIn(goldens), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
} // namespace zavo

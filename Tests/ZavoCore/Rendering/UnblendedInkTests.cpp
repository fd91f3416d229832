#include "Document/Scene.h"
#include "RendererTestSupport.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/UnblendedInk.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zavo {
namespace {

using test::ink;
using test::markOf;

// The cells of one 4 x 4 tile of the pattern that `cells` fill, row by row.
std::string tile(int cells) {
    std::string shown;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            shown += unblendedInk::fills(cells, x, y) ? '#' : '.';
    return shown;
}

TEST(UnblendedInk, ThePatternFillsCellsAfterTheStrength) {
    struct Case {
        double strength;
        std::string tile;
    };
    const Case cases[] = {
        {0, "................"},
        {-1, "................"},
        // Faint, yet not gone.
        {0.01, "#..............."},
        // One in every two by two.
        {0.25, "#.#.....#.#....."},
        // The highlighter's strength.
        {0.32, "#.#..#..#.#....."},
        // A checkerboard, for a half stored as 128 of 255.
        {128 / 255.0, "#.#..#.##.#..#.#"},
        {0.6, "###..#.##.##.#.#"},
        {0.99, "################"},
        {1, "################"},
        {2, "################"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tile(unblendedInk::filledCells(c.strength)), c.tile) << c.strength;
}

// A pixel of `colour` drawn at `alpha` of 255, premultiplied.
QRgb at(QRgb colour, int alpha) {
    return qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
}

TEST(UnblendedInk, EachPixelIsWhollyInOrOutInTheColourOfItsMarkAtFullStrength) {
    const QRgb red = qRgb(255, 0, 0);
    const QRgb pink = qRgb(255, 64, 64);
    const QRgb paper = qRgb(255, 232, 163);
    const QRgb mixed = qRgb(40, 90, 200);
    struct Case {
        const char* name;
        QRgb drawn, full;
        int x, y;
        QRgb shown;
    };
    const Case cases[] = {
        {"opaque, as drawn", mixed, mixed, 1, 0, mixed},
        {"nothing", 0, 0, 0, 0, 0},
        {"an edge half covered", at(red, 128), at(red, 128), 1, 0, red},
        {"an edge mostly covered", at(pink, 200), at(pink, 200), 1, 0, pink},
        {"an edge less than half covered", at(red, 127), at(red, 127), 0, 0, 0},
        {"a faint edge that would turn full red", qRgba(1, 0, 0, 1), qRgba(1, 0, 0, 1), 0, 0, 0},
        {"a faint edge that would turn pink", qRgba(4, 1, 1, 4), qRgba(4, 1, 1, 4), 0, 0, 0},
        // A highlighter's pixel (0.32) takes the first cells of the pattern, in the mark's own colour.
        {"translucent, a cell that is filled", at(paper, 82), paper, 0, 0, paper},
        {"translucent, a cell that is not", at(paper, 82), paper, 1, 0, 0},
        {"the pattern repeats", at(paper, 82), paper, 4, 8, paper},
        {"the pattern at negative cells", at(paper, 82), paper, -4, -3, 0},
        {"at 1 %, the first cell", at(paper, 3), paper, 0, 0, paper},
        {"at 1 %, another", at(paper, 3), paper, 2, 2, 0},
        {"at 99 %, the last cell", at(paper, 252), paper, 0, 3, paper},
        // The edge of a translucent mark: its strength is what it draws over what it covers.
        {"translucent edge, half covered", at(paper, 41), at(paper, 128), 0, 0, paper},
        {"translucent edge, barely covered", at(paper, 20), at(paper, 60), 0, 0, 0},
        {"translucent drawn as nothing", 0, paper, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QRgb shown = unblendedInk::pixel(c.drawn, c.full, c.x, c.y);
        EXPECT_EQ(qAlpha(shown), qAlpha(c.shown)) << c.name;
        // Taken back from a partly covered pixel, a channel may be one off.
        if (qAlpha(c.shown) != 0) {
            EXPECT_LE(
                std::max({std::abs(qRed(shown) - qRed(c.shown)), std::abs(qGreen(shown) - qGreen(c.shown)),
                          std::abs(qBlue(shown) - qBlue(c.shown))}),
                1)
                << c.name;
        }
    }
}

// Whether every pixel of `image` is wholly in or out.
bool whole(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const int a = qAlpha(image.pixel(x, y)); a != 0 && a != 255)
                return false;
    return true;
}

// The rows of `image`: '#' for a painted pixel.
std::vector<std::string> rowsOf(const QImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += qAlpha(image.pixel(x, y)) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// At a scale of 2 the window's shape is given in squares of two by two pixels: the pattern is laid in
// those squares, and a square is shown whole or not at all.
TEST(UnblendedInk, CellsOfTheWindowsScale) {
    const QRgb paper = qRgb(255, 232, 163);
    QImage drawn(6, 4, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(at(paper, 128));
    QImage full(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    full.fill(paper);
    // The image starts one square right of the pattern's own start.
    unblendedInk::apply(drawn, full, QPoint(2, 0), 2);
    EXPECT_EQ(rowsOf(drawn), (std::vector<std::string>{"..##..", "..##..", "##..##", "##..##"}));
    EXPECT_TRUE(whole(drawn));

    const QRgb red = qRgb(255, 0, 0);
    QImage edge(5, 4, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    edge.setPixel(1, 1, red);
    edge.setPixel(4, 3, red);
    // Squares from one pixel before the image: its first column is the second of a square.
    unblendedInk::fillCells(edge, QPoint(1, 0), 2);
    EXPECT_EQ(rowsOf(edge), (std::vector<std::string>{".##..", ".##..", "...##", "...##"}));
    EXPECT_EQ(edge.pixel(2, 0), red);
}

// A scene drawn as the overlay draws it at `scale`, in squares of that many pixels.
QImage unblended(const Scene& scene, int scale, QSize size = {80, 60}) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    unblendedInk::drawScene(scene, painter, QPoint(), scale);
    painter.end();
    unblendedInk::fillCells(image, QPoint(), scale);
    return image;
}

// Faint, nearly opaque, thin, translucent and at a scale of 2: every mark leaves pixels, and every pixel
// shown is wholly in, in the mark's own colour; none is dark or of another colour.
TEST(UnblendedInk, EveryMarkShowsOnlyItsOwnColourAndNeverVanishes) {
    const InkColor pink(1, 0.25, 0.25, 1);
    const auto tinted = [](InkColor colour, double alpha) {
        colour.a = alpha;
        return colour;
    };
    InkStyle background = ink(InkColor::black(), 3);
    background.textBackgroundEnabled = true;
    background.textBackgroundColor = InkColor(1, 232 / 255.0, 163 / 255.0, 1);
    background.textBackgroundOpacity = 0.6;
    struct Case {
        const char* name;
        Mark mark;
        QColor colour;
    };
    const Case cases[] = {
        {"a 3 px pen", markOf(Tool::pen, {{10, 10}, {40, 31}, {70, 17}}, ink(pink, 3)), QColor(255, 64, 64)},
        {"a pen at 1 %", markOf(Tool::pen, {{10, 10}, {40, 31}, {70, 17}}, ink(tinted(pink, 0.01), 3)),
         QColor(255, 64, 64)},
        {"a pen at 99 %", markOf(Tool::pen, {{10, 10}, {40, 31}, {70, 17}}, ink(tinted(pink, 0.99), 3)),
         QColor(255, 64, 64)},
        {"an arrow", markOf(Tool::arrow, {{10, 10}, {70, 17}}, ink(pink, 5)), QColor(255, 64, 64)},
        {"a 1 px slanted line", markOf(Tool::line, {{5, 5}, {75, 40}}, ink(pink, 1)), QColor(255, 64, 64)},
        {"a 1 px line between two rows", markOf(Tool::line, {{5, 20}, {75, 20}}, ink(pink, 1)),
         QColor(255, 64, 64)},
        {"a highlighter", markOf(Tool::highlight, {{10, 30}, {70, 30}}, ink(InkColor(1, 0.85, 0, 1), 3)),
         QColor(255, 217, 0)},
        {"a 60 % text background", Mark(Tool::text, {{10, 10}}, QStringLiteral(" "), background, 1),
         QColor(255, 232, 163)},
        {"a highlighter at 1 %",
         markOf(Tool::highlight, {{10, 30}, {70, 30}}, ink(InkColor(1, 0.85, 0, 0.01), 3)),
         QColor(255, 217, 0)},
        {"a text background at 1 %",
         Mark(
             Tool::text, {{10, 10}}, QStringLiteral(" "),
             [&] {
                 InkStyle faint = background;
                 faint.textBackgroundOpacity = 0.01;
                 return faint;
             }(),
             1),
         QColor(255, 232, 163)},
    };
    for (const int scale : {1, 2})
        for (const Case& c : cases) {
            const QImage image = unblended(Scene({c.mark}, {}), scale);
            const std::string name = std::string(c.name) + " at scale " + std::to_string(scale);
            int painted = 0, stray = 0, partial = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    if (qAlpha(pixel) == 0)
                        continue;
                    ++painted;
                    partial += qAlpha(pixel) != 255;
                    stray += std::max({std::abs(qRed(pixel) - c.colour.red()),
                                       std::abs(qGreen(pixel) - c.colour.green()),
                                       std::abs(qBlue(pixel) - c.colour.blue())}) > 2;
                }
            EXPECT_GT(painted, 0) << name;
            EXPECT_EQ(partial, 0) << name;
            EXPECT_EQ(stray, 0) << name;
            if (scale == 2)
                for (int y = 0; y < image.height(); y += 2)
                    for (int x = 0; x < image.width(); x += 2) {
                        const bool in = qAlpha(image.pixel(x, y)) != 0;
                        ASSERT_TRUE(in == (qAlpha(image.pixel(x + 1, y)) != 0) &&
                                    in == (qAlpha(image.pixel(x, y + 1)) != 0) &&
                                    in == (qAlpha(image.pixel(x + 1, y + 1)) != 0))
                            << name << ": a square of the shape shown in part, at " << x << ", " << y;
                    }
        }
}

// A translucent mark over another leaves the lower one's pixels between its own; an opaque one over it
// covers it. Each shows in its own colour.
TEST(UnblendedInk, AMarkAboveAnotherLeavesItShowingBetweenItsCells) {
    const InkColor red(1, 0, 0, 1), blue(0, 0, 1, 1);
    const Mark below = markOf(Tool::rectangle, {{10, 10}, {50, 40}}, [&] {
        InkStyle style = ink(red, 2);
        style.filled = true;
        return style;
    }());
    const auto colours = [&](const Mark& above) {
        const QImage image = unblended(Scene({below, above}, {}), 1);
        std::set<QRgb> seen;
        for (int y = 20; y < 30; ++y)
            for (int x = 20; x < 40; ++x)
                seen.insert(image.pixel(x, y));
        return seen;
    };
    EXPECT_EQ(colours(markOf(Tool::highlight, {{5, 25}, {60, 25}}, ink(blue, 3))),
              (std::set<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    EXPECT_EQ(colours(markOf(Tool::line, {{5, 25}, {60, 25}}, ink(blue, 30))),
              (std::set<QRgb>{qRgb(0, 0, 255)}));
}

// A mosaic is made of the marks below it as the window shows them, a translucent one's pattern
// included: inside one of its blocks every pixel is alike.
TEST(UnblendedInk, AMosaicBlursTheMarksBelowIt) {
    InkStyle filled = ink(InkColor(1, 0, 0, 1), 2);
    filled.filled = true;
    const Mark page = markOf(Tool::rectangle, {{10, 10}, {50, 40}}, filled);
    const Mark highlighter = markOf(Tool::highlight, {{5, 25}, {60, 25}}, ink(InkColor(0, 0, 1, 1), 3));
    const Mark mosaic = markOf(Tool::mosaic, {{20, 16}, {44, 40}}, ink(InkColor::black(), 2));
    const QImage image = unblended(Scene({page, highlighter, mosaic}, {}), 1);
    std::set<QRgb> seen;
    for (int y = 19; y < 26; ++y)
        for (int x = 22; x < 30; ++x)
            seen.insert(image.pixel(x, y));
    EXPECT_EQ(seen.size(), 1u) << "one block of the mosaic, over the highlighter";
}

} // namespace
} // namespace zavo

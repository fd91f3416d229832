#include "E2EDocumentSupport.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QColor paper(30, 160, 90);
// The bar's "Gold" and "Red" swatches; red is the arrow's factory colour.
const QColor gold(227, 181, 54);
const QColor red(232, 74, 84);

// The bounding box of the paper-coloured pixels: where the image stands on the screen.
QRect paperArea(const QImage& screen) {
    QRect area;
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2)
            if (nearColour(screen.pixel(x, y), paper, 2))
                area = area.united(QRect(x, y, 2, 2));
    return area;
}

// The first white run of at least 16 pixels on row `y` right of `fromX`: the inside of the line width
// field, the first text field after the swatches.
std::optional<QPoint> firstWhiteField(const QImage& screen, int fromX, int y) {
    int run = 0;
    for (int x = fromX; x < screen.width(); ++x) {
        run = nearColour(screen.pixel(x, y), Qt::white, 0) ? run + 1 : 0;
        if (run == 16)
            return QPoint(x - 8, y);
    }
    return std::nullopt;
}

TEST(PropertyBar, ASwatchAndTheLineWidthFieldStyleTheArrowDrawnOnTheRealScreen) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = writePlainPicture(session, "picture.png", paper);
    QProcess* zavo = session.start(program, {picture}, documentLogging());
    const auto window = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    const auto frame = windowFrame(session, *window);
    ASSERT_TRUE(frame.has_value());

    // The image and the bar's swatches are on the screen once the window has painted.
    QImage screen = waitForScreen(session, [&](const QImage& shot) {
        return paperArea(shot).width() > 300 && colourCentre(shot, *frame, gold).has_value();
    });
    const QRect image = paperArea(screen);
    ASSERT_GT(image.width(), 300) << session.output(zavo).toStdString();
    const auto swatch = colourCentre(screen, *frame, gold);
    ASSERT_TRUE(swatch.has_value());
    ASSERT_FALSE(image.contains(*swatch));

    // Gold picked before drawing: the new arrow is gold, with none of the factory red.
    ASSERT_EQ(clickOnScreen(session, *swatch), 0);
    const QPoint tip = image.topLeft() + QPoint(200, 150);
    ASSERT_EQ(dragOnScreen(session, image.topLeft() + QPoint(40, 40), tip), 0);
    qsizetype at = waitForLogLine(session, zavo, "document picture objects 1");
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    const auto goldPixels = [&](const QImage& shot) {
        return countPixels(shot, image, [](QRgb pixel) { return nearColour(pixel, gold); });
    };
    // The arrow's pixels are the yardstick of the steps below, so they are counted once the finished
    // arrow is on the screen: a slow program may still show the arrow of the drag's midpoint, a little
    // over half of it, after the document already holds the whole one.
    const QRect aroundTip(tip - QPoint(8, 8), QSize(17, 17));
    screen = waitForScreen(session, [&](const QImage& shot) {
        return countPixels(shot, aroundTip, [](QRgb pixel) { return nearColour(pixel, gold); }) > 0;
    });
    const int thin = goldPixels(screen);
    ASSERT_GT(thin, 200);
    EXPECT_EQ(countPixels(screen, image, [](QRgb pixel) { return nearColour(pixel, red); }), 0);

    // The arrow stays selected: a width typed into the bar's field widens it.
    const auto field = firstWhiteField(screen, swatch->x() + 40, swatch->y() + 7);
    ASSERT_TRUE(field.has_value());
    ASSERT_EQ(clickOnScreen(session, *field, 3), 0);
    ASSERT_EQ(session.xdotool({"type", "15"}), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    at = waitForLogLine(session, zavo, "document picture objects 1", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    screen = waitForScreen(session, [&](const QImage& shot) { return goldPixels(shot) > 2 * thin; });
    EXPECT_GT(goldPixels(screen), 2 * thin);

    // Undo takes the width back as one step, and the arrow keeps its colour.
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+z"}), 0);
    screen = waitForScreen(session, [&](const QImage& shot) { return goldPixels(shot) < thin * 3 / 2; });
    EXPECT_LT(goldPixels(screen), thin * 3 / 2);
    EXPECT_GT(goldPixels(screen), thin / 2);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

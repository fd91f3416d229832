#include "E2EDocumentSupport.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString documentTitle = QStringLiteral("^picture\\*? — Zavo$");
const QString overlayTitle = QStringLiteral("^Zavo desktop annotation$");
const QColor paper(30, 160, 90);
// The arrow's factory colour.
const QColor red(232, 74, 84);

int redPixels(const QImage& screen, const QRect& area) {
    return countPixels(screen, area, [](QRgb pixel) { return nearColour(pixel, red, 12); });
}

// One property of a window as xprop prints it ("" when it could not be read).
QString windowProperty(const E2EHarness& session, const QString& window, const QString& property) {
    QProcess xprop;
    xprop.setProcessEnvironment(session.environment());
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property});
    if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0)
        return {};
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

// The layer inspector opened from the main menu lists what was drawn, and "Pin to desktop" of the More
// menu puts the image, drawing included, on the desktop annotation session as a sticker above the other
// windows, where it stays until the session ends.
TEST(ImageEditorPeriphery,
     TheLayerInspectorListsTheDrawnObjectsAndAPinnedImageFloatsAboveUntilTheSessionEnds) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = writePlainPicture(session, "picture.png", paper);
    QProcess* zavo = session.start(program, {picture}, documentLogging());
    const auto window = session.waitForWindow(documentTitle, 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    const auto frame = windowFrame(session, *window);
    ASSERT_TRUE(frame.has_value());

    // The 400 x 300 image is shown at 100%.
    const QImage shown = waitForScreen(session, [&](const QImage& shot) {
        return countPixels(shot, *frame, [](QRgb pixel) { return nearColour(pixel, paper, 2); }) >
               400 * 300 * 9 / 10;
    });
    QRect image;
    for (int y = frame->top(); y <= frame->bottom(); ++y)
        for (int x = frame->left(); x <= frame->right(); ++x)
            if (nearColour(shown.pixel(x, y), paper, 2))
                image = image.united(QRect(x, y, 1, 1));
    ASSERT_EQ(image.size(), QSize(400, 300)) << session.output(zavo).toStdString();

    // Two arrows (the starting tool), one in each half of the image.
    ASSERT_EQ(dragOnScreen(session, image.topLeft() + QPoint(40, 30), image.topLeft() + QPoint(200, 110)), 0);
    qsizetype at = waitForLogLine(session, zavo, "document picture objects 1");
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    ASSERT_EQ(dragOnScreen(session, image.topLeft() + QPoint(60, 260), image.topLeft() + QPoint(300, 190)),
              0);
    at = waitForLogLine(session, zavo, "document picture objects 2", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();

    // Edit › Layers: the menu opens on its title in the window's menu bar; Layers is third from the end.
    ASSERT_TRUE(openMenuAt(session, frame->topLeft() + QPoint(100, 8))) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "--delay", "60", "Up", "Up", "Up", "Return"}), 0);
    ASSERT_TRUE(session.waitForWindow("^Layers$", 10000).has_value()) << session.output(zavo).toStdString();
    EXPECT_GE(waitForLogLine(session, zavo, "layer inspector lists 2 objects", at), 0)
        << session.output(zavo).toStdString();

    // More › Pin to desktop: the More button sits at the left end of the command row, after OCR and
    // "Import from clipboard"; its menu starts Layers, General settings, Pin to desktop.
    ASSERT_TRUE(openMenuAt(session, frame->bottomLeft() + QPoint(350, -96)))
        << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "--delay", "60", "Down", "Down", "Down", "Return"}), 0);
    const auto overlay = session.waitForWindow(overlayTitle, 10000);
    ASSERT_TRUE(overlay.has_value()) << session.output(zavo).toStdString();
    const auto cover = windowFrame(session, *overlay);
    ASSERT_TRUE(cover.has_value());
    const QString state = windowProperty(session, *overlay, "_NET_WM_STATE");
    EXPECT_TRUE(state.contains("_NET_WM_STATE_ABOVE")) << state.toStdString();

    // The image's own size, placed on the display, with both arrows.
    const QRect pin(cover->topLeft() + QPoint(50, 120), QSize(400, 300));
    const QRect upper(pin.left(), pin.top(), pin.width(), pin.height() / 2);
    const QRect lower(pin.left(), pin.top() + pin.height() / 2, pin.width(), pin.height() / 2);
    const QImage floating = waitForScreen(session, [&](const QImage& shot) {
        return redPixels(shot, upper) > 100 && redPixels(shot, lower) > 100;
    });
    EXPECT_GT(redPixels(floating, upper), 100);
    EXPECT_GT(redPixels(floating, lower), 100);
    EXPECT_GT(countPixels(floating, pin, [](QRgb pixel) { return nearColour(pixel, paper, 2); }),
              400 * 300 / 2);

    // Ending the session ("endSession") takes it off the screen; the document stays.
    ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
    EXPECT_TRUE(session.waitForNoWindow(overlayTitle, 5000)) << session.output(zavo).toStdString();
    EXPECT_FALSE(session.findWindows(documentTitle).isEmpty());
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

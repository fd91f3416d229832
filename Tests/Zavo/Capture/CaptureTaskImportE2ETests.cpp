#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);
const QString overlayTitle = QStringLiteral("^Zavo region capture$");

void clickAt(const E2EHarness& session, QPoint point) {
    session.xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

void dragRegion(const E2EHarness& session, const QRect& region) {
    session.xdotool({"mousemove", QString::number(region.left()), QString::number(region.top()), "mousedown",
                     "1", "mousemove", QString::number(region.center().x()),
                     QString::number(region.center().y()), "mousemove",
                     QString::number(region.left() + region.width()),
                     QString::number(region.top() + region.height()), "mouseup", "1"});
}

// The clipboard's PNG once it has `size` (another program's image may still be there before).
std::optional<QImage> waitForClipboardImage(const E2EHarness& session, QSize size, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (auto png = session.clipboardData("image/png", 1000))
            if (QImage image = QImage::fromData(*png, "PNG"); image.size() == size)
                return image;
        QThread::msleep(100);
    }
    return std::nullopt;
}

std::optional<QByteArray> waitForClipboard(const E2EHarness& session, const QString& type, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (auto data = session.clipboardData(type, 1000))
            return data;
        QThread::msleep(100);
    }
    return std::nullopt;
}

void saveScreen(const E2EHarness& session, const QString& name) {
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        session.grabScreen().save(folder + QLatin1Char('/') + name);
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// A PNG put on the clipboard by another program comes into the region as a selected sticker: Ctrl+V and
// Delete reach the canvas through the overlay's keyboard grab, and a copy of the region shows the
// sticker in its middle.
TEST(CaptureTaskImport, PastedImageBecomesASelectedStickerInsideTheRegion) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QImage red(120, 80, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = session.home() + QStringLiteral("/pasted.png");
    ASSERT_TRUE(red.save(picture, "PNG"));
    QProcess* owner =
        session.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", picture});
    ASSERT_TRUE(waitForClipboard(session, "image/png", 5000).has_value())
        << session.output(owner).toStdString();

    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000).has_value()) << session.output(zavo).toStdString();
    const QRect region(50, 60, 600, 400);
    dragRegion(session, region);
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"key", "ctrl+v"}), 0);
    QThread::msleep(1000);
    saveScreen(session, "region-pasted.png");
    // The sticker comes in selected: Delete takes it away again.
    const QPoint middle = region.center() - region.topLeft();
    ASSERT_TRUE(isRed(session.grabScreen().pixel(region.center())));
    ASSERT_EQ(session.xdotool({"key", "Delete"}), 0);
    QThread::msleep(300);
    EXPECT_FALSE(isRed(session.grabScreen().pixel(region.center())));

    ASSERT_EQ(session.xdotool({"key", "ctrl+v"}), 0);
    QThread::msleep(1000);
    // Ctrl+C copies the selected objects; with nothing selected (choosing a tool, here the select tool's
    // key, selects nothing) it copies the region.
    ASSERT_EQ(session.xdotool({"key", "v"}), 0);
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
    const auto image = waitForClipboardImage(session, region.size(), 10000);
    ASSERT_TRUE(image.has_value()) << session.output(zavo).toStdString();
    const QImage& copied = *image;
    // 120 × 80 in the middle of the region, nothing around it.
    EXPECT_TRUE(isRed(copied.pixel(middle)));
    EXPECT_TRUE(isRed(copied.pixel(middle + QPoint(-55, -35))));
    EXPECT_FALSE(isRed(copied.pixel(middle + QPoint(-65, 0))));
    EXPECT_FALSE(isRed(copied.pixel(middle + QPoint(0, 45))));
    EXPECT_FALSE(isRed(copied.pixel(10, 10)));
    EXPECT_TRUE(session.waitForNoWindow(overlayTitle, 5000)) << session.output(zavo).toStdString();
    session.stop(zavo);
    session.stop(owner);
}

// The smallest rectangle holding the pixels of `area` for which `test` holds; empty when none does.
QRect pixelBox(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
    QRect box;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (test(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Whether the clipboard history lists a record within the time.
bool waitForClipboardRecord(const E2EHarness& session, int timeoutMs) {
    QFile index(session.dataHome() + "/zavo.orvik.app/Clipboard/index.json");
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (index.open(QIODevice::ReadOnly)) {
            const bool listed = index.readAll().contains("\"id\"");
            index.close();
            if (listed)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

// An image imported from the clipboard history into the capture result panel comes in selected, with
// the selection's dashed frame a few pixels outside every edge of it, and the scale handle beyond its
// corner. Moved to the capture's corner, the frame and the handle reach beyond the image into the room
// the panel makes for them, and are drawn there too.
TEST(CaptureTaskImport, AStickerImportedIntoTheResultPanelIsFramedWhereItLies) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    QImage red(160, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = session.home() + QStringLiteral("/imported.png");
    ASSERT_TRUE(red.save(picture, "PNG"));
    QProcess* owner =
        session.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", picture});
    ASSERT_TRUE(waitForClipboardRecord(session, 5000)) << session.output(zavo).toStdString();

    // The full screen: black around the workspace window, so the capture's edges are black.
    ASSERT_EQ(session.xdotool({"key", "super+alt+s"}), 0);
    const auto panel = session.waitForWindow(QStringLiteral("^Zavo capture result$"), 20000);
    ASSERT_TRUE(panel.has_value()) << session.output(zavo).toStdString();
    QThread::msleep(500);
    const auto frame = windowFrame(session, *panel);
    ASSERT_TRUE(frame.has_value());
    // "Import from clipboard" follows "OCR" in the panel's bottom row; in the picker, "Select all" above
    // the list, then "Import selected and return" at the footer's right end.
    clickOnScreen(session, QPoint(frame->left() + 205, frame->bottom() + 1 - 44));
    const auto picker = session.waitForWindow("^Import from clipboard$", 10000);
    ASSERT_TRUE(picker.has_value()) << session.output(zavo).toStdString();
    const auto pickerFrame = windowFrame(session, *picker);
    ASSERT_TRUE(pickerFrame.has_value());
    QThread::msleep(500);
    clickOnScreen(session, pickerFrame->topLeft() + QPoint(34, 265));
    QThread::msleep(300);
    clickOnScreen(session,
                  pickerFrame->topLeft() + QPoint(pickerFrame->width() - 200, pickerFrame->height() - 54));
    ASSERT_TRUE(session.waitForNoWindow("^Import from clipboard$", 5000))
        << session.output(zavo).toStdString();

    const QColor guide(0, 122, 255);
    const auto isGuide = [&](QRgb p) {
        return nearColour(p, guide, 40);
    };
    const auto isDark = [](QRgb p) {
        return qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16;
    };
    for (const bool cornered : {false, true}) {
        SCOPED_TRACE(cornered ? "at the capture's corner" : "as imported");
        session.xdotool({"mousemove", "0", "0"});
        QThread::msleep(1000);
        QImage screen = session.grabScreen();
        QRect sticker = pixelBox(screen, *frame, isRed);
        ASSERT_GE(sticker.width(), 20) << session.output(zavo).toStdString();
        if (cornered) {
            // Dragged until its bottom right corner is two pixels inside the image's; the room the panel
            // makes below the image is scrolled into view.
            const QRect image = pixelBox(screen, frame->adjusted(0, 30, 0, -170), isDark);
            const QPoint from = sticker.center();
            const QPoint to =
                from + QPoint(image.right() - sticker.right() - 2, image.bottom() - sticker.bottom() - 2);
            ASSERT_EQ(dragOnScreen(session, from, to), 0);
            QThread::msleep(300);
            const QPoint middle = image.center();
            session.xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click",
                             "--repeat", "3", "5", "mousemove", "0", "0"});
            QThread::msleep(1000);
            screen = session.grabScreen();
            sticker = pixelBox(screen, *frame, isRed);
        }
        saveScreen(session, cornered ? "result-sticker-cornered.png" : "result-sticker.png");
        const QRect dashes = pixelBox(screen, sticker.adjusted(-40, -40, 40, 40), isGuide);
        ASSERT_FALSE(dashes.isEmpty());
        EXPECT_NEAR(sticker.left() - dashes.left(), 6, 2);
        EXPECT_NEAR(sticker.top() - dashes.top(), 6, 2);
        // The handle stands off the corner by a little more than the frame.
        EXPECT_NEAR(dashes.right() - sticker.right(), 17, 3);
        EXPECT_NEAR(dashes.bottom() - sticker.bottom(), 17, 3);
    }
    session.stop(zavo);
    session.stop(owner);
}

// "OCR" of the region reads the word another program shows, Insert hands it back, and the next press
// inside the region places it as a text annotation that Ctrl+Return commits through the overlay's grab.
TEST(CaptureTaskImport, RecognisedWordGoesBackIntoTheRegionAsText) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* word = session.start(
        helper, {"Word helper", "--fill", "white", "100", "100", "500", "200", "--text", "Harbor"});
    ASSERT_TRUE(session.waitForWindow("^Word helper$", 10000).has_value())
        << session.output(word).toStdString();
    QProcessEnvironment environment = documentLogging();
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    QProcess* zavo = session.start(program, {}, environment);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000).has_value()) << session.output(zavo).toStdString();
    const QRect region(90, 90, 520, 220);
    dragRegion(session, region);
    QThread::msleep(500);
    saveScreen(session, "region-before-ocr.png");

    // "OCR" leads the last row of the bar, which stands under the region from the display's left margin.
    clickAt(session, QPoint(62, 481));
    const auto recognition = session.waitForWindow(QStringLiteral("^Recognize text$"), 15000);
    ASSERT_TRUE(recognition.has_value()) << session.output(zavo).toStdString();
    ASSERT_GE(waitForLogLine(session, zavo, QStringLiteral("recognition complete"), 0, 20000), 0)
        << session.output(zavo).toStdString();
    // The word itself was read, as one block: the grab's pixels reached the recogniser as they were seen.
    EXPECT_GE(waitForLogLine(session, zavo, QStringLiteral("recognition complete 1 blocks"), 0, 1000), 0)
        << session.output(zavo).toStdString();
    const auto window = windowFrame(session, *recognition);
    ASSERT_TRUE(window.has_value());
    QThread::msleep(300);
    saveScreen(session, "region-ocr-window.png");

    // The window takes typing while the overlay is lowered under it: the read word is edited there.
    clickAt(session, window->topLeft() + QPoint(209, 80));
    QThread::msleep(300);
    clickAt(session, window->topLeft() + QPoint(400, 320));
    ASSERT_EQ(session.xdotool({"key", "ctrl+End"}), 0);
    ASSERT_EQ(session.xdotool({"type", " Bay"}), 0);
    QThread::msleep(300);
    saveScreen(session, "region-ocr-edited.png");
    // "Insert all text" sits in the middle of the window's bottom row.
    clickAt(session, window->topLeft() + QPoint(381, 594));
    EXPECT_TRUE(session.waitForNoWindow(QStringLiteral("^Recognize text$"), 5000))
        << session.output(zavo).toStdString();
    QThread::msleep(300);
    clickAt(session, QPoint(130, 270));
    QThread::msleep(300);
    saveScreen(session, "region-text-editor.png");
    ASSERT_EQ(session.xdotool({"key", "ctrl+Return"}), 0);
    QThread::msleep(300);
    saveScreen(session, "region-text-inserted.png");
    // The capture is still open with the text drawn in the region, which a copy of the region shows.
    ASSERT_FALSE(session.findWindows(overlayTitle).isEmpty()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
    const auto image = waitForClipboardImage(session, region.size(), 10000);
    ASSERT_TRUE(image.has_value()) << session.output(zavo).toStdString();
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        image->save(folder + QStringLiteral("/region-copied.png"));
    // The annotation's red letters stand where the press placed them, on the white of the other program.
    const auto redLetters = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (const QRgb pixel = image->pixel(x, y);
                    qRed(pixel) > 180 && qGreen(pixel) < 120 && qBlue(pixel) < 120)
                    ++count;
        return count;
    };
    const QPoint press = QPoint(130, 270) - region.topLeft();
    EXPECT_GT(redLetters(QRect(press + QPoint(-10, -20), QSize(200, 45))), 200);
    EXPECT_EQ(redLetters(QRect(press + QPoint(-10, -120), QSize(200, 45))), 0);
    session.stop(zavo);
    session.stop(word);
}

// A picture of small text in an image viewer that draws with the X server's own requests, as ImageMagick's
// "display" does: the region's "OCR" reads every word, as the file saved from the same region would read.
TEST(CaptureTaskImport, RecognitionReadsTheTextAnImageViewerShows) {
    const QString viewer = QStandardPaths::findExecutable(QStringLiteral("display"));
    if (viewer.isEmpty())
        GTEST_SKIP() << "ImageMagick's display is not installed";
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = session.home() + QStringLiteral("/viewer-text-16px.png");
    // Two lines of 16-pixel print, 18 words, black on white, 560 x 260.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVO_FIXTURES_DIR "/recognition/viewer-text-16px.png"), picture));
    QProcess* shown = session.start(viewer, {"-geometry", "+80+80", picture});
    ASSERT_TRUE(session.waitForWindow(QStringLiteral("^ImageMagick"), 10000).has_value())
        << session.output(shown).toStdString();
    QProcessEnvironment environment = documentLogging();
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    QProcess* zavo = session.start(program, {}, environment);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000).has_value()) << session.output(zavo).toStdString();
    dragRegion(session, QRect(90, 90, 520, 220));
    QThread::msleep(500);
    clickAt(session, QPoint(62, 481));
    ASSERT_TRUE(session.waitForWindow(QStringLiteral("^Recognize text$"), 15000).has_value())
        << session.output(zavo).toStdString();
    ASSERT_GE(waitForLogLine(session, zavo, QStringLiteral("recognition complete"), 0, 30000), 0)
        << session.output(zavo).toStdString();
    saveScreen(session, "region-ocr-viewer.png");
    EXPECT_GE(waitForLogLine(session, zavo, QStringLiteral("recognition complete 18 blocks"), 0, 1000), 0)
        << session.output(zavo).toStdString();
    session.stop(zavo);
    session.stop(shown);
}

} // namespace
} // namespace zavo::test

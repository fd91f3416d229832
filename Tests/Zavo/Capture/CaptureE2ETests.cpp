/*
 * Drives the built program from outside, in an E2EHarness session with its own home and
 * configuration folders. The tests start the program, press its region shortcut, drag a region
 * with xdotool and then judge what comes out: the clipboard image, the saved file or the overlay
 * window. Known red pixels painted by a helper window show which part of the screen a copy really
 * holds. Windows and results appear asynchronously, so each step waits for its outcome before the
 * next input is sent.
 */
#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRect>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);
// The anchors matter: "^Zavo$", used for the home window, must not match this longer title, nor
// this one any other.
const QString overlayTitle = QStringLiteral("^Zavo region capture$");

// Leaves room for small colour deviations: 255, 0, 0 passes, while white fails because its green
// and blue are far above 60.
bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Only the pauses count towards the limit, so slow clipboard reads can make the wait longer than
// timeoutMs. A limit of 10000 allows 101 attempts, the first without delay; nullopt means that
// none found a PNG.
std::optional<QByteArray> waitForClipboardPng(const E2EHarness& session, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (auto png = session.clipboardData("image/png", 1000))
            return png;
        QThread::msleep(100);
    }
    return std::nullopt;
}

// Stored output preferences that save into `folder` without asking, as the settings would write them.
void writeFixedFolderPreferences(const E2EHarness& session, const QString& folder) {
    struct stat status {};
    // The folder must exist already, since its device and inode go into the bookmark. A failed
    // ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    const QByteArray bookmark = QStringLiteral(R"({"path":"%1","device":%2,"inode":%3})")
                                    .arg(QFileInfo(folder).canonicalFilePath())
                                    .arg(static_cast<qulonglong>(status.st_dev))
                                    .arg(static_cast<qulonglong>(status.st_ino))
                                    .toUtf8();
    // The bookmark is JSON itself, so it is embedded as Base64, which keeps its quotes from ending
    // the outer string.
    const QString text = QStringLiteral(R"({"version":1,"values":{)"
                                        R"("outputFolderEnabled":{"bool":true},)"
                                        R"("outputFolderBookmark":{"data":"%1"},)"
                                        R"("outputPrefix":{"string":"Region"}}})")
                             .arg(QString::fromLatin1(bookmark.toBase64()));
    const QString configFolder = session.configHome() + "/zavo.orvik.app";
    ASSERT_TRUE(QDir().mkpath(configFolder));
    QFile file(configFolder + "/defaults.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when it goes out of scope, so the text is complete once this function
    // returns. Call it before the program starts.
    file.write(text.toUtf8());
}

TEST(RegionCapture, CopiesTheScreenWithoutTheProgramsOwnWindows) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QRect red(100, 100, 400, 300);
    QProcess* painter = session.start(helper, {"Red helper", "--fill", "red", QString::number(red.x()),
                                               QString::number(red.y()), QString::number(red.width()),
                                               QString::number(red.height())});
    ASSERT_TRUE(session.waitForWindow("^Red helper$", 10000).has_value())
        << session.output(painter).toStdString();

    QProcess* zavo = session.start(program);
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(zavo).toStdString();
    // The program's own window stands over part of the red one.
    ASSERT_EQ(session.xdotool({"windowmove", *home, "250", "200"}), 0);
    ASSERT_EQ(session.xdotool({"windowraise", *home}), 0);
    QThread::msleep(300);
    // Reads where the window really ended up, since a window manager may not honour the requested
    // position exactly.
    const auto own = windowFrame(session, *home);
    ASSERT_TRUE(own.has_value());
    // A point 20 pixels inside the top-left corner of the overlap. With the frame at exactly 250,
    // 200 it is 270, 220.
    const QPoint covered(std::max(red.left(), own->left()) + 20, std::max(red.top(), own->top()) + 20);
    ASSERT_TRUE(red.contains(covered) && own->contains(covered));
    const QImage before = session.grabScreen();
    ASSERT_FALSE(before.isNull());
    // The control for the later check: red in the copy proves something only if the screen did not
    // show red at this point.
    ASSERT_FALSE(isRed(before.pixel(covered))) << "the program's window should cover the red one";

    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000).has_value()) << session.output(zavo).toStdString();
    const QRect region(50, 60, 600, 400);
    // The button is released at left plus width, 650, 460, one past the last pixel of the region,
    // because the copy is expected to measure exactly 600 by 400.
    ASSERT_EQ(session.xdotool({"mousemove", QString::number(region.left()), QString::number(region.top()),
                               "mousedown", "1", "mousemove", "300", "300", "mousemove",
                               QString::number(region.left() + region.width()),
                               QString::number(region.top() + region.height()), "mouseup", "1"}),
              0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);

    const auto png = waitForClipboardPng(session, 10000);
    ASSERT_TRUE(png.has_value()) << session.output(zavo).toStdString();
    const QImage copied = QImage::fromData(*png, "PNG");
    ASSERT_EQ(copied.size(), region.size());
    // Where the program's window stood, the image shows the red window under it.
    EXPECT_TRUE(isRed(copied.pixel(covered - region.topLeft())));
    // Screen points become image points by subtracting the region's corner: 105, 105 turns into
    // 55, 45, just inside the red window.
    EXPECT_TRUE(isRed(copied.pixel(red.topLeft() + QPoint(5, 5) - region.topLeft())));
    // A point left of and above the red window, so an image that was red all over would fail.
    EXPECT_FALSE(isRed(copied.pixel(QPoint(60, 70) - region.topLeft())));
    // Copy and finish ends the capture.
    EXPECT_TRUE(session.waitForNoWindow(overlayTitle, 5000)) << session.output(zavo).toStdString();
    session.stop(zavo);
    session.stop(painter);
}

TEST(RegionCapture, TheSaveKeyWritesTheRegionIntoTheFixedFolder) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString folder = session.home() + "/Captures";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The preferences are in place before the program starts, so its first save already finds the
    // fixed folder.
    writeFixedFolderPreferences(session, folder);
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000).has_value()) << session.output(zavo).toStdString();
    const QRect region(120, 90, 320, 200);
    ASSERT_EQ(session.xdotool({"mousemove", QString::number(region.left()), QString::number(region.top()),
                               "mousedown", "1", "mousemove", "250", "200", "mousemove",
                               QString::number(region.left() + region.width()),
                               QString::number(region.top() + region.height()), "mouseup", "1"}),
              0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+s"}), 0);

    QString saved;
    // Looks every 100 ms for up to 15 seconds and takes the first PNG that appears. The folder was
    // created for this test, so any such file is the program's.
    for (int waited = 0; saved.isEmpty() && waited < 15000; waited += 100) {
        const QStringList names = QDir(folder).entryList({"*.png"}, QDir::Files);
        if (names.isEmpty())
            QThread::msleep(100);
        else
            saved = QDir(folder).filePath(names.constFirst());
    }
    ASSERT_FALSE(saved.isEmpty()) << session.output(zavo).toStdString();
    // The configured name: the stored prefix, the date and time, the first sequence number.
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith("Region-")) << saved.toStdString();
    EXPECT_TRUE(QFileInfo(saved).fileName().endsWith("-0001.png")) << saved.toStdString();
    // Reads only the image size, without decoding the pixels.
    EXPECT_EQ(QImageReader(saved).size(), region.size());
    // Saving keeps the task: the overlay is still there.
    EXPECT_FALSE(session.findWindows(overlayTitle).isEmpty());
    session.stop(zavo);
}

TEST(RegionCapture, EscapeEndsTheCaptureAndANewOneStartsAtOnce) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    // The second round shows that Escape left nothing behind that would block another capture.
    // Waiting until the overlay is gone keeps that round from finding the old one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
        ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000).has_value())
            << session.output(zavo).toStdString();
        ASSERT_EQ(session.findWindows(overlayTitle).size(), 1);
        ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
        ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 5000)) << round;
    }
    session.stop(zavo);
}

TEST(RegionCapture, TakesTheDisplayUnderThePointer) {
    E2EHarness::Options options;
    // The sizes differ, so an overlay measured for the wrong display cannot pass. The second
    // display starts at x 1280, where the first one ends.
    options.displays = {QSize(1280, 1024), QSize(1024, 768)};
    E2EHarness session(options);
    // Debian's Xorg wrapper lets only root start a server outside a console session.
    if (!session.ready() && ::geteuid() != 0)
        GTEST_SKIP() << session.problem().toStdString();
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QRect second(1280, 0, 1024, 768);
    const QRect red(second.left() + 100, 100, 400, 300);
    QProcess* painter = session.start(helper, {"Red helper", "--fill", "red", QString::number(red.x()),
                                               QString::number(red.y()), QString::number(red.width()),
                                               QString::number(red.height())});
    ASSERT_TRUE(session.waitForWindow("^Red helper$", 10000).has_value())
        << session.output(painter).toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    // The pointer is moved before the shortcut is pressed, since its position then decides which
    // display is captured.
    ASSERT_EQ(session.xdotool(
                  {"mousemove", QString::number(second.center().x()), QString::number(second.center().y())}),
              0);
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    const auto overlay = session.waitForWindow(overlayTitle, 10000);
    ASSERT_TRUE(overlay.has_value()) << session.output(zavo).toStdString();
    // One overlay, covering exactly the display the pointer is on.
    EXPECT_EQ(session.findWindows(overlayTitle).size(), 1);
    // The overlay can be found before it has its final geometry, so it gets up to 3 seconds to
    // reach the display's frame. The check below then reports the last state.
    for (int waited = 0; windowFrame(session, *overlay) != second && waited < 3000; waited += 100)
        QThread::msleep(100);
    EXPECT_EQ(windowFrame(session, *overlay), second);

    const QRect region(second.left() + 50, 60, 600, 400);
    ASSERT_EQ(session.xdotool({"mousemove", QString::number(region.left()), QString::number(region.top()),
                               "mousedown", "1", "mousemove", QString::number(region.center().x()),
                               QString::number(region.center().y()), "mousemove",
                               QString::number(region.left() + region.width()),
                               QString::number(region.top() + region.height()), "mouseup", "1"}),
              0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
    const auto png = waitForClipboardPng(session, 10000);
    ASSERT_TRUE(png.has_value()) << session.output(zavo).toStdString();
    const QImage copied = QImage::fromData(*png, "PNG");
    ASSERT_EQ(copied.size(), region.size());
    // The offset must be taken from the second display: 1385, 105 minus the region's corner 1330,
    // 60 gives 55, 45. A copy of the first display would show no red there.
    EXPECT_TRUE(isRed(copied.pixel(red.topLeft() + QPoint(5, 5) - region.topLeft())));
    EXPECT_FALSE(isRed(copied.pixel(QPoint(10, 10))));
    session.stop(zavo);
    session.stop(painter);
}

} // namespace
} // namespace zavo::test

#include "E2EDocumentSupport.h"
#include "E2EHarness.h"
#include "E2EScrollPage.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString workspaceTitle = QStringLiteral("^Zavo$");
const QString regionTitle = QStringLiteral("^Zavo long screenshot region$");
const QString controlsTitle = QStringLiteral("^Manual long screenshot$");
const QString collected = QStringLiteral("Frame collected. Scroll and collect again, or finish.");

// Where the controls window's commands stand in its 1040 × 800 points, from its top left corner.
const QPoint collectButton(301, 684);
const QPoint finishButton(438, 684);
const QPoint copyButton(876, 751);
const QPoint generalSettingsButton(326, 751);

// The line the program logs each time the status line changes.
QString statusLine(int frames, const QString& status) {
    return QStringLiteral("long screenshot frames %1: %2").arg(frames).arg(status);
}

// What the page shows from its row `top` on, `size` big: rows of one colour each, as wide as the page.
QImage pageRows(int top, QSize size) {
    QImage rows(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb colour = scrollpage::rowColour((top + y) / scrollpage::rowHeight).rgb();
        for (int x = 0; x < size.width(); ++x)
            rows.setPixel(x, y, colour);
    }
    return rows;
}

// The first row whose bytes differ between two images of one size in one format; -1 when none does.
int firstDifferentRow(const QImage& a, const QImage& b) {
    const qsizetype bytes = qsizetype(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0)
            return y;
    return -1;
}

// Clicks Copy at `at` and reads the image it put on the clipboard; a click that copied nothing is given
// once more, as for the other commands.
std::optional<QImage> copyImage(const E2EHarness& session, QPoint at) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        clickOnScreen(session, at);
        for (int waited = 0; waited <= (attempt == 0 ? 5000 : 15000); waited += 100) {
            if (const auto png = session.clipboardData(QStringLiteral("image/png"), 1000))
                return QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32);
            QThread::msleep(100);
        }
    }
    return std::nullopt;
}

// The program under test: its process, where its workspace window stands and how far its log was read.
struct Program {
    QProcess* process = nullptr;
    QRect workspace;
    qsizetype log = 0;
};

// Starts the program and moves its workspace window to `workspaceAt`, where it covers nothing the test
// uses.
std::optional<Program> startProgram(E2EHarness& session, QPoint workspaceAt) {
    Program started;
    started.process = session.start(program);
    const auto home = session.waitForWindow(workspaceTitle, 60000);
    if (!home) {
        ADD_FAILURE() << session.output(started.process).toStdString();
        return std::nullopt;
    }
    session.xdotool(
        {"windowmove", *home, QString::number(workspaceAt.x()), QString::number(workspaceAt.y())});
    for (int waited = 0; waited <= 5000; waited += 100) {
        if (const auto frame = windowFrame(session, *home); frame && frame->topLeft() == workspaceAt) {
            started.workspace = *frame;
            return started;
        }
        QThread::msleep(100);
    }
    ADD_FAILURE() << "the workspace window did not move";
    return std::nullopt;
}

// Capture › Scrolling capture… from the workspace window's menu bar, then a region dragged on the frozen
// display and confirmed with Return; the controls window, once the first frame is in.
std::optional<QRect> lockRegion(E2EHarness& session, Program& zavo, const QRect& region) {
    if (!openMenuAt(session, zavo.workspace.topLeft() + QPoint(150, 8))) {
        ADD_FAILURE() << "the Capture menu did not open\n" << session.output(zavo.process).toStdString();
        return std::nullopt;
    }
    session.xdotool({"key", "--delay", "60", "Down", "Return"});
    if (!session.waitForWindow(regionTitle, 15000)) {
        ADD_FAILURE() << session.output(zavo.process).toStdString();
        return std::nullopt;
    }
    dragOnScreen(session, region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    session.xdotool({"key", "Return"});
    const auto controls = session.waitForWindow(controlsTitle, 15000);
    zavo.log = waitForLogLine(session, zavo.process, statusLine(1, collected), zavo.log, 20000);
    if (!controls || zavo.log < 0) {
        ADD_FAILURE() << session.output(zavo.process).toStdString();
        return std::nullopt;
    }
    EXPECT_TRUE(session.findWindows(regionTitle).isEmpty());
    return windowFrame(session, *controls);
}

// Clicks one of the controls window's commands and waits for the status it leads to. A click that comes
// at once after a frame was collected, while the window is shown again after its grab, is now and then
// lost (hovered, not pressed): a click that led nowhere is given once more. A second click on a command
// that did start finds it switched off while it runs.
bool command(E2EHarness& session, Program& zavo, QPoint at, const QString& line) {
    qsizetype end = -1;
    for (int attempt = 0; attempt < 2 && end < 0; ++attempt) {
        if (attempt > 0)
            std::fprintf(stderr, "no \"%s\" after a click at %d,%d: clicking again\n", qPrintable(line),
                         at.x(), at.y());
        clickOnScreen(session, at);
        end = waitForLogLine(session, zavo.process, line, zavo.log, attempt == 0 ? 5000 : 20000);
    }
    if (end < 0) {
        ADD_FAILURE() << "no \"" << line.toStdString() << "\"\n"
                      << session.output(zavo.process).toStdString();
        return false;
    }
    zavo.log = end;
    return true;
}

// The page is scrolled under the locked region between the frames: the copied image holds the page's
// rows from the first frame's top to the last frame's bottom, exactly.
TEST(LongScreenshot, CollectsAScrolledPageIntoOneImageThatCopiesExactly) {
    E2EHarness::Options options;
    options.width = 1920;
    options.height = 1080;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    // Right of where the controls window opens (centred, 1040 wide), so that the wheel reaches it.
    const QRect pageArea(1520, 100, 360, 900);
    QProcess* page = session.startScrollPage(pageArea, scrollpage::defaultStep);
    ASSERT_NE(page, nullptr);
    auto zavo = startProgram(session, QPoint(0, 0));
    ASSERT_TRUE(zavo);

    const QRect region(1540, 140, 300, 400);
    const auto controls = lockRegion(session, *zavo, region);
    ASSERT_TRUE(controls);
    ASSERT_FALSE(controls->intersects(pageArea)) << "the controls window stands over the page";

    int offset = 0;
    for (int frame = 2; frame <= 4; ++frame) {
        const int clicks = frame == 3 ? 2 : 1;
        ASSERT_EQ(session.xdotool({"mousemove", "1700", "800", "click", "--repeat", QString::number(clicks),
                                   "--delay", "80", "5"}),
                  0);
        offset += clicks * scrollpage::defaultStep;
        ASSERT_GE(waitForLogLine(session, page, QStringLiteral("offset %1\n").arg(offset)), 0)
            << session.output(page).toStdString();
        ASSERT_TRUE(
            command(session, *zavo, controls->topLeft() + collectButton, statusLine(frame, collected)));
    }
    ASSERT_TRUE(command(session, *zavo, controls->topLeft() + finishButton,
                        statusLine(4, QStringLiteral("Long screenshot ready. Close to unlock the region."))));
    // The result's General settings: the task's settings window, moved off the controls; it goes with the
    // task.
    std::optional<QString> settings;
    // As for the other commands, a click the window took for its activation is given once more.
    for (int attempt = 0; attempt < 2 && !settings; ++attempt) {
        clickOnScreen(session, controls->topLeft() + generalSettingsButton);
        settings = session.waitForWindow(QStringLiteral("^General settings$"), attempt == 0 ? 5000 : 10000);
    }
    ASSERT_TRUE(settings.has_value()) << session.output(zavo->process).toStdString();
    ASSERT_EQ(session.xdotool({"windowmove", "--sync", *settings, "1100", "0"}), 0);
    QThread::msleep(300);
    const auto copied = copyImage(session, controls->topLeft() + copyButton);
    ASSERT_TRUE(copied) << session.output(zavo->process).toStdString();
    EXPECT_TRUE(session.waitForNoWindow(QStringLiteral("^General settings$"), 10000));
    const QSize size(region.width(), region.height() + offset);
    ASSERT_EQ(copied->size(), size);
    EXPECT_EQ(firstDifferentRow(*copied, pageRows(region.top() - pageArea.top(), size)), -1);
    // Copying the untouched result ends the long screenshot.
    EXPECT_TRUE(session.waitForNoWindow(controlsTitle, 10000)) << session.output(zavo->process).toStdString();
    session.stop(zavo->process);
    session.stop(page);
}

// The locked display goes away between two frames: the status says so and the frames collected so far
// stay, to be finished and copied.
TEST(LongScreenshot, ADisplayGoneBetweenFramesKeepsTheFramesCollected) {
    E2EHarness::Options options;
    options.displays = {QSize(1280, 1024), QSize(1280, 1024)};
    E2EHarness session(options);
    // Debian's Xorg wrapper lets only root start a server outside a console session.
    if (!session.ready() && ::geteuid() != 0)
        GTEST_SKIP() << session.problem().toStdString();
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QRect pageArea(1280 + 40, 100, 360, 900);
    QProcess* page = session.startScrollPage(pageArea, scrollpage::defaultStep);
    ASSERT_NE(page, nullptr);
    // The capture takes the display under the pointer: the second, where the menu is chosen.
    auto zavo = startProgram(session, QPoint(1280 + 700, 0));
    ASSERT_TRUE(zavo);
    const QRect region(1280 + 60, 140, 300, 400);
    const auto opened = lockRegion(session, *zavo, region);
    ASSERT_TRUE(opened);

    // The controls window goes to the first display, which stays.
    const auto controlsWindow = session.waitForWindow(controlsTitle, 1000);
    ASSERT_TRUE(controlsWindow);
    ASSERT_EQ(session.xdotool({"windowmove", *controlsWindow, "100", "100"}), 0);
    std::optional<QRect> controls;
    for (int waited = 0; waited <= 5000 && (!controls || controls->topLeft() != QPoint(100, 100));
         waited += 100) {
        QThread::msleep(100);
        controls = windowFrame(session, *controlsWindow);
    }
    ASSERT_TRUE(controls && controls->topLeft() == QPoint(100, 100));
    QProcess xrandr;
    xrandr.setProcessEnvironment(session.environment());
    xrandr.start(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--off"});
    ASSERT_TRUE(xrandr.waitForFinished(10000) && xrandr.exitCode() == 0)
        << xrandr.readAllStandardError().toStdString();

    ASSERT_TRUE(command(
        session, *zavo, controls->topLeft() + collectButton,
        statusLine(
            1, QStringLiteral("The capture target changed or is no longer available. Select it again."))));
    ASSERT_TRUE(command(session, *zavo, controls->topLeft() + finishButton,
                        statusLine(1, QStringLiteral("Long screenshot ready. Close to unlock the region."))));
    const auto copied = copyImage(session, controls->topLeft() + copyButton);
    ASSERT_TRUE(copied) << session.output(zavo->process).toStdString();
    ASSERT_EQ(copied->size(), region.size());
    EXPECT_EQ(firstDifferentRow(*copied, pageRows(region.top() - pageArea.top(), region.size())), -1);
    session.stop(zavo->process);
    session.stop(page);
}

} // namespace
} // namespace zavo::test

#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);
const QString overlayTitle = QStringLiteral("^Zavo desktop annotation$");
// The default shortcuts of "toggleMode" and "endSession".
const QString toggleKey = QStringLiteral("super+alt+d");

bool isBlue(QRgb pixel) {
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}
bool isGreen(QRgb pixel) {
    return qGreen(pixel) > 200 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}
// The default annotation colour is a strong red.
bool isInk(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 130 && qBlue(pixel) < 130;
}

// Some pixel within `radius` of `at` passes.
bool anyNear(const QImage& image, QPoint at, int radius, const std::function<bool(QRgb)>& test) {
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.rect().contains(x, y) && test(image.pixel(x, y)))
                return true;
    return false;
}

// Polls screen grabs until `test` holds for one of them; the last grab is left in `screen`.
bool waitForScreen(const E2EHarness& session, QImage& screen, const std::function<bool(const QImage&)>& test,
                   int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        screen = session.grabScreen();
        if (!screen.isNull() && test(screen))
            return true;
        QThread::msleep(100);
    }
    return false;
}

int visibleOverlays(const E2EHarness& session) {
    return static_cast<int>(session.findWindows(overlayTitle).size());
}

bool waitForOverlays(const E2EHarness& session, int count, int timeoutMs = 10000) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (visibleOverlays(session) == count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

int drag(const E2EHarness& session, QPoint from, QPoint to) {
    const QPoint middle = (from + to) / 2;
    return session.xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                            "1", "mousemove", QString::number(middle.x()), QString::number(middle.y()),
                            "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

// Drawing over a live window, then clicking through to it: with a compositing manager the overlay is
// see-through; without one it is shaped to its marks in Operate and frozen over a picture in Annotate.
class DesktopOverOtherPrograms : public testing::TestWithParam<bool> {};

TEST_P(DesktopOverOtherPrograms, DrawsOverAWindowAndLetsClicksThroughInOperate) {
    E2EHarness::Options options;
    options.compositor = GetParam();
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* window = session.start(
        helper, {"Target", "--fill", "#0000ff", "100", "100", "600", "400", "--click-fill", "#00ff00"});
    ASSERT_TRUE(session.waitForWindow("^Target$", 10000).has_value()) << session.output(window).toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", toggleKey}), 0);
    ASSERT_TRUE(waitForOverlays(session, 1)) << session.output(zavo).toStdString();
    const QPoint from(200, 200), to(400, 300), stroke(300, 250), beside(300, 400);
    ASSERT_EQ(drag(session, from, to), 0);
    QImage screen;
    EXPECT_TRUE(waitForScreen(session, screen, [&](const QImage& image) {
        return anyNear(image, stroke, 3, isInk) && isBlue(image.pixel(beside));
    })) << session.output(zavo).toStdString();
    screen.save(QStringLiteral("/tmp/zavo-desktop-annotate-%1.png").arg(GetParam() ? "composited" : "plain"));

    // Operate: the click goes to the window below, which changes colour under the marks.
    ASSERT_EQ(session.xdotool({"key", toggleKey}), 0);
    QThread::msleep(500);
    ASSERT_EQ(session.xdotool({"mousemove", "600", "450", "click", "1"}), 0);
    EXPECT_TRUE(waitForScreen(session, screen, [&](const QImage& image) {
        return anyNear(image, stroke, 3, isInk) && isGreen(image.pixel(beside)) &&
               isGreen(image.pixel(600, 450));
    })) << session.output(zavo).toStdString();
    screen.save(QStringLiteral("/tmp/zavo-desktop-operate-%1.png").arg(GetParam() ? "composited" : "plain"));

    // The end keeps nothing on screen.
    ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
    EXPECT_TRUE(waitForOverlays(session, 0, 5000));

    session.stop(zavo);
    session.stop(window);
}

INSTANTIATE_TEST_SUITE_P(Compositing, DesktopOverOtherPrograms, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithCompositor")
                                               : std::string("WithoutCompositor");
                         });

// A window manager forgets a window's desktops when the window goes off the screen; the overlay that
// comes back is still on every virtual desktop.
TEST(DesktopDisplays, OverlaysStayOnEveryVirtualDesktop) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    for (const char* key : {"super+alt+d", "super+alt+h", "super+alt+h"}) {
        ASSERT_EQ(session.xdotool({"key", key}), 0);
        QThread::msleep(300);
    }
    ASSERT_TRUE(waitForOverlays(session, 1)) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"set_desktop", "2"}), 0);
    QThread::msleep(500);
    EXPECT_EQ(visibleOverlays(session), 1);
    session.stop(zavo);
}

TEST(DesktopDisplays, OneOverlayPerDisplayFollowingTheDisplays) {
    E2EHarness::Options options;
    options.displays = {QSize(1024, 768), QSize(800, 600)};
    options.compositor = true;
    E2EHarness session(options);
    if (!session.ready())
        GTEST_SKIP() << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", toggleKey}), 0);
    ASSERT_TRUE(waitForOverlays(session, 2)) << session.output(zavo).toStdString();
    QList<QRect> frames;
    for (const QString& id : session.findWindows(overlayTitle))
        if (const auto frame = windowFrame(session, id))
            frames.append(*frame);
    std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0], QRect(0, 0, 1024, 768));
    EXPECT_EQ(frames[1], QRect(1024, 0, 800, 600));

    // A stroke on the second display is drawn there only.
    const QPoint stroke(1300, 250);
    ASSERT_EQ(drag(session, {1200, 200}, {1400, 300}), 0);
    QImage screen;
    ASSERT_TRUE(waitForScreen(session, screen, [&](const QImage& image) {
        return anyNear(image, stroke, 3, isInk);
    })) << session.output(zavo).toStdString();
    screen.save(QStringLiteral("/tmp/zavo-desktop-two-displays.png"));
    // The toolbar, with its red End and colour swatches, is not ink.
    QRect toolbar;
    for (const QString& id : session.findWindows(QStringLiteral("^Zavo desktop toolbar$")))
        if (const auto frame = windowFrame(session, id))
            toolbar = *frame;
    bool firstHasInk = false;
    for (int y = 0; y < 768 && !firstHasInk; y += 2)
        for (int x = 0; x < 1024 && !firstHasInk; x += 2)
            firstHasInk = !toolbar.contains(x, y) && isInk(screen.pixel(x, y));
    EXPECT_FALSE(firstHasInk);

    // The second display goes: its overlay goes with it, and comes back with its marks.
    QProcess xrandr;
    xrandr.setProcessEnvironment(session.environment());
    xrandr.start(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--off"});
    ASSERT_TRUE(xrandr.waitForFinished(5000));
    EXPECT_TRUE(waitForOverlays(session, 1)) << session.output(zavo).toStdString();
    xrandr.start(QStringLiteral("xrandr"),
                 {"--output", "DUMMY1", "--mode", "800x600", "--right-of", "DUMMY0"});
    ASSERT_TRUE(xrandr.waitForFinished(5000));
    EXPECT_TRUE(waitForOverlays(session, 2)) << session.output(zavo).toStdString();
    EXPECT_TRUE(waitForScreen(session, screen, [&](const QImage& image) {
        return anyNear(image, stroke, 3, isInk);
    })) << session.output(zavo).toStdString();
    session.stop(zavo);
}

// A text still open on a display that goes away is finished in a window of its own when it cannot be
// committed on the way out, and goes back to its overlay, still open, when the display returns.
TEST(DesktopDisplays, TheOpenTextOfAnUnpluggedDisplayIsKept) {
    E2EHarness::Options options;
    options.displays = {QSize(1024, 768), QSize(800, 600)};
    options.compositor = true;
    E2EHarness session(options);
    if (!session.ready())
        GTEST_SKIP() << session.problem().toStdString();
    // Past the editing budget of one text, in short lines so that laying it out stays quick.
    const QString textPath = session.home() + QStringLiteral("/long.txt");
    {
        QFile file(textPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(99, 'a') + '\n';
        for (int i = 0; i <= 1'000'000 / line.size(); ++i)
            file.write(line);
    }
    QProcess* owner =
        session.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-quiet", "-i", textPath});
    ASSERT_TRUE(owner);
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", toggleKey}), 0);
    ASSERT_TRUE(waitForOverlays(session, 2)) << session.output(zavo).toStdString();

    const QString recovery = QStringLiteral("^Recover disconnected text · DUMMY1$");
    const auto typeOnSecondDisplay = [&](const QString& y, const QStringList& keys) {
        ASSERT_EQ(session.xdotool({"mousemove", "1300", y, "click", "1"}), 0);
        QThread::msleep(300);
        ASSERT_EQ(session.xdotool({"key", "t"}), 0);
        QThread::msleep(300);
        ASSERT_EQ(session.xdotool({"mousemove", "1300", y, "click", "1"}), 0);
        QThread::msleep(500);
        ASSERT_EQ(session.xdotool(QStringList{"key"} + keys, nullptr, 30000), 0);
        QThread::msleep(1500);
    };
    // A short text is committed on the way out, with no window.
    typeOnSecondDisplay(QStringLiteral("100"), {"h", "i"});
    ASSERT_EQ(runXrandr(session, {"--output", "DUMMY1", "--off"}), 0);
    EXPECT_TRUE(waitForOverlays(session, 1)) << session.output(zavo).toStdString();
    QThread::msleep(1500);
    EXPECT_TRUE(session.findWindows(QStringLiteral("^Recover disconnected text")).isEmpty());
    ASSERT_EQ(runXrandr(session, {"--output", "DUMMY1", "--mode", "800x600", "--right-of", "DUMMY0"}), 0);
    ASSERT_TRUE(waitForOverlays(session, 2)) << session.output(zavo).toStdString();

    typeOnSecondDisplay(QStringLiteral("300"), {"ctrl+v"});
    ASSERT_EQ(runXrandr(session, {"--output", "DUMMY1", "--off"}), 0);
    // The failed commit is told first ("Unable to complete", the text being too large); the window
    // follows once the alert is gone.
    std::optional<QString> window;
    for (int attempt = 0; attempt < 20 && !window; ++attempt) {
        QThread::msleep(1000);
        window = session.waitForWindow(recovery, 100);
        if (!window)
            session.xdotool({"key", "Return"});
    }
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    QThread::msleep(1000);
    session.grabScreen().save(QStringLiteral("/tmp/zavo-desktop-text-recovery.png"));

    // The display back: the window closes and the text goes on, open, on its overlay.
    ASSERT_EQ(runXrandr(session, {"--output", "DUMMY1", "--mode", "800x600", "--right-of", "DUMMY0"}), 0);
    EXPECT_TRUE(waitForOverlays(session, 2)) << session.output(zavo).toStdString();
    EXPECT_TRUE(session.waitForNoWindow(recovery, 10000)) << session.output(zavo).toStdString();
    QThread::msleep(1000);
    session.grabScreen().save(QStringLiteral("/tmp/zavo-desktop-text-returned.png"));
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

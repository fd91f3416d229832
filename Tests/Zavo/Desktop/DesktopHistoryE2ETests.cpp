#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString overlayTitle = QStringLiteral("^Zavo desktop annotation$");
const QString toolbarTitle = QStringLiteral("^Zavo desktop toolbar$");
const QString historyTitle = QStringLiteral("^Editing history$");

// The default annotation colour is a strong red.
bool isInk(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 130 && qBlue(pixel) < 130;
}

int inkPixels(const QImage& screen, const QRect& area) {
    return countPixels(screen, area, isInk);
}

bool waitForOverlays(const E2EHarness& session, int count, int timeoutMs = 10000) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (session.findWindows(overlayTitle).size() == count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// One history over both displays: the history window opened from the toolbar switches the strokes of
// both off and on again, and once a display is gone, an edit in place of what was drawn only there is
// refused with a toast and opens nothing.
TEST(DesktopHistory, TheWindowSwitchesBothDisplaysAndRefusesAnEditOfAnUnpluggedOne) {
    E2EHarness::Options options;
    options.displays = {QSize(1024, 768), QSize(800, 600)};
    options.compositor = true;
    E2EHarness session(options);
    if (!session.ready())
        GTEST_SKIP() << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    ASSERT_TRUE(waitForOverlays(session, 2)) << session.output(zavo).toStdString();
    ASSERT_TRUE(session.waitForWindow(toolbarTitle, 10000).has_value());
    QThread::msleep(500);

    // The second display first, so that the first is the current one when the window opens: the
    // window works for the display it was opened from, which stays connected.
    const QRect second(1150, 150, 300, 200), first(50, 10, 300, 160);
    ASSERT_EQ(dragOnScreen(session, {1200, 200}, {1400, 300}), 0);
    QThread::msleep(300);
    ASSERT_EQ(dragOnScreen(session, {100, 40}, {300, 120}), 0);
    QImage screen = waitForScreen(session, [&](const QImage& shot) {
        return inkPixels(shot, first) > 100 && inkPixels(shot, second) > 100;
    });
    ASSERT_GT(inkPixels(screen, first), 100) << session.output(zavo).toStdString();
    ASSERT_GT(inkPixels(screen, second), 100);

    // "Editing history" stands in the tools row of the toolbar, left of undo.
    const auto toolbar = windowFrame(session, session.findWindows(toolbarTitle).value(0));
    ASSERT_TRUE(toolbar.has_value());
    ASSERT_EQ(clickOnScreen(session, toolbar->topLeft() + QPoint(843, 131)), 0);
    const auto history = session.waitForWindow(historyTitle, 10000);
    ASSERT_TRUE(history.has_value()) << session.output(zavo).toStdString();
    // Beside the strokes, with its Edit buttons on the first display.
    ASSERT_EQ(session.xdotool({"windowmove", *history, "300", "180"}), 0);
    QThread::msleep(500);
    const auto inWindow = [&](int x, int y) {
        return session.xdotool(
            {"mousemove", "--window", *history, QString::number(x), QString::number(y), "click", "1"});
    };

    // "Disable all": both strokes go; "Enable all": both come back.
    ASSERT_EQ(inWindow(192, 147), 0);
    screen = waitForScreen(session, [&](const QImage& shot) {
        return inkPixels(shot, first) == 0 && inkPixels(shot, second) == 0;
    });
    screen.save(QStringLiteral("/tmp/zavo-desktop-history-off.png"));
    EXPECT_EQ(inkPixels(screen, first), 0) << session.output(zavo).toStdString();
    EXPECT_EQ(inkPixels(screen, second), 0);
    ASSERT_EQ(inWindow(70, 147), 0);
    screen = waitForScreen(session, [&](const QImage& shot) {
        return inkPixels(shot, first) > 100 && inkPixels(shot, second) > 100;
    });
    EXPECT_GT(inkPixels(screen, first), 100) << session.output(zavo).toStdString();
    EXPECT_GT(inkPixels(screen, second), 100);

    // The second display goes. "Edit" of the first record, drawn only there, is refused with a toast at
    // the top of the first display.
    ASSERT_EQ(runXrandr(session, {"--output", "DUMMY1", "--off"}), 0);
    ASSERT_TRUE(waitForOverlays(session, 1)) << session.output(zavo).toStdString();
    QThread::msleep(1000);
    const QStringList before = session.findWindowsByClass("^zavo$");
    ASSERT_EQ(inWindow(671, 235), 0);
    QStringList added;
    for (int waited = 0; waited < 5000 && added.isEmpty(); waited += 100) {
        QThread::msleep(100);
        added = newWindows(session, before);
    }
    ASSERT_EQ(added.size(), 1) << session.output(zavo).toStdString();
    const auto toast = windowFrame(session, added.first());
    ASSERT_TRUE(toast.has_value());
    EXPECT_TRUE(QRect(0, 0, 1024, 200).contains(toast->center())) << toast->x() << "," << toast->y();
    QThread::msleep(300);
    screen = session.grabScreen();
    screen.save(QStringLiteral("/tmp/zavo-desktop-history-refused.png"));
    EXPECT_LT(qGray(screen.pixel(toast->left() + 12, toast->center().y())), 80);
    EXPECT_GT(inkPixels(screen, first), 100);

    // No edit was opened: the window's commands still work.
    ASSERT_EQ(inWindow(192, 147), 0);
    screen = waitForScreen(session, [&](const QImage& shot) { return inkPixels(shot, first) == 0; });
    EXPECT_EQ(inkPixels(screen, first), 0) << session.output(zavo).toStdString();
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

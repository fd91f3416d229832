#include "AsyncTestSupport.h"
#include "X11ScreenCaptureBackend.h"

#include <QCoreApplication>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

namespace zavo::platform {
namespace {

// A grab waits for other programs to repaint what our windows uncovered only while that can still be
// going on: over the grabbed display and within the settle time of the hiding.
TEST(HiddenWindowLog, AGrabWaitsOnlyForWindowsHiddenLatelyOverItsDisplay) {
    test::ensureApplication();
    const QRect display(0, 0, 100, 100);
    HiddenWindowLog log(80);
    EXPECT_EQ(log.remainingSettle(display, 80), 0) << "nothing hidden yet";

    log.hidden(QRect(50, 50, 100, 100));
    const int waiting = log.remainingSettle(display, 80);
    EXPECT_GT(waiting, 0);
    EXPECT_LE(waiting, 80);
    EXPECT_EQ(log.remainingSettle(QRect(200, 0, 100, 100), 80), 0) << "another display";

    QThread::msleep(100);
    EXPECT_EQ(log.remainingSettle(display, 80), 0) << "hidden longer ago than the settle time";

    // The program's own windows are noted as they hide.
    qApp->installEventFilter(&log);
    QWindow window;
    window.setGeometry(10, 10, 40, 40);
    window.show();
    EXPECT_EQ(log.remainingSettle(display, 80), 0) << "shown, not hidden";
    window.hide();
    EXPECT_GT(log.remainingSettle(display, 80), 0);
    qApp->removeEventFilter(&log);
}

} // namespace
} // namespace zavo::platform

#include "AsyncTestSupport.h"
#include "X11/X11ScreenCaptureBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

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

// A grab still waiting for the screen to settle when its backend goes is dropped with the backend, which
// it would otherwise read after its end.
TEST(HiddenWindowLog, AGrabStillSettlingWhenTheBackendGoesIsDropped) {
    test::ensureApplication();
    QWindow window;
    window.setGeometry(10, 10, 40, 40);
    window.show();
    auto backend = std::make_unique<X11ScreenCaptureBackend>(nullptr, 20);
    const std::vector<CaptureDisplayState> displays = backend->displays();
    ASSERT_FALSE(displays.empty());
    bool done = false;
    backend->grabDisplay(displays.front(), false, [&](const AsyncResult<QImage>&) { done = true; });
    EXPECT_FALSE(done) << "our window was hidden for the grab, which waits for the screen to settle";
    backend.reset();
    QDeadlineTimer settled(200);
    while (!settled.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(done);
}

} // namespace
} // namespace zavo::platform

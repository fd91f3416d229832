#include "E2EDocumentSupport.h"

#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);

QString activeWindow(const E2EHarness& session) {
    QString active;
    session.xdotool({"getactivewindow"}, &active);
    return active.trimmed();
}

// A region copied from another program leaves that program in front: neither the grab nor the overlay
// hands the focus to a window of ours, so the copy key reaches the overlay and the program the user was in
// has the focus again afterwards.
TEST(CaptureFocus, TheProgramTheUserWasInKeepsTheFocusAfterACopiedRegion) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = writePlainPicture(session, "picture.png", QColor(30, 160, 90));
    QProcess* zavo = session.start(program, {picture});
    ASSERT_TRUE(session.waitForWindow("^picture\\*? — Zavo$", 60000).has_value())
        << session.output(zavo).toStdString();
    QProcess* other = session.start(helper, {"Other program", "--fill", "red", "300", "200", "500", "400"});
    const auto otherWindow = session.waitForWindow("^Other program$", 10000);
    ASSERT_TRUE(otherWindow.has_value()) << session.output(other).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *otherWindow}), 0);

    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    const auto overlay = session.waitForWindow("^Zavo region capture$", 10000);
    ASSERT_TRUE(overlay.has_value()) << session.output(zavo).toStdString();
    for (int waited = 0; waited < 5000 && activeWindow(session) != *overlay; waited += 100)
        QThread::msleep(100);
    // A person's pace: the overlay has settled before the drag, and the selection before the copy.
    QThread::msleep(500);
    ASSERT_EQ(session.xdotool({"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "200",
                               "mousemove", "400", "300", "mouseup", "1"}),
              0);
    QThread::msleep(500);
    ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
    ASSERT_TRUE(session.waitForNoWindow("^Zavo region capture$", 10000))
        << session.output(zavo).toStdString();
    // Whatever the window manager does once the overlay has gone is done within this time.
    QThread::msleep(1000);
    EXPECT_EQ(activeWindow(session).toStdString(), otherWindow->toStdString());
    // And it is still in front of the document, which it covered before the capture.
    const QImage screen = session.grabScreen();
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(nearColour(screen.pixel(550, 400), QColor(255, 0, 0), 8))
        << QColor(screen.pixel(550, 400)).name().toStdString();
    session.stop(zavo);
    session.stop(other);
}

} // namespace
} // namespace zavo::test

#include "E2EDocumentSupport.h"

#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// The window that has the focus, polled until it is `wanted` or the time ran out.
QString waitForActiveWindow(const E2EHarness& session, const QString& wanted, int timeoutMs) {
    QString active;
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        session.xdotool({"getactivewindow"}, &active);
        active = active.trimmed();
        if (active == wanted)
            break;
        QThread::msleep(100);
    }
    return active;
}

// With no window of ours on screen, a file named to a second start opens in front and has the focus.
TEST(Opening, AFileNamedToASecondStartOpensInFront) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* first = session.start(program, {}, documentLogging());
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(first).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *home}), 0);
    // The window manager's close key: the home window only hides.
    ASSERT_EQ(session.xdotool({"key", "alt+F4"}), 0);
    ASSERT_TRUE(session.waitForNoWindow("^Zavo$", 10000));

    const QString picture = writePlainPicture(session, "picture.png", QColor(30, 160, 90));
    QProcess* second = session.start(program, {picture});
    ASSERT_TRUE(session.waitForExit(second, 10000));
    const auto document = session.waitForWindow("^picture\\*? — Zavo$", 15000);
    ASSERT_TRUE(document.has_value()) << session.output(first).toStdString();
    EXPECT_EQ(waitForActiveWindow(session, *document, 5000), *document);
    EXPECT_FALSE(session.output(first).contains("opened in the background"));
    session.stop(first);
}

// Two files named at the start both come forward, each in its window: the second steps down and right
// from the first, which stays on screen, and the second has the focus.
TEST(Opening, TwoFilesNamedAtTheStartBothComeForwardOneBesideTheOther) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString first = writePlainPicture(session, "first.png", QColor(30, 160, 90));
    const QString second = writePlainPicture(session, "second.png", QColor(160, 30, 90));
    QProcess* zavo = session.start(program, {first, second}, documentLogging());
    const auto firstWindow = session.waitForWindow("^first\\*? — Zavo$", 60000);
    const auto secondWindow = session.waitForWindow("^second\\*? — Zavo$", 15000);
    ASSERT_TRUE(firstWindow && secondWindow) << session.output(zavo).toStdString();
    EXPECT_EQ(waitForActiveWindow(session, *secondWindow, 5000), *secondWindow);
    const auto firstFrame = windowFrame(session, *firstWindow);
    const auto secondFrame = windowFrame(session, *secondWindow);
    ASSERT_TRUE(firstFrame && secondFrame);
    EXPECT_NE(firstFrame->topLeft(), secondFrame->topLeft());
    EXPECT_GT(secondFrame->x(), firstFrame->x());
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

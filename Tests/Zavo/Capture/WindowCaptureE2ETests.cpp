/*
 * Drives the built program from outside in a session with a window manager: xdotool supplies
 * pointer and keys, window titles show when a step has taken effect, and a line in the program's
 * output gives the size of the captured image. Both tests start the helper window first, then the
 * program, open the picker from the menu bar and differ in the key they press there. Input goes to
 * whichever window has the focus, so a window is awaited and activated before keys are sent to it.
 */
#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>
#include <array>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);

// The decoration the window manager put around `window`: left, right, top, bottom.
std::optional<std::array<int, 4>> frameExtents(const E2EHarness& session, const QString& window) {
    // The window manager may set the property some time after the window appears, so the question
    // is repeated, up to 30 times with 100 ms between tries.
    for (int waited = 0; waited < 3000; waited += 100) {
        QProcess xprop;
        xprop.setProcessEnvironment(session.environment());
        xprop.start(QStringLiteral("xprop"), {"-id", window, "_NET_FRAME_EXTENTS"});
        xprop.waitForFinished(3000);
        // An answer such as "= 1, 1, 20, 4" becomes {1, 1, 20, 4}. While the property is unset
        // there is no list of four numbers to match, and the loop goes on.
        const auto match = QRegularExpression(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))")
                               .match(QString::fromUtf8(xprop.readAllStandardOutput()));
        if (match.hasMatch())
            return std::array<int, 4>{match.captured(1).toInt(), match.captured(2).toInt(),
                                      match.captured(3).toInt(), match.captured(4).toInt()};
        QThread::msleep(100);
    }
    return std::nullopt;
}

// The image itself stays inside the program, so its size is read from the text it prints: "capture
// completed: QSize(302, 221)" gives 302 by 221. Empty when no such text turns up in the tries
// allowed.
std::optional<QSize> capturedSize(E2EHarness& session, QProcess* zavo, int timeoutMs) {
    const QRegularExpression completed(R"(capture completed: QSize\((\d+), (\d+)\))");
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        zavo->waitForReadyRead(100);
        const auto match = completed.match(session.output(zavo));
        if (match.hasMatch())
            return QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    return std::nullopt;
}

TEST(WindowCapture, PickingAWindowCapturesItWithItsFrame) {
    E2EHarness::Options options;
    // Both xdotool's windowactivate and _NET_FRAME_EXTENTS depend on a running window manager.
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* target = session.start(helper, {"Alpha helper"});
    const auto targetWindow = session.waitForWindow("^Alpha helper$", 10000);
    ASSERT_TRUE(targetWindow.has_value()) << session.output(target).toStdString();

    QProcess* zavo = session.start(program);
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *home}), 0);
    const auto origin = clientOrigin(session, *home);
    ASSERT_TRUE(origin.has_value());

    // Capture > Capture window… from the workspace window's menu bar: the first menu opens under the
    // pointer; moving three menus right reaches Capture with its first item lit, and the window capture
    // is two below.
    ASSERT_EQ(session.xdotool({"mousemove", "--sync", QString::number(origin->x() + 25),
                               QString::number(origin->y() + 8), "click", "1"}),
              0);
    // An open menu has no title to wait for, so a fixed pause lets it appear before the keys
    // arrive.
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"key", "--delay", "80", "Right", "Right", "Right", "Down", "Down", "Return"}),
              0);
    const auto picker = session.waitForWindow("^Capture window$", 10000);
    ASSERT_TRUE(picker.has_value()) << session.output(zavo).toStdString();
    QThread::msleep(200);
    // The helper is the only window of another program, so it is the first row; Return takes its content.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *picker}), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);

    const auto size = capturedSize(session, zavo, 10000);
    ASSERT_TRUE(size.has_value()) << session.output(zavo).toStdString();
    const auto client = windowFrame(session, *targetWindow);
    const auto extents = frameExtents(session, *targetWindow);
    // Both values are dereferenced next, so the test has to stop here if either is missing.
    ASSERT_TRUE(client && extents);
    // A client of 300 by 200 with extents 1, 1, 20, 4 must give an image of 302 by 224: left and
    // right add to the width, top and bottom to the height.
    EXPECT_EQ(*size, QSize(client->width() + (*extents)[0] + (*extents)[1],
                           client->height() + (*extents)[2] + (*extents)[3]))
        << session.output(zavo).toStdString();
    EXPECT_TRUE(session.waitForNoWindow("^Capture window$", 5000));
    session.stop(zavo);
    session.stop(target);
}

// Leaving the picker without choosing brings back the workspace window it put away.
TEST(WindowCapture, CancellingThePickerBringsTheWorkspaceBack) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* target = session.start(helper, {"Alpha helper"});
    ASSERT_TRUE(session.waitForWindow("^Alpha helper$", 10000).has_value())
        << session.output(target).toStdString();
    QProcess* zavo = session.start(program);
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *home}), 0);
    const auto origin = clientOrigin(session, *home);
    ASSERT_TRUE(origin.has_value());
    ASSERT_EQ(session.xdotool({"mousemove", "--sync", QString::number(origin->x() + 25),
                               QString::number(origin->y() + 8), "click", "1"}),
              0);
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"key", "--delay", "80", "Right", "Right", "Right", "Down", "Down", "Return"}),
              0);
    const auto picker = session.waitForWindow("^Capture window$", 10000);
    ASSERT_TRUE(picker.has_value()) << session.output(zavo).toStdString();
    // Without this check the last expectation could pass with a workspace window that had never
    // gone away.
    ASSERT_TRUE(session.findWindows("^Zavo$").isEmpty());
    QThread::msleep(200);
    // Escape must reach the picker, which therefore needs the focus first.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *picker}), 0);
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    EXPECT_TRUE(session.waitForNoWindow("^Capture window$", 5000));
    EXPECT_TRUE(session.waitForWindow("^Zavo$", 5000).has_value()) << session.output(zavo).toStdString();
    session.stop(zavo);
    session.stop(target);
}

} // namespace
} // namespace zavo::test

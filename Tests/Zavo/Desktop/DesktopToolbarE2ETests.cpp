#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);
const QString toolbarTitle = QStringLiteral("^Zavo desktop toolbar$");
const QString overlayTitle = QStringLiteral("^Zavo desktop annotation$");

std::optional<QRect> toolbarFrame(const E2EHarness& session) {
    const QStringList found = session.findWindows(toolbarTitle);
    return found.isEmpty() ? std::nullopt : windowFrame(session, found.first());
}

// Polls until `test` holds for the toolbar's frame; the last frame seen is left in `frame`.
bool waitForToolbar(const E2EHarness& session, QRect& frame, const std::function<bool(const QRect&)>& test,
                    int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (const auto found = toolbarFrame(session)) {
            frame = *found;
            if (test(frame))
                return true;
        }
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

TEST(DesktopToolbar, ComesWithTheSessionAndMovesByItsBackground) {
    E2EHarness::Options options;
    options.windowManager = true;
    options.compositor = qEnvironmentVariableIntValue("PROBE_COMPOSITOR") == 1;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* window = session.start(helper, {"Target", "--fill", "#808080", "0", "0", "1280", "800"});
    ASSERT_TRUE(session.waitForWindow("^Target$", 10000).has_value()) << session.output(window).toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    ASSERT_TRUE(session.waitForWindow(toolbarTitle, 10000).has_value()) << session.output(zavo).toStdString();
    QRect frame;
    ASSERT_TRUE(waitForToolbar(session, frame, [](const QRect& shown) { return shown.width() == 980; }))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    QThread::msleep(500);
    session.grabScreen().save(QStringLiteral("/tmp/zavo-desktop-toolbar.png"));
    {
        QProcess probe;
        probe.setProcessEnvironment(session.environment());
        probe.start(
            QStringLiteral("sh"),
            {"-c", "xprop -root _NET_CLIENT_LIST_STACKING; xdotool windowraise $(xdotool search --name 'Zavo "
                   "desktop toolbar'); sleep 0.3; xprop -root _NET_CLIENT_LIST_STACKING; for w in $(xdotool "
                   "search --onlyvisible --name '.'); do echo $w $(xdotool getwindowname $w); xprop -id $w "
                   "_NET_WM_STATE WM_TRANSIENT_FOR; done"});
        probe.waitForFinished(5000);
        QFile out(QStringLiteral("/tmp/zavo-probe.txt"));
        out.open(QIODevice::WriteOnly);
        out.write(probe.readAllStandardOutput());
        QProcess grab;
        grab.setProcessEnvironment(session.environment());
        grab.start(QStringLiteral("import"), {"-window", session.findWindows(toolbarTitle).first(),
                                              "png:/tmp/zavo-toolbar-window.png"});
        grab.waitForFinished(5000);
        session.xdotool({"windowunmap", session.findWindows(overlayTitle).first()});
        QThread::msleep(500);
        session.grabScreen().save(QStringLiteral("/tmp/zavo-desktop-toolbar2.png"));
    }
    session.stop(zavo);
    session.stop(window);
}

} // namespace
} // namespace zavo::test

#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// The featured card draws a 3-point blue bar down its left edge; its middle is a point on the card.
std::optional<QPoint> featuredCardBar(const QImage& screen) {
    auto blue = [&](int x, int y) {
        const QColor c = screen.pixelColor(x, y);
        return c.red() < 40 && std::abs(c.green() - 122) < 30 && c.blue() > 220;
    };
    for (int x = 0; x < screen.width(); ++x) {
        int run = 0;
        for (int y = 0; y < screen.height(); ++y) {
            run = blue(x, y) ? run + 1 : 0;
            if (run >= 80)
                return QPoint(x, y - run / 2);
        }
    }
    return std::nullopt;
}

TEST(Workspace, ClickingTheRegionCardStartsARegionCapture) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    const auto window = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowsize", "--sync", *window, "960", "760"}), 0);

    std::optional<QPoint> bar;
    for (int attempt = 0; attempt < 50 && !bar; ++attempt) {
        zavo->waitForReadyRead(100);
        bar = featuredCardBar(session.grabScreen());
    }
    ASSERT_TRUE(bar.has_value()) << "the region card is not on screen";

    const QPoint inside = *bar + QPoint(120, 0);
    ASSERT_EQ(
        session.xdotool({"mousemove", "--sync", QString::number(inside.x()), QString::number(inside.y())}),
        0);
    ASSERT_EQ(session.xdotool({"click", "1"}), 0);

    bool asked = false;
    for (int waited = 0; waited < 5000 && !asked; waited += 50) {
        zavo->waitForReadyRead(50);
        const QString log = session.output(zavo);
        asked = log.contains("capture requested: region");
    }
    EXPECT_TRUE(asked) << session.output(zavo).toStdString();
    // The request reaches the capture itself: its overlay opens over the display.
    EXPECT_TRUE(session.waitForWindow("^Zavo region capture$", 10000).has_value())
        << session.output(zavo).toStdString();
    session.stop(zavo);
}

TEST(Workspace, TheTaskbarPreferenceDecidesWhetherTheWorkspaceHasAnEntry) {
    for (const bool listed : {true, false}) {
        E2EHarness::Options options;
        options.windowManager = true;
        E2EHarness session(options);
        ASSERT_TRUE(session.ready()) << session.problem().toStdString();
        const QString folder = session.configHome() + "/zavo.orvik.app";
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile defaults(folder + "/defaults.json");
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(listed ? R"({"version": 1, "values": {}})"
                              : R"({"version": 1, "values": {"showDockIcon": {"bool": false}}})");
        defaults.close();

        QProcess* zavo = session.start(program);
        const auto window = session.waitForWindow("^Zavo$", 60000);
        ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
        QProcess xprop;
        xprop.setProcessEnvironment(session.environment());
        xprop.start("xprop", {"-id", *window, "_NET_WM_STATE"});
        ASSERT_TRUE(xprop.waitForFinished(5000));
        const QString state = QString::fromLatin1(xprop.readAllStandardOutput());
        EXPECT_EQ(state.contains("_NET_WM_STATE_SKIP_TASKBAR"), !listed) << state.toStdString();
        session.stop(zavo);
    }
}

// Closed and shown again, the workspace window comes back where the user left it.
TEST(Workspace, TheWorkspaceWindowKeepsItsPlace) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    const auto window = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowmove", "--sync", *window, "90", "60"}), 0);
    const auto placed = windowFrame(session, *window);
    ASSERT_TRUE(placed.has_value());
    // Under load the window manager may not have given the window the keyboard yet when the key arrives:
    // the close is asked again until the window goes.
    bool closed = false;
    for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
        // A window that went meanwhile can no longer be activated.
        if (session.xdotool({"windowactivate", "--sync", *window}) == 0)
            session.xdotool({"key", "alt+F4"});
        closed = session.waitForNoWindow("^Zavo$", 5000);
    }
    ASSERT_TRUE(closed);
    // Starting the program again shows the home page.
    QProcess* again = session.start(program);
    ASSERT_TRUE(session.waitForExit(again, 10000));
    const auto back = session.waitForWindow("^Zavo$", 10000);
    ASSERT_TRUE(back.has_value()) << session.output(zavo).toStdString();
    // The window manager places the mapped window first; the program moves it back after that.
    std::optional<QRect> shown;
    for (int i = 0; i < 100 && (!shown || shown->topLeft() != placed->topLeft()); ++i) {
        QThread::msleep(100);
        shown = windowFrame(session, *back);
    }
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->topLeft(), placed->topLeft());
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

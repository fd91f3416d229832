#include "E2EDocumentSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString bareWindow = QStringLiteral(ZAVO_E2E_BARE_WINDOW);

// The user's defaults holding a notice with a long message, its banner and its startup popup on.
void storeNotice(const E2EHarness& session) {
    const QByteArray notice =
        R"({"title":"Spring sale","body":"Everything in the shop is half price this week, only in the shop on )"
        R"(Main Street, from nine in the morning until late in the evening.","link":"https://example.com",)"
        R"("bannerEnabled":true,"popupEnabled":true,"frequency":"startupOnce"})";
    const QString folder = session.configHome() + QStringLiteral("/zavo.orvik.app");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/defaults.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"version":1,"values":{"Zavo.generalAdvertisements.v1":{"data":")" + notice.toBase64() +
               R"("}}})");
}

// Two grabs of `area` half a second apart.
bool areaMoves(const E2EHarness& session, const QRect& area) {
    const QImage before = session.grabScreen().copy(area);
    QThread::msleep(500);
    return session.grabScreen().copy(area) != before;
}

// The top of the banner in the client area `frame`: the first tall run of white just inside the banner's
// left edge (the page around it is tinted, the menu bar grey).
std::optional<int> bannerTop(const E2EHarness& session, const QRect& frame) {
    const QImage screen = session.grabScreen();
    const int x = frame.left() + 20;
    int run = 0;
    for (int y = frame.top(); y < frame.top() + 200 && y < screen.height(); ++y) {
        run = nearColour(screen.pixel(x, y), Qt::white, 2) ? run + 1 : 0;
        if (run == 30)
            return y - run + 1;
    }
    return std::nullopt;
}

// Home again after it was closed: reopening without a file brings the workspace back.
std::optional<QString> reopenHome(E2EHarness& session, QProcess* zavo, const QString& home) {
    EXPECT_EQ(session.xdotool({"windowactivate", "--sync", home}), 0);
    EXPECT_EQ(session.xdotool({"key", "ctrl+w"}), 0);
    EXPECT_TRUE(session.waitForNoWindow("^Zavo$", 10000)) << session.output(zavo).toStdString();
    QProcess* again = session.start(program);
    EXPECT_TRUE(session.waitForExit(again, 10000));
    return session.waitForWindow("^Zavo$", 10000);
}

TEST(GeneralAdvertisement, ThePopupComesOnceTheTickerStopsWithoutFocusAndAClosedBannerStaysClosed) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    ASSERT_NO_FATAL_FAILURE(storeNotice(session));
    QProcess* zavo = session.start(program);
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(zavo).toStdString();
    // Once, above Home, after launch: centred on it where the window manager put it, not where Home
    // stood before it was mapped.
    const auto popup = session.waitForWindow("^Advertisement$", 15000);
    ASSERT_TRUE(popup.has_value()) << session.output(zavo).toStdString();
    EXPECT_EQ(session.findWindows("^Advertisement$").size(), 1);
    const auto homeFrame = windowFrame(session, *home);
    const auto popupFrame = windowFrame(session, *popup);
    ASSERT_TRUE(homeFrame && popupFrame);
    EXPECT_LE((homeFrame->center() - popupFrame->center()).manhattanLength(), 4)
        << "Home " << homeFrame->x() << "," << homeFrame->y() << ", popup " << popupFrame->x() << ","
        << popupFrame->y();

    // Home closed and shown again: the popup goes with it and does not come back.
    const auto shownAgain = reopenHome(session, zavo, *home);
    ASSERT_TRUE(shownAgain.has_value()) << session.output(zavo).toStdString();
    ASSERT_TRUE(session.waitForNoWindow("^Advertisement$", 5000));
    QThread::msleep(1000);
    EXPECT_TRUE(session.findWindows("^Advertisement$").isEmpty());

    // The banner's text moves while Home is the active window and stands still once another program's
    // window has the focus.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *shownAgain}), 0);
    const auto frame = windowFrame(session, *shownAgain);
    ASSERT_TRUE(frame.has_value());
    const auto top = bannerTop(session, *frame);
    ASSERT_TRUE(top.has_value());
    const QRect ticker(frame->left() + 150, *top + 8, frame->width() - 300, 26);
    EXPECT_TRUE(areaMoves(session, ticker));
    QProcess* other =
        session.start(bareWindow, {"Other program", "--fill", "gray", "900", "600", "200", "120"});
    const auto otherWindow = session.waitForWindow("^Other program$", 10000);
    ASSERT_TRUE(otherWindow.has_value());
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *otherWindow}), 0);
    QThread::msleep(300);
    EXPECT_FALSE(areaMoves(session, ticker));

    // Closing the banner hides it, and the banner of the next page comes hidden too.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *shownAgain}), 0);
    ASSERT_TRUE(areaMoves(session, ticker));
    ASSERT_EQ(clickOnScreen(session, QPoint(frame->right() - 37, *top + 21)), 0);
    QThread::msleep(300);
    EXPECT_FALSE(areaMoves(session, ticker));
    const auto third = reopenHome(session, zavo, *shownAgain);
    ASSERT_TRUE(third.has_value());
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *third}), 0);
    QThread::msleep(300);
    EXPECT_FALSE(areaMoves(session, ticker));
    session.stop(other);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

/*
 * Runs real X sessions through the harness and checks what a client program or a screen grab can
 * observe in them. A test builds a session, asserts that it is ready, starts small helper programs
 * in it, then polls for a window, clipboard text or pixel colour, because those programs act in
 * their own time. Helper output is attached to many of the assertions, so a failure shows what the
 * helper printed. The last two tests borrow one shared session, so they stop their helper at the
 * end to leave little behind for the next.
 */
#include "E2EHarness.h"
#include "E2EScrollPage.h"
#include "E2ESharedSession.h"

#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The macro must expand to a plain string literal, since QStringLiteral builds its data at compile
// time and does not accept a runtime string.
const QString bareWindow = QStringLiteral(ZAVO_E2E_BARE_WINDOW);

TEST(E2EHarness, GivesEachSessionItsOwnDisplayAndHome) {
    // Both sessions live until the test ends, so the second has to find its display while the
    // first still occupies one.
    E2EHarness first;
    E2EHarness second;
    ASSERT_TRUE(first.ready()) << first.problem().toStdString();
    ASSERT_TRUE(second.ready()) << second.problem().toStdString();
    EXPECT_NE(first.display(), second.display());
    EXPECT_NE(first.home(), second.home());
    EXPECT_TRUE(QFileInfo(first.runtimeDir()).isDir());
    // Programs put sockets and other private files in the runtime directory, so group and others
    // must have no read permission on it.
    EXPECT_EQ(QFileInfo(first.runtimeDir()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const auto env = first.environment();
    EXPECT_EQ(env.value("HOME"), first.home());
    EXPECT_EQ(env.value("DISPLAY"), first.display());
    EXPECT_EQ(env.value("QT_QPA_PLATFORM"), "xcb");
}

// A server that reset whenever its last client left would refuse a program that connects during the
// reset. The reset also clears the root window's properties, which shows it without waiting for a race.
TEST(E2EHarness, TheServerKeepsItsStateWhenItsLastClientLeaves) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    // No window manager is requested here: a client that stayed connected would keep the server
    // from running out of clients when this xprop exits.
    QProcess* set = session.start("xprop", {"-root", "-f", "ZAVO_PROBE", "8s", "-set", "ZAVO_PROBE", "kept"});
    ASSERT_TRUE(session.waitForExit(set, 10000));
    ASSERT_EQ(set->exitCode(), 0) << session.output(set).toStdString();
    QProcess* get = session.start("xprop", {"-root", "ZAVO_PROBE"});
    ASSERT_TRUE(session.waitForExit(get, 10000));
    // The quotes matter: xprop prints a string value in quotes, whereas its reply for a missing
    // property repeats just the property's name.
    EXPECT_TRUE(session.output(get).contains("\"kept\"")) << session.output(get).toStdString();
}

TEST(E2EHarness, SeesWindowReadsClipboardGrabsAndKillsWhatItStarted) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* program = session.start(bareWindow, {"Harness probe", "--set-clipboard", "probe text"});
    const auto window = session.waitForWindow("^Harness probe$", 10000);
    ASSERT_TRUE(window.has_value()) << session.output(program).toStdString();
    EXPECT_EQ(session.windowName(*window), "Harness probe");
    EXPECT_TRUE(session.findWindows("^No such window$").isEmpty());
    // The probe takes the clipboard once it runs its event loop, which a loaded machine may delay.
    std::optional<QString> text;
    // Only the sleeps are counted, giving at most 50 rounds. With up to 1000 ms for a read in
    // each, the loop can last about a minute rather than ten seconds.
    for (int waited = 0; !text && waited < 10000; waited += 200) {
        text = session.clipboardText(1000);
        if (!text)
            QThread::msleep(200);
    }
    EXPECT_EQ(text.value_or(QString()), "probe text");

    const QImage screen = session.grabScreen();
    // These are the default width and height in Options.
    EXPECT_EQ(screen.size(), QSize(1280, 800));

    // Checked before the stop as well, so that the false result afterwards proves the stop had an
    // effect.
    EXPECT_TRUE(session.anyStartedProcessAlive());
    session.stop(program);
    EXPECT_FALSE(session.anyStartedProcessAlive());
    EXPECT_TRUE(session.waitForNoWindow("^Harness probe$", 5000));
}

TEST(E2EHarness, StartsWindowManagerOnlyWhenAsked) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    // openbox is the one process the session started before any program.
    EXPECT_TRUE(session.anyStartedProcessAlive());
    QProcess* program = session.start(bareWindow, {"Managed probe"});
    EXPECT_TRUE(session.waitForWindow("^Managed probe$", 10000).has_value())
        << session.output(program).toStdString();

    // Runs while the managed session is still up, so its window manager must not be counted among
    // this session's processes.
    E2EHarness bare;
    ASSERT_TRUE(bare.ready());
    EXPECT_FALSE(bare.anyStartedProcessAlive());
}

// Waits until every channel of the pixel at `at` is within `tolerance` of `colour`.
bool waitForPixel(const E2EHarness& session, QPoint at, const QColor& colour, int tolerance = 2) {
    for (int waited = 0; waited < 20000; waited += 100) {
        const QImage screen = session.grabScreen();
        // A failed grab gives a null image, whose empty rectangle contains no point, so the round
        // counts as a miss and is tried again.
        if (screen.rect().contains(at)) {
            const QColor seen = screen.pixelColor(at);
            if (std::abs(seen.red() - colour.red()) <= tolerance &&
                std::abs(seen.green() - colour.green()) <= tolerance &&
                std::abs(seen.blue() - colour.blue()) <= tolerance)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

TEST(E2EHarness, ACompositorBlendsATranslucentWindowWithTheWindowBelow) {
    E2EHarness::Options options;
    options.compositor = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    EXPECT_TRUE(session.compositorRunning());
    QProcess* below = session.start(bareWindow, {"Below", "--fill", "#0000ff", "100", "100", "200", "150"});
    // The blue window must be on screen before the second starts, both to fix which is on top and
    // because the second also covers this pixel.
    ASSERT_TRUE(waitForPixel(session, {200, 175}, QColor(0, 0, 255))) << session.output(below).toStdString();
    QProcess* above = session.start(
        bareWindow, {"Above", "--fill", "#ffffff", "150", "150", "200", "150", "--opacity", "0.5"});
    // Half white over blue.
    EXPECT_TRUE(waitForPixel(session, {200, 200}, QColor(128, 128, 255), 6))
        << session.output(above).toStdString();
}

TEST(E2EHarness, TwoDisplaysStandSideBySide) {
    E2EHarness::Options options;
    options.displays = {QSize(1024, 768), QSize(800, 600)};
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QImage screen = session.grabScreen();
    // Widths add up, 1024 + 800 = 1824, and the height is that of the taller display, 768.
    EXPECT_EQ(screen.size(), QSize(1824, 768));
    // xdotool names the first display's size, not the whole screen's.
    QString first;
    ASSERT_EQ(session.xdotool({"getdisplaygeometry"}, &first), 0);
    EXPECT_EQ(first.trimmed(), "1024 768");
}

// The stand-ins for other programs share one session; each test stops what it started.
class HarnessStandIns : public SharedE2ESession<HarnessStandIns> {};

TEST_F(HarnessStandIns, AClipboardOwnerOffersItsTextAndExtraTargets) {
    QProcess* owner = session().offerClipboard("correct horse", {{"x-kde-passwordManagerHint", "secret"}});
    ASSERT_NE(owner, nullptr);
    const QStringList targets = session().clipboardTargets();
    EXPECT_TRUE(targets.contains("x-kde-passwordManagerHint")) << targets.join(' ').toStdString();
    EXPECT_TRUE(targets.contains("UTF8_STRING")) << targets.join(' ').toStdString();
    // An absent target becomes an empty array and fails the comparison, instead of dereferencing
    // an empty optional.
    EXPECT_EQ(session().clipboardData("x-kde-passwordManagerHint").value_or(QByteArray()), "secret");
    session().stop(owner);
}

TEST_F(HarnessStandIns, TheScrollPageMovesAFixedStepPerWheelClick) {
    using namespace scrollpage;
    const QRect place(100, 100, 300, 200);
    // A step of whole rows keeps row edges at the same screen positions after scrolling, so the
    // sample points below stay in the middle of a row.
    QProcess* page = session().startScrollPage(place, 3 * rowHeight);
    ASSERT_NE(page, nullptr);
    const QPoint top = place.topLeft() + QPoint(place.width() / 2, rowHeight / 2);
    const QPoint middle = place.center();
    struct Step {
        const char* button; // 5 scrolls down, 4 up
        int clicks;
        int firstRow;
    };
    // The steps build on each other from row 0: one click down gives 3, two more give 3 + 2 * 3 =
    // 9, and one up gives 9 - 3 = 6.
    for (const Step step : {Step{"5", 1, 3}, Step{"5", 2, 9}, Step{"4", 1, 6}}) {
        // Wheel clicks go to the window under the pointer, so it is moved over the page first.
        ASSERT_EQ(session().xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()),
                                     "click", "--repeat", QString::number(step.clicks), step.button}),
                  0);
        EXPECT_TRUE(waitForPixel(session(), top, rowColour(step.firstRow)))
            << session().output(page).toStdString();
    }
    // Every row of what is shown differs from every other.
    const QImage screen = session().grabScreen();
    // The set drops repeated colours, so its size reaches the number of visible rows only if no
    // two match. Were a row 20 pixels high, the 200 pixel page would give 10 samples and need 10
    // colours.
    QSet<QRgb> rows;
    for (int y = place.top() + rowHeight / 2; y < place.bottom(); y += rowHeight)
        rows.insert(screen.pixel(top.x(), y));
    EXPECT_EQ(rows.size(), place.height() / rowHeight);
    session().stop(page);
}

} // namespace
} // namespace zavo::test

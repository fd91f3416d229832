#include "E2EHarness.h"

#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString bareWindow = QStringLiteral(ZAVO_E2E_BARE_WINDOW);

TEST(E2EHarness, GivesEachSessionItsOwnDisplayAndHome) {
    E2EHarness first;
    E2EHarness second;
    ASSERT_TRUE(first.ready()) << first.problem().toStdString();
    ASSERT_TRUE(second.ready()) << second.problem().toStdString();
    EXPECT_NE(first.display(), second.display());
    EXPECT_NE(first.home(), second.home());
    EXPECT_TRUE(QFileInfo(first.runtimeDir()).isDir());
    EXPECT_EQ(QFileInfo(first.runtimeDir()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const auto env = first.environment();
    EXPECT_EQ(env.value("HOME"), first.home());
    EXPECT_EQ(env.value("DISPLAY"), first.display());
    EXPECT_EQ(env.value("QT_QPA_PLATFORM"), "xcb");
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
    for (int waited = 0; !text && waited < 10000; waited += 200) {
        text = session.clipboardText(1000);
        if (!text)
            QThread::msleep(200);
    }
    EXPECT_EQ(text.value_or(QString()), "probe text");

    const QImage screen = session.grabScreen();
    EXPECT_EQ(screen.size(), QSize(1280, 800));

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

    E2EHarness bare;
    ASSERT_TRUE(bare.ready());
    EXPECT_FALSE(bare.anyStartedProcessAlive());
}

} // namespace
} // namespace zavo::test

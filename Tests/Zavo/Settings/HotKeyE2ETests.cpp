#include "E2EHarness.h"

#include <QDir>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString regionLine = QStringLiteral("global action region requests a capture");

// Waits until the program's output holds `text` `count` times; the count seen.
int waitForLines(const E2EHarness& session, QProcess* process, const QString& text, int count,
                 int timeoutMs) {
    int seen = 0;
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        process->waitForReadyRead(50);
        seen = session.output(process).count(text);
        if (seen >= count)
            break;
    }
    return seen;
}

TEST(GlobalShortcuts, SuperRStartsOneRegionCaptureAlsoWithNumLock) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    EXPECT_EQ(waitForLines(session, zavo, regionLine, 1, 5000), 1) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "Num_Lock"}), 0);
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    // A second delivery of one press would show up within the wait for a third line.
    EXPECT_EQ(waitForLines(session, zavo, regionLine, 3, 1500), 2) << session.output(zavo).toStdString();
    EXPECT_FALSE(session.output(zavo).contains("global shortcut of"));

    // Held until the overlay it opened has taken the keyboard, the shortcut's release goes to the
    // overlay; a new press right after that capture ends is a press of its own.
    const QString overlay = QStringLiteral("^Zavo region capture$");
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlay, 5000));
    ASSERT_EQ(session.xdotool({"keydown", "super+r"}), 0);
    EXPECT_TRUE(session.waitForWindow(overlay, 5000).has_value());
    ASSERT_EQ(session.xdotool({"keyup", "r", "super"}), 0);
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlay, 5000));
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    EXPECT_EQ(waitForLines(session, zavo, regionLine, 4, 5000), 4) << session.output(zavo).toStdString();
    EXPECT_TRUE(session.waitForWindow(overlay, 5000).has_value());
    session.stop(zavo);
}

TEST(GlobalShortcuts, ShortcutsHeldByAnotherProgramAreReportedAtLaunch) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    // An independent copy (its own runtime folder, so no hand-over) takes every shortcut first.
    const QString otherRuntime = session.home() + "/other-runtime";
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    QFile::setPermissions(otherRuntime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment other;
    other.insert("XDG_RUNTIME_DIR", otherRuntime);
    other.insert("XDG_CONFIG_HOME", session.home() + "/other-config");
    other.insert("XDG_DATA_HOME", session.home() + "/other-data");
    QProcess* holder = session.start(program, {}, other);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(holder).toStdString();
    ASSERT_FALSE(session.output(holder).contains("global shortcut of"));

    QProcess* zavo = session.start(program);
    EXPECT_EQ(waitForLines(session, zavo, "global shortcut of", 5, 60000), 5)
        << session.output(zavo).toStdString();
    EXPECT_TRUE(session.output(zavo).contains("global shortcut of region failed: The shortcut could not be "
                                              "registered. (10)"))
        << session.output(zavo).toStdString();
    session.stop(zavo);
    session.stop(holder);
}

} // namespace
} // namespace zavo::test

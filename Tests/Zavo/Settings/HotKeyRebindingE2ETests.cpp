/*
 * Runs the real program in an E2E session and rebinds its region shortcut by replacing the
 * preferences file while it runs. Key presses go in through xdotool, and the program's output is
 * searched for the line that each region request leaves. The counts are totals since launch, so
 * every step builds on the number reached before, and each capture has to be ended before the next
 * press.
 */
#include "E2EDocumentSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString regionLine = QStringLiteral("global action region requests a capture");
const QString overlayTitle = QStringLiteral("^Zavo region capture$");

int regionRequests(const E2EHarness& session, QProcess* zavo) {
    return int(session.output(zavo).count(regionLine));
}

// Waits until the program has asked for `count` region captures; the number seen.
int waitForRegionRequests(const E2EHarness& session, QProcess* zavo, int count, int timeoutMs) {
    // Each turn counts as 50 ms even if output ends the wait sooner, so timeoutMs is an upper
    // limit.
    for (int waited = 0; waited <= timeoutMs && regionRequests(session, zavo) < count; waited += 50)
        zavo->waitForReadyRead(50);
    // Counts afresh and may return more than was asked for, so a comparison for equality also
    // catches a surplus request.
    return regionRequests(session, zavo);
}

// Stores the five shortcuts, region on Super+T (key code 17), as another writer of the program's
// preferences would: the whole file replaced at once, every other value kept.
bool storeRegionOnT(const E2EHarness& session) {
    const QString folder = session.configHome() + QStringLiteral("/zavo.orvik.app");
    const QString path = folder + QStringLiteral("/defaults.json");
    // Used when the program has not written a file yet; otherwise the parsed file replaces it,
    // which keeps the other values.
    QJsonObject document{{"version", 1}, {"values", QJsonObject()}};
    QFile current(path);
    if (current.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(current.readAll()).object();
    current.close();
    // Command 256, Option 2048.
    const QByteArray shortcuts = R"({"toggleMode":{"keyCode":2,"modifiers":2304},)"
                                 R"("hide":{"keyCode":4,"modifiers":2304},)"
                                 R"("region":{"keyCode":17,"modifiers":256},)"
                                 R"("fullScreen":{"keyCode":1,"modifiers":2304},)"
                                 R"("endSession":{"keyCode":12,"modifiers":2304}})";
    QJsonObject values = document.value("values").toObject();
    // Binary values are stored as an object whose "data" member holds Base64 text.
    values.insert("Zavo.globalHotKeys.v1", QJsonObject{{"data", QString::fromLatin1(shortcuts.toBase64())}});
    document.insert("values", values);
    QDir().mkpath(folder);
    const QString staged = path + QStringLiteral(".staged");
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson()) < 0)
        return false;
    // Closing writes out what is still buffered, so the file is complete before it gets its final
    // name.
    file.close();
    // Renaming within one folder swaps the file in a single step, so the running program reads
    // either the old or the new content and never half of it.
    return std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) == 0;
}

// Waits for the overlay before sending Escape, which would otherwise go elsewhere, and then until
// it has closed. The first step that fails skips the rest.
bool endCapture(const E2EHarness& session) {
    return session.waitForWindow(overlayTitle, 10000).has_value() &&
           session.xdotool({"key", "Escape"}) == 0 && session.waitForNoWindow(overlayTitle, 5000);
}

TEST(GlobalShortcuts, AShortcutChangedInTheStoredPreferencesTakesOverWithoutARestart) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program, {}, documentLogging());
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_EQ(waitForRegionRequests(session, zavo, 1, 5000), 1) << session.output(zavo).toStdString();
    ASSERT_TRUE(endCapture(session)) << session.output(zavo).toStdString();

    ASSERT_TRUE(storeRegionOnT(session));
    // The new grab follows the file's change notice: press until it answers.
    for (int attempt = 0; attempt < 10 && regionRequests(session, zavo) < 2; ++attempt) {
        // A press sent before the program has switched over starts nothing, so it is repeated up
        // to ten times. The loop ends with the first answer, which is why exactly 2 requests are
        // expected afterwards.
        ASSERT_EQ(session.xdotool({"key", "super+t"}), 0);
        waitForRegionRequests(session, zavo, 2, 1000);
    }
    ASSERT_EQ(regionRequests(session, zavo), 2) << session.output(zavo).toStdString();
    ASSERT_TRUE(endCapture(session)) << session.output(zavo).toStdString();

    // The old shortcut is free again: its press starts nothing.
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    // Asks for a third request so that the full wait passes; the total must still be 2.
    EXPECT_EQ(waitForRegionRequests(session, zavo, 3, 1500), 2) << session.output(zavo).toStdString();
    EXPECT_TRUE(session.findWindows(overlayTitle).isEmpty());
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

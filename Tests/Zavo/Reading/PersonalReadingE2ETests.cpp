#include "E2EDocumentSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString bareWindow = QStringLiteral(ZAVO_E2E_BARE_WINDOW);

// The user's defaults with the reading reminder switched on and content for the keyword "Bible".
void storeReminder(const E2EHarness& session) {
    const QByteArray configuration =
        R"({"enabled":true,"paused":false,"cooldownSeconds":60,"keywords":["Bible"],)"
        R"("bible":{"title":"Psalms","body":"The Lord is my shepherd","link":""},)"
        R"("gospel":{"title":"","body":"","link":""}})";
    const QString folder = session.configHome() + QStringLiteral("/zavo.orvik.app");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/defaults.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"version":1,"values":{"personalReadingReminderConfiguration":{"data":")" +
               configuration.toBase64() + R"("}}})");
}

// Polls until the area near the top of the screen, where the prompt comes, differs from (`changed`) or
// equals `reference`.
bool waitForArea(const E2EHarness& session, const QRect& area, const QImage& reference, bool changed,
                 int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while ((session.grabScreen().copy(area) != reference) != changed) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// A copied text with a keyword brings the prompt over another program's window, which keeps the keyboard;
// the prompt leaves by itself after eight seconds.
TEST(PersonalReading, ACopyBringsThePromptWithoutTakingTheKeyboardAndItLeavesByItself) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    ASSERT_NO_FATAL_FAILURE(storeReminder(session));
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    // The other program's window lies below the place of the prompt.
    const QSize screen = session.grabScreen().size();
    session.start(bareWindow, {"Typing target", "--fill", "gray", "0", "300", QString::number(screen.width()),
                               QString::number(screen.height() - 300)});
    const auto target = session.waitForWindow("^Typing target$", 10000);
    ASSERT_TRUE(target.has_value());
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *target}), 0);
    QThread::msleep(500);
    const QRect area(screen.width() / 2 - 100, 40, 200, 40);
    const QImage before = session.grabScreen().copy(area);

    // xclip copies without a window of its own: nothing else takes the keyboard.
    const QString text = session.home() + "/copied.txt";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Read the Bible today");
    file.close();
    QProcess* copy = session.start("xclip", {"-selection", "clipboard", "-i", text});
    ASSERT_TRUE(session.waitForExit(copy, 5000));
    ASSERT_TRUE(waitForArea(session, area, before, true, 5000)) << session.output(zavo).toStdString();
    QString active;
    ASSERT_EQ(session.xdotool({"getactivewindow"}, &active), 0);
    EXPECT_EQ(active.trimmed(), *target);
    ASSERT_EQ(session.xdotool({"type", "--delay", "50", "keep typing"}), 0);
    ASSERT_EQ(session.xdotool({"getactivewindow"}, &active), 0);
    EXPECT_EQ(active.trimmed(), *target);

    EXPECT_TRUE(waitForArea(session, area, before, false, 10000));
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

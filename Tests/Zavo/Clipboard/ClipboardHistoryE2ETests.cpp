#include "E2EHarness.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// The records of the clipboard store as its index lists them; empty before it exists.
QJsonArray records(const E2EHarness& session) {
    QFile index(session.dataHome() + "/zavo.orvik.app/Clipboard/index.json");
    if (!index.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(index.readAll()).object().value("entries").toArray();
}

// Polls the index until it lists `count` records; false when the time ran out.
bool waitForRecords(const E2EHarness& session, int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (records(session).size() != count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The first record whose `key` holds `value`.
QJsonObject recordWith(const E2EHarness& session, const QString& key, const QString& value) {
    for (const QJsonValue& record : records(session))
        if (record.toObject().value(key).toString() == value)
            return record.toObject();
    return {};
}

// xclip hands the selection to a child of its own that keeps it until another owner takes it.
void xclip(E2EHarness& session, const QStringList& arguments) {
    QProcess* owner = session.start("xclip", arguments);
    ASSERT_TRUE(session.waitForExit(owner, 5000));
}

TEST(ClipboardHistory, RecordsWhatOtherProgramsPutOnTheClipboardAndItsOwnCopiesOnce) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    // The store is made at the end of launching.
    ASSERT_TRUE(waitForRecords(session, 0, 5000));

    const QString text = session.home() + "/text.txt";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("copied elsewhere");
    file.close();
    xclip(session, {"-selection", "clipboard", "-i", text});
    ASSERT_TRUE(waitForRecords(session, 1, 2000)) << session.output(zavo).toStdString();
    EXPECT_FALSE(recordWith(session, "text", "copied elsewhere").isEmpty());

    const QString png = session.home() + "/image.png";
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(png, "PNG"));
    xclip(session, {"-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(waitForRecords(session, 2, 2000)) << session.output(zavo).toStdString();
    EXPECT_FALSE(recordWith(session, "kind", "image").isEmpty());

    // Neither a text selection (PRIMARY) nor a copy marked secret is kept.
    xclip(session, {"-selection", "primary", "-i", text});
    QProcess* secret = session.offerClipboard("a password", {{"x-kde-passwordManagerHint", "secret"}});
    ASSERT_NE(secret, nullptr);
    QThread::msleep(1500);
    EXPECT_EQ(records(session).size(), 2);

    // A region copy of the program is kept once, as the program's own.
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow("^Zavo region capture$", 10000).has_value())
        << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"mousemove", "60", "60", "mousedown", "1", "mousemove", "120", "110",
                               "mousemove", "200", "160", "mouseup", "1"}),
              0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
    ASSERT_TRUE(waitForRecords(session, 3, 10000)) << session.output(zavo).toStdString();
    const QJsonObject own = recordWith(session, "title", "Screenshot");
    EXPECT_EQ(own.value("sourceName").toString(), "Zavo");
    QThread::msleep(1500);
    EXPECT_EQ(records(session).size(), 3) << "the poller saw the program's own copy as seen";
    session.stop(secret);
    session.stop(zavo);
}

// The window lists what another program copied; "Copy again" (the list's copy key) on the older record puts
// its text back on the clipboard without recording it a second time.
TEST(ClipboardHistory, WindowListsCopiesAndCopiesAnOlderRecordAgain) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(zavo).toStdString();
    ASSERT_TRUE(waitForRecords(session, 0, 5000));

    QProcess* first = session.offerClipboard("the older words");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitForRecords(session, 1, 3000)) << session.output(zavo).toStdString();
    QProcess* second = session.offerClipboard("the newer words");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitForRecords(session, 2, 3000)) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *home}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+shift+h"}), 0);
    const auto window = session.waitForWindow("Clipboard history$", 10000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
    QThread::msleep(500);
    if (qEnvironmentVariableIsSet("ZAVO_E2E_SCREENSHOT"))
        session.grabScreen().save(qEnvironmentVariable("ZAVO_E2E_SCREENSHOT"));

    // The newest record is focused; the list takes the keys once it has the focus.
    ASSERT_EQ(session.xdotool({"key", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}), 0);
    bool copied = false;
    for (int attempt = 0; attempt < 12 && !copied; ++attempt) {
        session.xdotool({"key", "Down", "ctrl+c"});
        QThread::msleep(300);
        copied = session.clipboardText() == std::optional<QString>(QStringLiteral("the older words"));
        if (!copied)
            session.xdotool({"key", "Tab"});
    }
    ASSERT_TRUE(copied) << session.output(zavo).toStdString();
    QThread::msleep(1500);
    EXPECT_EQ(records(session).size(), 2) << "its own copy is not recorded again";
    EXPECT_EQ(recordWith(session, "text", "the older words").value("copyCount").toInt(), 1);
    session.stop(first);
    session.stop(second);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

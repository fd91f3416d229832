#include "E2EDocumentSupport.h"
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
    // The history is the workspace window's "Clipboard" page.
    const auto window = session.waitForWindow("^Zavo$", 10000);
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

// "Copy again", clicked with the pointer, puts the focused record back on the clipboard whether the
// clipboard had no owner or held another program's text, counts each copy and records none of them anew;
// another client reads the result.
TEST(ClipboardHistory, CopyAgainButtonPutsTheFocusedRecordOnTheClipboard) {
    E2EHarness::Options options;
    options.windowManager = true;
    options.width = 1400;
    options.height = 1100;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(zavo).toStdString();
    ASSERT_TRUE(waitForRecords(session, 0, 5000));

    QProcess* first = session.offerClipboard("the saved words");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitForRecords(session, 1, 3000)) << session.output(zavo).toStdString();
    // The program that copied quits: the clipboard has no owner any more.
    session.stop(first);
    QThread::msleep(500);
    ASSERT_FALSE(session.clipboardText(1000).has_value());

    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *home}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+shift+h"}), 0);
    // The history is the workspace window's "Clipboard" page.
    const auto window = session.waitForWindow("^Zavo$", 10000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    // Tall enough for the whole page, so the button shows without scrolling.
    ASSERT_EQ(session.xdotool({"windowsize", "--sync", *window, "1000", "1000"}), 0);
    ASSERT_EQ(session.xdotool({"windowmove", "--sync", *window, "40", "40"}), 0);
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
    const auto frame = windowFrame(session, *window);
    ASSERT_TRUE(frame.has_value());

    // The one button filled with the accent colour in this window.
    const QColor accent(23, 104, 243);
    std::optional<QPoint> button;
    waitForScreen(session, [&](const QImage& screen) {
        button = colourCentre(screen, *frame, accent, 400);
        return button.has_value();
    });
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        session.grabScreen().save(folder + QStringLiteral("/clipboard-copy-again.png"));
    ASSERT_TRUE(button.has_value()) << "no \"Copy again\" button on the screen";

    const auto copiedTimes = [&](int count) {
        for (int waited = 0; waited <= 5000; waited += 100) {
            if (session.clipboardText(1000) == std::optional<QString>(QStringLiteral("the saved words")) &&
                recordWith(session, "text", "the saved words").value("copyCount").toInt() == count)
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    ASSERT_EQ(clickOnScreen(session, *button), 0);
    EXPECT_TRUE(copiedTimes(1)) << "with no owner: " << session.output(zavo).toStdString();

    // Another program's text, kept out of the history by its hint, is replaced on the next click.
    QProcess* secret = session.offerClipboard("a private note", {{"x-kde-passwordManagerHint", "secret"}});
    ASSERT_NE(secret, nullptr);
    QThread::msleep(1000);
    ASSERT_EQ(clickOnScreen(session, *button), 0);
    EXPECT_TRUE(copiedTimes(2)) << "over another owner: " << session.output(zavo).toStdString();
    QThread::msleep(1500);
    EXPECT_EQ(records(session).size(), 1) << "its own copies are not recorded again";
    session.stop(secret);
    session.stop(zavo);
}

// In an image document, "Import from clipboard" opens the picker above it; a text and an image record,
// checked together, arrive in the document as one change (one undo takes both away). Escape in the picker
// gives the focus back to the document.
TEST(ClipboardHistory, ThePickerImportsCheckedRecordsIntoTheDocumentAsOneChange) {
    E2EHarness::Options options;
    options.windowManager = true;
    options.width = 1600;
    options.height = 1000;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = writePlainPicture(session, "picture.png", QColor(240, 240, 240), {600, 400});
    QProcessEnvironment environment = documentLogging();
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    QProcess* zavo = session.start(program, {picture}, environment);
    const auto document = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    ASSERT_TRUE(document.has_value()) << session.output(zavo).toStdString();
    ASSERT_TRUE(waitForRecords(session, 0, 10000));

    QProcess* words = session.offerClipboard("imported words");
    ASSERT_NE(words, nullptr);
    ASSERT_TRUE(waitForRecords(session, 1, 3000)) << session.output(zavo).toStdString();
    const QString png = session.home() + "/sticker.png";
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 160));
    ASSERT_TRUE(image.save(png, "PNG"));
    xclip(session, {"-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(waitForRecords(session, 2, 3000)) << session.output(zavo).toStdString();

    const auto openPicker = [&]() -> std::optional<QString> {
        session.xdotool({"windowactivate", "--sync", *document});
        const auto frame = windowFrame(session, *document);
        if (!frame)
            return std::nullopt;
        QThread::msleep(300);
        // "Import from clipboard" follows "OCR" in the action row at the bottom left of the window.
        clickOnScreen(session, QPoint(frame->left() + 190, frame->bottom() + 1 - 116));
        return session.waitForWindow("^Import from clipboard$", 10000);
    };
    auto picker = openPicker();
    ASSERT_TRUE(picker.has_value()) << session.output(zavo).toStdString();
    auto frame = windowFrame(session, *picker);
    ASSERT_TRUE(frame.has_value());
    QThread::msleep(500);
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        session.grabScreen().save(folder + QStringLiteral("/clipboard-picker.png"));

    // "Select all" above the list, then "Import selected and return" at the footer's right end (the frame
    // xdotool reports starts below the window's top by the height of the title bar).
    clickOnScreen(session, frame->topLeft() + QPoint(34, 265));
    QThread::msleep(300);
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        session.grabScreen().save(folder + QStringLiteral("/clipboard-checked.png"));
    clickOnScreen(session, frame->topLeft() + QPoint(frame->width() - 200, frame->height() - 54));
    qsizetype at = waitForLogLine(session, zavo, "document picture objects 2", 0, 10000);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    ASSERT_TRUE(session.waitForNoWindow("^Import from clipboard$", 5000));
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        session.grabScreen().save(folder + QStringLiteral("/clipboard-imported.png"));
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *document}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+z"}), 0);
    at = waitForLogLine(session, zavo, "document picture objects 0", at, 5000);
    EXPECT_GE(at, 0) << "one undo takes the text and the sticker away\n"
                     << session.output(zavo).toStdString();

    // Escape closes the picker and the document has the focus again.
    picker = openPicker();
    ASSERT_TRUE(picker.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *picker}), 0);
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow("^Import from clipboard$", 5000));
    QString active;
    for (int waited = 0; waited < 3000 && active.trimmed() != *document; waited += 100) {
        QThread::msleep(100);
        session.xdotool({"getactivewindow"}, &active);
    }
    EXPECT_EQ(active.trimmed(), *document);
    session.stop(words);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

#include "E2EHarness.h"

#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// Waits until the program's log holds `line` after `from` characters; returns where it ended.
qsizetype waitForLog(const E2EHarness& session, QProcess* zavo, const QString& line, qsizetype from) {
    for (int i = 0; i < 100; ++i) {
        const qsizetype at = session.output(zavo).indexOf(line, from);
        if (at >= 0)
            return at + line.size();
        zavo->waitForReadyRead(50);
    }
    return -1;
}

TEST(CanvasText, TextTypedIntoAnOpenedImageIsCommittedAsTyped) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    const QString picture = session.home() + "/note.png";
    ASSERT_TRUE(image.save(picture, "PNG"));
    QProcessEnvironment logging;
    logging.insert("QT_LOGGING_RULES", "zavo.document.info=true");
    QProcess* zavo = session.start(program, {picture}, logging);
    const auto window = session.waitForWindow("^note\\*? — Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    QThread::msleep(300);

    // The text tool's key, a click on the image, typing with a line break, then Ctrl+Return commits.
    session.xdotool({"key", "t"});
    ASSERT_EQ(session.xdotool({"mousemove", "--window", *window, "500", "300", "click", "1"}), 0);
    QThread::msleep(200);
    session.xdotool({"type", "--delay", "20", "Hello"});
    session.xdotool({"key", "Return"});
    session.xdotool({"type", "--delay", "20", "world 42"});
    session.xdotool({"key", "BackSpace", "ctrl+Return"});
    const qsizetype at = waitForLog(session, zavo, "document note objects 1", 0);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();

    // Copying the object shows the committed text in the private pasteboard format.
    // A slow (sanitized) program may still be settling after the commit: the copy is asked again
    // until the clipboard offers it.
    std::optional<QByteArray> copied;
    for (int attempt = 0; attempt < 20 && !copied; ++attempt) {
        session.xdotool({"key", "ctrl+a", "ctrl+c"});
        copied = session.clipboardData("zavo.orvik.app.objects", 1000);
        if (!copied)
            QThread::msleep(500);
    }
    ASSERT_TRUE(copied.has_value()) << session.output(zavo).toStdString();
    EXPECT_TRUE(QString::fromUtf8(*copied).contains(QStringLiteral("Hello\\nworld 4")))
        << copied->toStdString();
    EXPECT_FALSE(QString::fromUtf8(*copied).contains(QStringLiteral("world 42")));
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

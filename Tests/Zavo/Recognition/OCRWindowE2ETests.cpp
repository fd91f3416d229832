#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

void clickAt(const E2EHarness& session, QPoint point) {
    session.xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

bool windowGone(const E2EHarness& session, const QString& pattern, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        QString found;
        if (session.xdotool({"search", "--onlyvisible", "--name", pattern}, &found) != 0 ||
            found.trimmed().isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The whole road on a real X server with the installed recogniser: the document's "OCR" opens the
// window, the printed text is read, "Copy all" puts it on CLIPBOARD and "Insert all text" hands it to
// the canvas, which places it where the user clicks next, and closes the window.
TEST(OCRWindow, RecognisesCopiesAndInsertsPrintedText) {
    E2EHarness::Options options;
    options.windowManager = true;
    options.width = 1600;
    options.height = 1000;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = session.home() + QStringLiteral("/receipt.png");
    // Two lines of printed English, black on white.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVO_FIXTURES_DIR "/recognition/receipt.png"), picture));
    QProcessEnvironment environment = documentLogging();
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    QProcess* zavo = session.start(program, {picture}, environment);
    const auto document = session.waitForWindow(QStringLiteral("^receipt\\*? — Zavo$"), 60000);
    ASSERT_TRUE(document.has_value()) << session.output(zavo).toStdString();
    const auto frame = windowFrame(session, *document);
    ASSERT_TRUE(frame.has_value());
    QThread::msleep(300);

    // "OCR" leads the action row at the bottom left of the document window.
    clickAt(session, QPoint(frame->left() + 66, frame->bottom() + 1 - 116));
    const auto recognition = session.waitForWindow(QStringLiteral("^Recognize text$"), 15000);
    ASSERT_TRUE(recognition.has_value()) << session.output(zavo).toStdString();
    ASSERT_GE(waitForLogLine(session, zavo, QStringLiteral("recognition complete"), 0, 20000), 0)
        << session.output(zavo).toStdString();
    const auto window = windowFrame(session, *recognition);
    ASSERT_TRUE(window.has_value());
    QThread::msleep(300);
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        session.grabScreen().save(folder + QStringLiteral("/ocr-window.png"));

    // The actions sit centred at the bottom: "Done", "Insert all text", "Copy all".
    clickAt(session, window->topLeft() + QPoint(495, 574));
    std::optional<QString> copied;
    for (int attempt = 0;
         attempt < 20 && copied != QStringLiteral("Invoice total 1250\nThank you for shopping"); ++attempt) {
        copied = session.clipboardText(1000);
        QThread::msleep(100);
    }
    EXPECT_EQ(copied, QStringLiteral("Invoice total 1250\nThank you for shopping"));

    clickAt(session, window->topLeft() + QPoint(380, 574));
    EXPECT_TRUE(windowGone(session, QStringLiteral("^Recognize text$"), 5000));
    // The canvas holds the text for the next press of the text tool, which places it as an annotation
    // that Ctrl+Return commits.
    QThread::msleep(300);
    clickAt(session, frame->topLeft() + QPoint(400, 250));
    QThread::msleep(200);
    session.xdotool({"key", "ctrl+Return"});
    EXPECT_GE(waitForLogLine(session, zavo, QStringLiteral("document receipt objects 1"), 0, 5000), 0)
        << session.output(zavo).toStdString();
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

/*
 * Drives the real program through its windows, as a user would: it draws two objects over a
 * picture, saves them as a project, ends the process and opens the package in a second one. Input
 * goes out through xdotool, while the answers come from window titles, files and the log of the
 * running process. Each wait for a log line returns the place where that line ended, and the next
 * wait starts there, so the steps must stay in this order.
 */
#include "E2EHarness.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// Waits until the program's log holds `line` after `from` characters; returns where it ends.
qsizetype waitForLog(const E2EHarness& session, QProcess* zavo, const QString& line, qsizetype from) {
    // Up to 200 rounds of at most 50 ms, about ten seconds for a quiet program; fresh output ends
    // a round early.
    for (int i = 0; i < 200; ++i) {
        // The whole output is searched again each round, so a line that arrives in pieces is still
        // found once complete.
        const qsizetype at = session.output(zavo).indexOf(line, from);
        if (at >= 0)
            return at + line.size();
        zavo->waitForReadyRead(50);
    }
    // Callers test for a value of at least 0, as 0 is a valid place to search from but -1 is not.
    return -1;
}

QProcessEnvironment documentLogging() {
    QProcessEnvironment logging;
    // The waits read info messages of this category, so without the rule they depend on the
    // default logging.
    logging.insert("QT_LOGGING_RULES", "zavo.document.info=true");
    return logging;
}

void drag(const E2EHarness& session, const QString& window, int x, int y) {
    const auto at = [](int value) {
        return QString::number(value);
    };
    // Positions are relative to the window. The move halfway, before the release at 120 by 70 from
    // the start, makes this a drag and not a jump.
    ASSERT_EQ(session.xdotool({"mousemove", "--window", window, at(x), at(y), "mousedown", "1", "mousemove",
                               "--window", window, at(x + 50), at(y + 30), "mousemove", "--window", window,
                               at(x + 120), at(y + 70), "mouseup", "1"}),
              0);
}

TEST(ProjectSaving, SavedProjectReopensInANewRunWithItsHistory) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(30, 160, 90));
    const QString picture = session.home() + "/picture.png";
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString project = session.home() + "/Saved.zavo";

    {
        QProcess* zavo = session.start(program, {picture}, documentLogging());
        const auto window = session.waitForWindow("^picture\\*? — Zavo$", 60000);
        ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
        ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
        QThread::msleep(300);
        drag(session, *window, 460, 260);
        qsizetype at = waitForLog(session, zavo, "document picture objects 1", 0);
        ASSERT_GE(at, 0) << session.output(zavo).toStdString();
        drag(session, *window, 480, 380);
        at = waitForLog(session, zavo, "document picture objects 2", at);
        ASSERT_GE(at, 0) << session.output(zavo).toStdString();

        // Ctrl+S on a document without a project asks where to put it.
        session.xdotool({"key", "ctrl+s"});
        const auto panel = session.waitForWindow("^Save editable project$", 10000);
        ASSERT_TRUE(panel.has_value()) << session.output(zavo).toStdString();
        session.xdotool({"windowfocus", "--sync", *panel});
        QThread::msleep(200);
        // Selects the proposed name, so that the typed path replaces it.
        session.xdotool({"key", "ctrl+a"});
        session.xdotool({"type", "--delay", "5", project});
        session.xdotool({"key", "Return"});
        // The document takes the package's name once the store has written it.
        EXPECT_TRUE(session.waitForWindow("^Saved\\*? — Zavo$", 20000).has_value())
            << session.output(zavo).toStdString();
        EXPECT_TRUE(QFileInfo(project + "/manifest.json").isFile());
        EXPECT_TRUE(QFileInfo(project + "/history.json").isFile());
        // With the first process gone, the second run can only get the objects and their history
        // from the package.
        session.stop(zavo);
    }

    // A new run opens the package: both arrows are there and can be undone one by one.
    QProcess* zavo = session.start(program, {project}, documentLogging());
    const auto window = session.waitForWindow("^Saved\\*? — Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    QThread::msleep(300);
    session.xdotool({"key", "ctrl+z"});
    // The new process has its own output, so the search starts at 0 again.
    qsizetype at = waitForLog(session, zavo, "document Saved objects 1", 0);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    session.xdotool({"key", "ctrl+z"});
    at = waitForLog(session, zavo, "document Saved objects 0", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    session.xdotool({"key", "ctrl+shift+z"});
    // The first undo already logged one object; searching after the line with 0 objects makes sure
    // this one comes from the redo.
    EXPECT_GE(waitForLog(session, zavo, "document Saved objects 1", at), 0)
        << session.output(zavo).toStdString();
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

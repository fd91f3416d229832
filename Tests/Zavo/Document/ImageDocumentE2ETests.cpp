#include "E2EHarness.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QColor paper(30, 160, 90);

QString writePicture(const E2EHarness& session, const QString& name) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(paper);
    const QString path = session.home() + "/" + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Waits until the program's log holds `line` after `from` characters; returns where it was found.
qsizetype waitForLog(const E2EHarness& session, QProcess* zavo, const QString& line, qsizetype from) {
    for (int i = 0; i < 100; ++i) {
        const qsizetype at = session.output(zavo).indexOf(line, from);
        if (at >= 0)
            return at + line.size();
        zavo->waitForReadyRead(50);
    }
    return -1;
}

bool nearPaper(QRgb pixel) {
    return std::abs(qRed(pixel) - paper.red()) < 8 && std::abs(qGreen(pixel) - paper.green()) < 8 &&
           std::abs(qBlue(pixel) - paper.blue()) < 8;
}

TEST(ImageDocumentWindow, OpensAnImageDrawsUndoesRedoesAndTakesASecondFile) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = writePicture(session, "picture.png");
    QProcessEnvironment logging;
    logging.insert("QT_LOGGING_RULES", "zavo.document.info=true");
    QProcess* zavo = session.start(program, {picture}, logging);
    const auto window = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    QThread::msleep(300);

    // The image is shown at 100%, so its colour fills the middle of the scroll area: once the window has
    // painted it, which on a busy machine comes a while after the window is mapped.
    const auto paperPixels = [](const QImage& screen) {
        qsizetype count = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                count += nearPaper(screen.pixel(x, y));
        return count;
    };
    const qsizetype shown = 400 * 300 * 9 / 10;
    QImage before = session.grabScreen();
    QElapsedTimer showing;
    showing.start();
    while (paperPixels(before) < shown && showing.elapsed() < 10000) {
        QThread::msleep(200);
        before = session.grabScreen();
    }
    ASSERT_FALSE(before.isNull());
    ASSERT_GE(paperPixels(before), shown);
    QString geometry;
    session.xdotool({"getwindowgeometry", "--shell", *window}, &geometry);

    // Draw an arrow (the starting tool) across the image.
    ASSERT_EQ(session.xdotool({"mousemove", "--window", *window, "480", "280", "mousedown", "1", "mousemove",
                               "--window", *window, "540", "320", "mousemove", "--window", *window, "620",
                               "360", "mouseup", "1"}),
              0);
    qsizetype at = waitForLog(session, zavo, "document picture objects 1", 0);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    // Shown once the window has painted, as the redone arrow below.
    QImage drawn = session.grabScreen();
    QElapsedTimer drawing;
    drawing.start();
    while (drawn == before && drawing.elapsed() < 10000) {
        QThread::msleep(300);
        drawn = session.grabScreen();
    }
    EXPECT_NE(drawn, before);

    session.xdotool({"key", "ctrl+z"});
    at = waitForLog(session, zavo, "document picture objects 0", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    session.xdotool({"key", "ctrl+shift+z"});
    at = waitForLog(session, zavo, "document picture objects 1", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();

    // The drawn arrow covers paper pixels that were there before, once the window has painted: a busy
    // machine may take longer than a moment for it, a missing repaint never shows it.
    bool covered = false;
    QElapsedTimer painting;
    painting.start();
    while (!covered && painting.elapsed() < 10000) {
        QThread::msleep(300);
        const QImage redone = session.grabScreen();
        for (int x = 0; x < redone.width() && !covered; ++x)
            for (int y = 0; y < redone.height() && !covered; ++y)
                covered = nearPaper(before.pixel(x, y)) && !nearPaper(redone.pixel(x, y));
    }
    EXPECT_TRUE(covered);

    // A second start hands its file over: a second document window opens.
    const QString second = writePicture(session, "second.png");
    QProcess* handing = session.start(program, {second});
    ASSERT_TRUE(session.waitForExit(handing, 10000));
    EXPECT_TRUE(session.waitForWindow("^second\\*? — Zavo$", 10000).has_value())
        << session.output(zavo).toStdString();

    // Closing the changed document asks first; Escape keeps it open.
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    session.xdotool({"key", "ctrl+w"});
    const auto review = session.waitForWindow("^Save editable project before closing\\?$", 10000);
    ASSERT_TRUE(review.has_value()) << session.output(zavo).toStdString();
    session.xdotool({"windowfocus", "--sync", *review});
    session.xdotool({"key", "Escape"});
    EXPECT_TRUE(session.waitForNoWindow("^Save editable project before closing\\?$", 5000));
    EXPECT_EQ(session.findWindows("^picture\\*? — Zavo$").size(), 1);

    // Asked again, "Discard changes" (after "Save project") closes it; the other document stays.
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    session.xdotool({"key", "ctrl+w"});
    const auto again = session.waitForWindow("^Save editable project before closing\\?$", 10000);
    ASSERT_TRUE(again.has_value());
    session.xdotool({"windowfocus", "--sync", *again});
    session.xdotool({"key", "Tab", "space"});
    EXPECT_TRUE(session.waitForNoWindow("^picture\\*? — Zavo$", 5000));
    EXPECT_EQ(session.findWindows("^second\\*? — Zavo$").size(), 1);
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

TEST(ImageDocumentWindow, BadFilesOpenNoWindowAndTheProgramKeepsRunning) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString path = session.home() + "/empty.png";
    QFile(path).open(QIODevice::WriteOnly);
    QProcess* zavo = session.start(program, {path});
    // The alert is titled like the program, beside the home window.
    QStringList windows;
    for (int i = 0; i < 600 && windows.size() < 2; ++i) {
        QThread::msleep(100);
        windows = session.findWindows("^Zavo$");
    }
    ASSERT_EQ(windows.size(), 2) << session.output(zavo).toStdString();
    EXPECT_TRUE(session.findWindows("— Zavo$").isEmpty());
    for (const QString& window : windows) {
        session.xdotool({"windowfocus", "--sync", window});
        session.xdotool({"key", "Return"});
    }
    for (int i = 0; i < 50 && session.findWindows("^Zavo$").size() > 1; ++i)
        QThread::msleep(100);
    EXPECT_EQ(session.findWindows("^Zavo$").size(), 1);
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

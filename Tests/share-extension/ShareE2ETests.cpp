/*
 * Runs the share program and the main program as real processes in an E2EHarness session and
 * judges them from outside: by window titles, exit codes, printed output and the folders left in
 * the cache. The first test needs the main program's window on screen before the share starts, so
 * that the images reach a copy that already runs. The second starts the share program alone with a
 * file it must refuse. The tests have no state in common beyond the two program paths, as each
 * makes its own session.
 */
#include "E2EHarness.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString share = QStringLiteral(ZAVO_E2E_SHARE_PROGRAM);

// A failed save is recorded but does not stop the test: the path is returned either way. The file
// lies in the session's own home.
QString writeImage(const E2EHarness& session, const QString& name, const char* format) {
    const QString path = session.home() + QLatin1Char('/') + name;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

TEST(ShareProgram, OpensTwoSharedImagesInTheRunningCopyFromOneStageFolder) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    const QString a = writeImage(session, QStringLiteral("a.png"), "PNG");
    const QString b = writeImage(session, QStringLiteral("b.jpg"), "JPEG");
    // One item goes in as a plain path and the other as a file URL, since both forms must be
    // accepted.
    QProcess* sharing = session.start(share, {a, QStringLiteral("file://") + b});
    ASSERT_TRUE(session.waitForExit(sharing, 20000)) << session.output(sharing).toStdString();
    EXPECT_EQ(sharing->exitCode(), 0) << session.output(sharing).toStdString();

    const QString root = session.cacheHome() + QStringLiteral("/zavo.orvik.app.share/SharedImages");
    const QStringList stages = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Fatal on purpose, because stages[0] is read next. One folder for two images shows that a
    // share is staged as a whole.
    ASSERT_EQ(stages.size(), 1);
    const QString stage = root + QLatin1Char('/') + stages[0];
    // The number is the item's position counted from 1. Hidden files are listed as well, so a
    // leftover partial copy with a dotted name would fail the comparison.
    EXPECT_EQ(QDir(stage).entryList(QDir::Files | QDir::Hidden), (QStringList{"1-a.png", "2-b.jpg"}));

    // The running copy opened both, each in a window on screen.
    EXPECT_TRUE(session.waitForWindow("^1-a\\*? — Zavo$", 20000).has_value())
        << session.output(zavo).toStdString();
    EXPECT_TRUE(session.waitForWindow("^2-b\\*? — Zavo$", 20000).has_value())
        << session.output(zavo).toStdString();
    QString log;
    // The output arrives piece by piece, so it is read again for up to 200 rounds of at most 50
    // ms, about ten seconds.
    for (int i = 0; i < 200 && !log.contains("opened " + stage + "/2-b.jpg"); ++i) {
        zavo->waitForReadyRead(50);
        log = session.output(zavo);
    }
    EXPECT_TRUE(log.contains("opened " + stage + "/1-a.png")) << log.toStdString();
    EXPECT_TRUE(log.contains("opened " + stage + "/2-b.jpg")) << log.toStdString();
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

TEST(ShareProgram, ARefusedShareShowsItsReasonUntilClosedAndLeavesNothing) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    // The name promises a PNG but the content is text, so the refusal has to come from reading the
    // file.
    const QString text = session.home() + QStringLiteral("/notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    QProcess* sharing = session.start(share, {text});
    const auto window = session.waitForWindow("^Zavo$", 20000);
    ASSERT_TRUE(window.has_value()) << session.output(sharing).toStdString();
    EXPECT_EQ(sharing->state(), QProcess::Running);
    // The Close button has the focus; no window manager runs, so the window is focused directly. A key
    // sent while the window is still settling can be lost on a loaded machine: it is sent again.
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        // Once the window has gone (the program ending slowly) there is nothing to focus.
        if (session.xdotool({"windowfocus", "--sync", *window}) == 0)
            session.xdotool({"key", "Return"});
        ended = session.waitForExit(sharing, 15000);
    }
    ASSERT_TRUE(ended) << session.output(sharing).toStdString();
    EXPECT_EQ(sharing->exitCode(), 1);
    // The list is also empty when the folder was never made, so this holds whether or not the
    // share got that far.
    EXPECT_EQ(QDir(session.cacheHome() + QStringLiteral("/zavo.orvik.app.share/SharedImages"))
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
}

} // namespace
} // namespace zavo::test

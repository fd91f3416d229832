#include "E2EHarness.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// How long a sanitized copy of the program may take to start, answer or quit on a busy two-core machine.
constexpr int slowProgramMs = 60000;

// Whether no visible window matches `pattern` in time.
bool windowGone(const E2EHarness& session, const QString& pattern) {
    QDeadlineTimer deadline(slowProgramMs);
    while (!session.findWindows(pattern).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Waits until the running copy's log names every one of `texts`. The bound is wall-clock time: a wait
// for output returns early whenever the program writes.
bool logShows(E2EHarness& session, QProcess* process, const QStringList& texts) {
    QDeadlineTimer deadline(slowProgramMs);
    for (;;) {
        const bool ended = process->state() == QProcess::NotRunning;
        const QString log = session.output(process);
        if (std::all_of(texts.begin(), texts.end(), [&](const QString& text) { return log.contains(text); }))
            return true;
        if (ended || deadline.hasExpired())
            return false;
        process->waitForReadyRead(50);
    }
}

// Handed-over files are decoded and opened, so the file is a real picture.
QString writeImage(const E2EHarness& session, const QString& name) {
    const QString path = session.home() + "/" + name;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST(ZavoProgram, SecondCopyHandsItsFileToTheFirstAndQuittingAsksAboutIt) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* first = session.start(program);
    const auto window = session.waitForWindow("^Zavo$", slowProgramMs);
    ASSERT_TRUE(window.has_value()) << session.output(first).toStdString();

    const QString image = writeImage(session, "handed over.png");
    QProcess* second = session.start(program, {image});
    ASSERT_TRUE(session.waitForExit(second, slowProgramMs));
    EXPECT_EQ(second->exitCode(), 0) << session.output(second).toStdString();
    // The second copy showed no window of its own (the first may be busy opening the file just now).
    EXPECT_LE(session.findWindows("^Zavo$").size(), 1);

    EXPECT_TRUE(logShows(session, first, {"opening " + image})) << session.output(first).toStdString();
    EXPECT_TRUE(session.waitForWindow("^handed over\\*? — Zavo$", slowProgramMs).has_value());

    // No window manager runs: focus the window directly and type as the user would.
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    session.xdotool({"key", "ctrl+q"});
    // The opened image is not saved as a project: quitting asks first, and cancelling keeps everything.
    const auto review = session.waitForWindow("^There are unsaved projects$", slowProgramMs);
    ASSERT_TRUE(review.has_value()) << session.output(first).toStdString();
    session.xdotool({"windowfocus", "--sync", *review});
    session.xdotool({"key", "Escape"});
    EXPECT_TRUE(windowGone(session, "^There are unsaved projects$"));
    EXPECT_TRUE(session.waitForWindow("^handed over\\*? — Zavo$", 2000).has_value());
    EXPECT_EQ(first->state(), QProcess::Running);
    session.stop(first);
}

TEST(ZavoProgram, TwoFilesHandedOverOpenAndATerminationSignalAsksBeforeLosingThem) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* first = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", slowProgramMs).has_value())
        << session.output(first).toStdString();

    const QString one = writeImage(session, "one.png");
    const QString two = writeImage(session, "two.png");
    QProcess* second = session.start(program, {one, two});
    ASSERT_TRUE(session.waitForExit(second, slowProgramMs));
    EXPECT_EQ(second->exitCode(), 0) << session.output(second).toStdString();
    // Both documents are open before the signal: a request still loading would make the review refuse.
    EXPECT_TRUE(logShows(session, first, {"opened " + one, "opened " + two}))
        << session.output(first).toStdString();

    // The signal goes through the quit review: the two images are not saved as projects, so it asks, and
    // cancelling keeps the program and both documents.
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    const auto review = session.waitForWindow("^There are unsaved projects$", slowProgramMs);
    ASSERT_TRUE(review.has_value()) << session.output(first).toStdString();
    session.xdotool({"windowfocus", "--sync", *review});
    session.xdotool({"key", "Escape"});
    EXPECT_TRUE(windowGone(session, "^There are unsaved projects$"));
    // The first document is in front; the second may have opened behind it, listed in the Window menu.
    EXPECT_TRUE(session.waitForWindow("^one\\*? — Zavo$", 2000).has_value());
    EXPECT_EQ(first->state(), QProcess::Running);
    session.stop(first);
}

TEST(ZavoProgram, TerminationRequestQuitsAndTheNextStartListensAgain) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcessEnvironment quitLogging;
    quitLogging.insert("QT_LOGGING_RULES", "zavo.quit.info=true");
    QProcess* first = session.start(program, {}, quitLogging);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", slowProgramMs).has_value())
        << session.output(first).toStdString();
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(session.waitForExit(first, slowProgramMs)) << session.output(first).toStdString();
    EXPECT_EQ(first->exitCode(), 0) << session.output(first).toStdString();

    // The socket left behind does not make the next copy think one is running.
    QProcess* next = session.start(program);
    EXPECT_TRUE(session.waitForWindow("^Zavo$", slowProgramMs).has_value())
        << session.output(next).toStdString();
    session.stop(next);
}

TEST(ZavoProgram, RelativeDataFolderFailsVisiblyWithoutWritingAnything) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcessEnvironment relative;
    relative.insert("XDG_DATA_HOME", "relative/share");
    QProcess* zavo = session.start(program, {}, relative);
    const auto dialog = session.waitForWindow("^Zavo$", slowProgramMs);
    ASSERT_TRUE(dialog.has_value()) << session.output(zavo).toStdString();
    session.xdotool({"windowfocus", "--sync", *dialog});
    session.xdotool({"key", "Return"});
    ASSERT_TRUE(session.waitForExit(zavo, slowProgramMs));
    EXPECT_NE(zavo->exitCode(), 0);
    EXPECT_TRUE(session.output(zavo).contains("not an absolute path"));
    EXPECT_FALSE(QDir(session.home() + "/relative").exists());
}

QProcessEnvironment openingLogging() {
    QProcessEnvironment logging;
    logging.insert("QT_LOGGING_RULES", "zavo.opening.info=true\nzavo.alert.info=true\nzavo.quit.info=true");
    return logging;
}

QString writeFile(const E2EHarness& session, const QString& name, const QByteArray& content) {
    const QString path = session.home() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The window that has the keyboard is `window`, as the window manager reports it.
bool becomesActive(const E2EHarness& session, const QString& window) {
    QDeadlineTimer deadline(slowProgramMs / 4);
    for (;;) {
        QString active;
        if (session.xdotool({"getactivewindow"}, &active) == 0 && active.trimmed() == window)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

// How many times the log holds `text`.
qsizetype occurrences(E2EHarness& session, QProcess* process, const QString& text) {
    return session.output(process).count(text);
}

// The program started with a damaged file tells so in an alert; a termination signal then ends it, as
// nothing is being composed or left unsaved.
TEST(ZavoProgram, ATerminationSignalUnderAnErrorAlertEndsTheProgram) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString damaged = writeFile(session, "damaged.png", "this is text, not a picture");
    QProcess* zavo = session.start(program, {damaged}, openingLogging());
    ASSERT_TRUE(logShows(session, zavo, {"alert Unable to complete | damaged.png"}))
        << session.output(zavo).toStdString();
    QThread::msleep(500);
    ::kill(static_cast<pid_t>(zavo->processId()), SIGTERM);
    ASSERT_TRUE(session.waitForExit(zavo, slowProgramMs)) << session.output(zavo).toStdString();
    EXPECT_EQ(zavo->exitCode(), 0) << session.output(zavo).toStdString();
}

// Started with a damaged file and a good one, the signal under the first one's alert is answered once the
// good one has opened: the review asks about it, as about any picture not saved as a project, rather than
// refusing over an opening that the alert held up.
TEST(ZavoProgram, ATerminationSignalUnderAnErrorAlertIsReviewedOnceTheNextFileOpened) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString damaged = writeFile(session, "damaged.png", "this is text, not a picture");
    const QString good = writeImage(session, "good.png");
    QProcess* zavo = session.start(program, {damaged, good}, openingLogging());
    ASSERT_TRUE(logShows(session, zavo, {"alert Unable to complete | damaged.png"}))
        << session.output(zavo).toStdString();
    QThread::msleep(500);
    ::kill(static_cast<pid_t>(zavo->processId()), SIGTERM);
    EXPECT_TRUE(logShows(session, zavo, {"opened " + good})) << session.output(zavo).toStdString();
    const auto review = session.waitForWindow("^There are unsaved projects$", slowProgramMs);
    ASSERT_TRUE(review.has_value()) << session.output(zavo).toStdString();
    EXPECT_FALSE(session.output(zavo).contains("quit cancelled")) << session.output(zavo).toStdString();
    session.stop(zavo);
}

// Files handed over by a second start while an alert is up: once it is answered, each damaged one gets an
// alert of its own naming it, and the good one, named with spaces and Thai letters, opens once and comes
// to the front.
TEST(ZavoProgram, FilesHandedOverDuringAnAlertGetTheirOwnAlertsAndTheGoodOneComesForward) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString text = writeFile(session, "text.png", "this is text, not a picture");
    QProcess* zavo = session.start(program, {text}, openingLogging());
    ASSERT_TRUE(logShows(session, zavo, {"alert Unable to complete | text.png"}))
        << session.output(zavo).toStdString();

    const QString nonsense = writeFile(session, "nonsense.zavo", "garbage that is no package");
    const QString good = writeImage(session, QString::fromUtf8("ภาพ หน้าจอ.png"));
    QProcess* second = session.start(program, {nonsense, good});
    ASSERT_TRUE(session.waitForExit(second, slowProgramMs));
    EXPECT_EQ(second->exitCode(), 0) << session.output(second).toStdString();
    QThread::msleep(500);
    EXPECT_FALSE(session.output(zavo).contains("opening " + nonsense)) << "nothing opens under the alert";

    // The alert has the keyboard: Return answers it.
    session.xdotool({"key", "Return"});
    ASSERT_TRUE(logShows(session, zavo, {"alert Unable to complete | nonsense.zavo"}))
        << session.output(zavo).toStdString();
    QThread::msleep(500);
    session.xdotool({"key", "Return"});
    const auto document = session.waitForWindow(QString::fromUtf8("^ภาพ หน้าจอ\\*? — Zavo$"), slowProgramMs);
    ASSERT_TRUE(document.has_value()) << session.output(zavo).toStdString();
    EXPECT_TRUE(becomesActive(session, *document)) << session.output(zavo).toStdString();
    QThread::msleep(500);
    EXPECT_EQ(occurrences(session, zavo, "opened " + good), 1) << session.output(zavo).toStdString();
    EXPECT_EQ(occurrences(session, zavo, "alert "), 2) << session.output(zavo).toStdString();
    session.stop(zavo);
}

// Files chosen in the open dialog over the workspace: a damaged one gets an alert naming it, a good one
// opens in front, as the user just chose it.
TEST(ZavoProgram, FilesChosenInTheOpenDialogComeForwardOrGetAnAlertNamingThem) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program, {}, openingLogging());
    const auto workspace = session.waitForWindow("^Zavo$", slowProgramMs);
    ASSERT_TRUE(workspace.has_value()) << session.output(zavo).toStdString();
    const QByteArray png = [&] {
        QFile file(writeImage(session, "whole.png"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    const auto choose = [&](const QString& path) {
        ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *workspace}), 0);
        session.xdotool({"key", "ctrl+o"});
        const auto dialog = session.waitForWindow("^Open image or project$", slowProgramMs);
        ASSERT_TRUE(dialog.has_value()) << session.output(zavo).toStdString();
        session.xdotool({"windowactivate", "--sync", *dialog});
        QThread::msleep(300);
        session.xdotool({"type", "--delay", "20", path});
        session.xdotool({"key", "Return"});
        ASSERT_TRUE(session.waitForNoWindow("^Open image or project$", slowProgramMs));
    };

    const struct {
        const char* name;
        QByteArray content;
    } damaged[] = {
        {"truncated.png", png.left(png.size() / 2)},
        {"text.png", "this is text, not a picture"},
        {"nonsense.zavo", "garbage that is no package"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(session, QString::fromLatin1(c.name), c.content);
        ASSERT_NO_FATAL_FAILURE(choose(path));
        ASSERT_TRUE(logShows(session, zavo, {"alert Unable to complete | " + QString::fromLatin1(c.name)}))
            << session.output(zavo).toStdString();
        QThread::msleep(300);
        session.xdotool({"key", "Return"});
        QThread::msleep(500);
    }

    const QString good = writeImage(session, "chosen.png");
    ASSERT_NO_FATAL_FAILURE(choose(good));
    const auto document = session.waitForWindow("^chosen\\*? — Zavo$", slowProgramMs);
    ASSERT_TRUE(document.has_value()) << session.output(zavo).toStdString();
    EXPECT_TRUE(becomesActive(session, *document)) << session.output(zavo).toStdString();
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

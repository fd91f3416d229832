#include "E2EDocumentSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QColor paper(30, 160, 90);

int waitForDraftMarks(const E2EHarness& session, int wanted, int timeoutMs) {
    int marks = draftMarks(session);
    for (int waited = 0; waited < timeoutMs && marks != wanted; waited += 100) {
        QThread::msleep(100);
        marks = draftMarks(session);
    }
    return marks;
}

struct Edited {
    QProcess* program = nullptr;
    QString window;
    QRect image;
};

// Opens a picture and draws `arrows` arrows on it, each confirmed by the program's log.
void openAndDraw(E2EHarness& session, Edited& edited, int arrows) {
    const QString picture = writePlainPicture(session, "picture.png", paper);
    QProcess* zavo = session.start(program, {picture}, documentLogging());
    const auto window = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
    const auto frame = windowFrame(session, *window);
    ASSERT_TRUE(frame.has_value());
    const QRect image = shownPicture(session, *frame, paper);
    ASSERT_EQ(image.size(), QSize(400, 300)) << session.output(zavo).toStdString();
    edited = {zavo, *window, image};
    qsizetype at = 0;
    for (int arrow = 1; arrow <= arrows; ++arrow) {
        const QPoint from = image.topLeft() + QPoint(40, 30 * arrow);
        ASSERT_EQ(dragOnScreen(session, from, from + QPoint(150, 60)), 0);
        at = waitForLogLine(session, zavo, QStringLiteral("document picture objects %1").arg(arrow), at);
        ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    }
}

// Answers the quit question with the button at `tabs` focus steps after the default one.
void answerQuitQuestion(E2EHarness& session, QProcess* zavo, int tabs) {
    const auto question = session.waitForWindow("^There are unsaved projects$", 10000);
    ASSERT_TRUE(question.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *question}), 0);
    QStringList keys{"key", "--delay", "80"};
    for (int i = 0; i < tabs; ++i)
        keys << "Tab";
    keys << "space";
    ASSERT_EQ(session.xdotool(keys), 0);
}

E2EHarness::Options withWindowManager() {
    E2EHarness::Options options;
    options.windowManager = true;
    return options;
}

// "Quit without saving" is the last word: the newest edit reaches the draft, no document asks again and
// the draft stays for the next start to offer.
TEST(QuitReview, QuitWithoutSavingWritesTheDraftsAndEndsWithoutAnotherQuestion) {
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    Edited edited;
    ASSERT_NO_FATAL_FAILURE(openAndDraw(session, edited, 2));
    // Asked at once, before the delayed draft write of the second arrow.
    ::kill(pid_t(edited.program->processId()), SIGTERM);
    ASSERT_NO_FATAL_FAILURE(answerQuitQuestion(session, edited.program, 2));
    const bool ended = session.waitForExit(edited.program, 10000);
    EXPECT_TRUE(session.findWindows("^Save editable project before closing\\?$").isEmpty());
    ASSERT_TRUE(ended) << session.output(edited.program).toStdString();
    EXPECT_EQ(edited.program->exitCode(), 0);
    EXPECT_EQ(draftMarks(session), 2);
}

// Cancelling the quit leaves the document as it was: its next edit is written to its draft as before.
TEST(QuitReview, AfterCancellingTheQuitEditsStillReachTheDraft) {
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    Edited edited;
    ASSERT_NO_FATAL_FAILURE(openAndDraw(session, edited, 1));
    ASSERT_EQ(waitForDraftMarks(session, 1, 20000), 1) << session.output(edited.program).toStdString();
    ::kill(pid_t(edited.program->processId()), SIGTERM);
    ASSERT_NO_FATAL_FAILURE(answerQuitQuestion(session, edited.program, 1));
    ASSERT_TRUE(session.waitForNoWindow("^There are unsaved projects$", 10000));
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", edited.window}), 0);
    const QPoint from = edited.image.topLeft() + QPoint(60, 200);
    ASSERT_EQ(dragOnScreen(session, from, from + QPoint(200, 40)), 0);
    ASSERT_GE(waitForLogLine(session, edited.program, "document picture objects 2"), 0)
        << session.output(edited.program).toStdString();
    EXPECT_EQ(waitForDraftMarks(session, 2, 15000), 2) << session.output(edited.program).toStdString();
    EXPECT_EQ(edited.program->state(), QProcess::Running);
    session.stop(edited.program);
}

} // namespace
} // namespace zavo::test

#include "E2EDocumentSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QColor paper(30, 160, 90);

struct Recovery {
    QProcess* program = nullptr;
    QString window;
};

int clickInWindow(const E2EHarness& session, const QString& window, QPoint at) {
    return session.xdotool(
        {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

struct LibraryPlaces {
    QRect record;
    QRect command;
};

// Where the library window's first record and its primary command stand in the window, as it last
// reported them once laid out; it reports again whenever its list is resized, so the last report
// after a settling moment holds.
std::optional<LibraryPlaces> libraryPlaces(const E2EHarness& session, QProcess* program) {
    if (waitForLogLine(session, program, "library first record at") < 0)
        return std::nullopt;
    QThread::msleep(500);
    static const QRegularExpression report(
        R"(library first record at (\d+),(\d+) (\d+)x(\d+), primary command at (\d+),(\d+) (\d+)x(\d+))");
    std::optional<LibraryPlaces> last;
    for (auto match = report.globalMatch(session.output(program)); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const auto at = [&](int first) {
            return QRect(m.captured(first).toInt(), m.captured(first + 1).toInt(),
                         m.captured(first + 2).toInt(), m.captured(first + 3).toInt());
        };
        last = LibraryPlaces{at(1), at(5)};
    }
    return last;
}

// Draws two arrows in a document, waits for its draft, kills the program with SIGKILL, starts it again
// and recovers the draft from View > Recover drafts….
void drawKillAndRecover(E2EHarness& session, Recovery& recovery) {
    const QString picture = writePlainPicture(session, "picture.png", paper);
    QProcess* first = session.start(program, {picture}, documentLogging());
    const auto window = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(first).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
    const auto frame = windowFrame(session, *window);
    ASSERT_TRUE(frame.has_value());
    const QRect image = shownPicture(session, *frame, paper);
    ASSERT_EQ(image.size(), QSize(400, 300)) << session.output(first).toStdString();

    ASSERT_EQ(dragOnScreen(session, image.topLeft() + QPoint(40, 30), image.topLeft() + QPoint(200, 110)), 0);
    qsizetype at = waitForLogLine(session, first, "document picture objects 1");
    ASSERT_GE(at, 0) << session.output(first).toStdString();
    ASSERT_EQ(dragOnScreen(session, image.topLeft() + QPoint(60, 250), image.topLeft() + QPoint(300, 180)),
              0);
    ASSERT_GE(waitForLogLine(session, first, "document picture objects 2", at), 0)
        << session.output(first).toStdString();

    // The draft follows two seconds after the last change; then the program dies without a word.
    int marks = -1;
    for (int waited = 0; waited < 20000 && marks != 2; waited += 100) {
        QThread::msleep(100);
        marks = draftMarks(session);
    }
    ASSERT_EQ(marks, 2) << session.output(first).toStdString();
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGKILL), 0);
    ASSERT_TRUE(session.waitForExit(first, 10000));
    ASSERT_TRUE(session.waitForNoWindow("^picture\\*? — Zavo$", 10000));

    // Started again, it lists the draft under View > Recover drafts….
    QProcess* second = session.start(program, {}, documentLogging());
    const auto home = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(home.has_value()) << session.output(second).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *home}), 0);
    ASSERT_EQ(session.xdotool({"mousemove", "--window", *home, "275", "8", "click", "1"}), 0);
    // Fit and 100% are disabled with no document open, and the keys pass over them.
    ASSERT_EQ(session.xdotool({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Down", "Return"}), 0);
    const auto library = session.waitForWindow("^Zavo · Recover drafts$", 10000);
    ASSERT_TRUE(library.has_value()) << session.output(second).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *library}), 0);
    // The only record, selected, is recovered by the primary button: both are clicked where the window
    // says they stand, wherever its frame of menu row and sidebar puts them.
    const auto places = libraryPlaces(session, second);
    ASSERT_TRUE(places.has_value()) << session.output(second).toStdString();
    ASSERT_EQ(clickInWindow(session, *library, places->record.center()), 0);
    ASSERT_EQ(clickInWindow(session, *library, places->command.center()), 0);
    const auto recovered = session.waitForWindow("^Recovered draft\\*? — Zavo$", 15000);
    ASSERT_TRUE(recovered.has_value()) << session.output(second).toStdString();
    recovery = {second, *recovered};
}

E2EHarness::Options withWindowManager() {
    E2EHarness::Options options;
    options.windowManager = true;
    return options;
}

TEST(DraftRecovery, ADocumentKilledAfterItsDraftWasWrittenComesBackWithBothArrows) {
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    Recovery recovery;
    ASSERT_NO_FATAL_FAILURE(drawKillAndRecover(session, recovery));
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", recovery.window}), 0);
    const auto frame = windowFrame(session, recovery.window);
    ASSERT_TRUE(frame.has_value());
    // The arrow's factory red, in the upper and in the lower half of the image where they were drawn.
    const QColor red(232, 74, 84);
    const QImage screen = waitForScreen(session, [&](const QImage& shot) {
        return countPixels(shot, frame->intersected(shot.rect()),
                           [&](QRgb pixel) { return nearColour(pixel, red, 12); }) > 400;
    });
    const QRect visible = frame->intersected(screen.rect());
    QRect paperArea;
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x)
            if (nearColour(screen.pixel(x, y), paper, 2))
                paperArea = paperArea.united(QRect(x, y, 1, 1));
    ASSERT_EQ(paperArea.size(), QSize(400, 300)) << session.output(recovery.program).toStdString();
    const QRect upper(paperArea.topLeft(), QSize(400, 150));
    const QRect lower(paperArea.topLeft() + QPoint(0, 150), QSize(400, 150));
    EXPECT_GT(countPixels(screen, upper, [&](QRgb pixel) { return nearColour(pixel, red, 12); }), 100);
    EXPECT_GT(countPixels(screen, lower, [&](QRgb pixel) { return nearColour(pixel, red, 12); }), 100);
    session.stop(recovery.program);
}

// Needs the history of a reopened project to be taken over by the document it opens in.
TEST(DraftRecovery, TheRecoveredDocumentUndoesAndRedoesItsArrows) {
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    Recovery recovery;
    ASSERT_NO_FATAL_FAILURE(drawKillAndRecover(session, recovery));
    QProcess* second = recovery.program;
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", recovery.window}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+z"}), 0);
    qsizetype at = waitForLogLine(session, second, "document Recovered draft objects 1");
    ASSERT_GE(at, 0) << session.output(second).toStdString();
    // The change is written into the draft it came from, which stays the only one.
    int marks = -1;
    for (int waited = 0; waited < 20000 && marks != 1; waited += 100) {
        QThread::msleep(100);
        marks = draftMarks(session);
    }
    EXPECT_EQ(marks, 1) << session.output(second).toStdString();
    ASSERT_EQ(session.xdotool({"key", "ctrl+z"}), 0);
    at = waitForLogLine(session, second, "document Recovered draft objects 0", at);
    ASSERT_GE(at, 0) << session.output(second).toStdString();
    ASSERT_EQ(session.xdotool({"key", "ctrl+shift+z"}), 0);
    EXPECT_GE(waitForLogLine(session, second, "document Recovered draft objects 1", at), 0)
        << session.output(second).toStdString();
    session.stop(second);
}

} // namespace
} // namespace zavo::test

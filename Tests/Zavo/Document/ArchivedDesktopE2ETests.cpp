#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "E2EDocumentSupport.h"
#include "E2EHarness.h"
#include "HistoryTestSupport.h"
#include "Storage/ProjectSnapshot.h"
#include "Storage/ProjectStore.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString documentTitle = QStringLiteral("^Desk\\*? — Zavo$");

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A desktop project as the desktop session saves one: two displays of other sizes sharing one history,
// one stroke on the first and two on the second, chosen the first.
void writeDesktopProject(const QString& path) {
    DesktopSceneHistory history;
    history.includeDisplays({{1, Scene()}, {2, Scene()}});
    int strokes = 0;
    const auto stroke = [&](DisplayID display) {
        ActionHistoryJournal journal = history.current().journals.at(display);
        Scene scene = journal.replay().scene;
        ++strokes;
        scene.updateMarks([&](MarkList& marks) {
            marks.append(Mark(Tool::rectangle, {Point{40.0 * strokes, 40}, Point{40.0 * strokes + 30, 90}},
                              QString(), plainStyle(), 1));
        });
        journal.append(scene, "Rectangle", Date::now());
        ASSERT_TRUE(history.commitJournals({{display, journal}}));
    };
    stroke(1);
    stroke(2);
    stroke(2);
    auto archive = std::make_shared<const DesktopHistoryArchive>(history.archive(
        1, {{1, "Left"}, {2, "Right"}}, {{1, Size{480, 320}}, {2, Size{600, 360}}}, {{1, 1.0}, {2, 1.0}}));
    ProjectSnapshot snapshot;
    snapshot.scene = history.scenes().at(1);
    snapshot.size = Size{480, 320};
    snapshot.revision = QUuid::createUuid();
    snapshot.desktopHistory = archive;
    ProjectStore::save(snapshot, fsPath(path));
}

// A stored desktop opens in the editor on its chosen display; the picker shows the other one, a stroke
// drawn there goes into the shared history, and the project saved back reopens on that display with it.
TEST(ArchivedDesktop, ThePickerSwitchesTheDisplayAndTheProjectIsSavedBackWithIt) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString project = session.home() + QStringLiteral("/Desk.zavo");
    writeDesktopProject(project);

    {
        QProcess* zavo = session.start(program, {project}, documentLogging());
        const auto window = session.waitForWindow(documentTitle, 60000);
        ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
        ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
        const auto frame = windowFrame(session, *window);
        ASSERT_TRUE(frame.has_value());
        QThread::msleep(300);

        // More › Archived displays…: with Crop and Rotate unavailable it is the eighth enabled item.
        ASSERT_TRUE(openMenuAt(session, frame->bottomLeft() + QPoint(350, -96)))
            << session.output(zavo).toStdString();
        ASSERT_EQ(session.xdotool({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Down", "Down",
                                   "Down", "Down", "Return"}),
                  0);
        const auto picker = session.waitForWindow(QStringLiteral("^Choose an archived display$"), 10000);
        ASSERT_TRUE(picker.has_value()) << session.output(zavo).toStdString();
        ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *picker}), 0);
        QThread::msleep(300);
        // The list has the focus: the next display, then "Open display".
        ASSERT_EQ(session.xdotool({"key", "--delay", "100", "Down", "Return"}), 0);
        ASSERT_TRUE(session.waitForNoWindow(QStringLiteral("^Choose an archived display$"), 10000));
        qsizetype at = waitForLogLine(session, zavo, "document Desk objects 2");
        ASSERT_GE(at, 0) << session.output(zavo).toStdString();

        // A rectangle in the middle of the canvas.
        ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
        QThread::msleep(300);
        const QPoint centre = frame->center();
        ASSERT_EQ(dragOnScreen(session, centre + QPoint(-60, -20), centre + QPoint(40, 30)), 0);
        at = waitForLogLine(session, zavo, "document Desk objects 3", at);
        ASSERT_GE(at, 0) << session.output(zavo).toStdString();

        // Saved back to its own package without asking.
        ASSERT_EQ(session.xdotool({"key", "ctrl+s"}), 0);
        EXPECT_TRUE(session.waitForWindow(QStringLiteral("^Desk — Zavo$"), 20000).has_value())
            << session.output(zavo).toStdString();
        session.stop(zavo);
    }

    const ProjectSnapshot stored = ProjectStore::load(fsPath(project));
    ASSERT_TRUE(stored.desktopHistory);
    EXPECT_EQ(stored.desktopHistory->chosenDisplayID, 2u);
    EXPECT_EQ(stored.size, (Size{600, 360}));
    EXPECT_EQ(stored.scene.marks().size(), 3);

    // A new run shows that display with the new rectangle, which is the first step to undo.
    QProcess* zavo = session.start(program, {project}, documentLogging());
    const auto window = session.waitForWindow(documentTitle, 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"key", "ctrl+z"}), 0);
    EXPECT_GE(waitForLogLine(session, zavo, "document Desk objects 2"), 0)
        << session.output(zavo).toStdString();
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test

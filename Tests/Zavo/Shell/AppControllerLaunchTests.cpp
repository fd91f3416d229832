/*
 * Runs the start of the application through applicationDidFinishLaunching() and checks what it
 * leaves behind: default values, opened files, toasts, alerts, menus and windows. A test first
 * sets stored values, arguments or services on its ShellFixture, then launches, then reads the
 * results from the controller's parts or from the alerts and toasts the fixture recorded. File
 * opening, setting changes and notices finish on later turns of the event loop, so the tests spin
 * that loop before they check. The longest test goes on to edit a document until its history is
 * full.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceWindow.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using test::ShellFixture;
using Kind = TransientToastContent::Kind;

// Writes a real 2 by 2 picture, so that opening it succeeds. The file is closed, and its content
// flushed, when the local QFile goes out of scope, before the caller uses the path.
QString writeFile(const QTemporaryDir& folder, const QString& name) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::encoded(test::tracedImage(2, 2)));
    return file.fileName();
}

// Opening runs off the main thread; this waits until every request has ended.
bool settled(AppController& app) {
    // Also true at once when no request was begun, so it means something only after the opening
    // has been started.
    return test::spinUntil([&] { return app.operations().isEmpty(); });
}

TEST(AppControllerLaunch, RegistersFactoryValuesWithoutReplacingStoredOnes) {
    ShellFixture fixture;
    // Stored before launch, so the row expecting 7 shows that registration left the user's value
    // alone.
    ASSERT_TRUE(fixture.defaults->set("historyDays", 7));
    ASSERT_TRUE(fixture.app().applicationDidFinishLaunching());
    const struct {
        const char* key;
        DefaultsValue expected;
    } cases[] = {
        {"includeAnnotations", true}, {"includeCursor", false}, {"enableDrafts", true}, {"captureDelay", 0},
        {"historyEnabled", false},    {"historyLimitMB", 200},  {"historyDays", 7},     {"lastMode", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(fixture.defaults->object(c.key), c.expected);
    }
    // Registration supplies fallbacks only: the file holds what the user stored and nothing else.
    UserDefaults reread(fixture.defaults->filePath());
    // The table above found 0 for this key in the running defaults, so its absence here shows that
    // the 0 was not written to the file.
    EXPECT_FALSE(reread.object("captureDelay").has_value());
    EXPECT_EQ(reread.object("historyDays"), DefaultsValue(7));
}

TEST(AppControllerLaunch, FilesHandedOverBeforeLaunchOpenOnceAfterIt) {
    ShellFixture fixture;
    const QString first = writeFile(fixture.folder, "one.png");
    const QString second = writeFile(fixture.folder, "two.png");
    AppController& app = fixture.app();
    // Two separate calls, so the pending list has to add to what it holds and keep the order of
    // arrival.
    app.files().openFiles({first});
    app.files().openFiles({second});
    EXPECT_TRUE(app.files().openedFiles().isEmpty());
    EXPECT_EQ(app.files().pendingLaunchURLs(), QStringList({first, second}));

    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_TRUE(app.files().pendingLaunchURLs().isEmpty());
    ASSERT_TRUE(settled(app));
    EXPECT_EQ(app.files().openedFiles(), QStringList({first, second}));

    // A second run of the sequence opens nothing again; later files open at once.
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const QString third = writeFile(fixture.folder, "three.png");
    app.files().openFiles({third});
    ASSERT_TRUE(settled(app));
    EXPECT_EQ(app.files().openedFiles(), QStringList({first, second, third}));
    EXPECT_TRUE(app.files().pendingLaunchURLs().isEmpty());
}

TEST(AppControllerLaunch, UnreadableFilesAreEachReportedOnceAndTheRestOpen) {
    ShellFixture fixture;
    const QString good = writeFile(fixture.folder, "good.png");
    // A folder with a picture's name exists but cannot be read as a file, which gives a second
    // kind of failure beside the missing file.
    QDir(fixture.folder.path()).mkdir("folder.png");
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // The good file stands between the two bad ones, so it opens only if the failure before it
    // does not end the batch.
    app.files().openFiles(
        {fixture.folder.filePath("missing.png"), good, fixture.folder.filePath("folder.png")});
    ASSERT_TRUE(settled(app));
    EXPECT_EQ(app.files().openedFiles(), QStringList{good});
    // Each alert waits for the one before it.
    test::spinUntil([&] { return fixture.alerts.size() >= 2; });
    ASSERT_EQ(fixture.alerts.size(), 2u);
    // The alert gives the file's name without its folder, a blank line, then the reason.
    EXPECT_EQ(fixture.alerts[0].second, "missing.png\n\nNo such file or directory");
    EXPECT_TRUE(fixture.alerts[1].second.startsWith("folder.png\n\n"));
    EXPECT_TRUE(fixture.toasts.shown.empty());
}

TEST(AppControllerLaunch, FailedShortcutsGiveExactlyOneWarningToast) {
    for (const int failures : {0, 1, 3}) {
        SCOPED_TRACE(failures);
        ShellFixture fixture;
        AppController& app = fixture.app();
        // Puts failures in place before launch under the distinct actions 0 to failures - 1. With
        // 3 there are three entries, and still one toast is expected.
        for (int i = 0; i < failures; ++i)
            app.hotkeys().startupFailures.insert_or_assign(static_cast<GlobalAction>(i),
                                                           HotKeyError::registration(10));
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        if (failures == 0) {
            EXPECT_TRUE(fixture.toasts.shown.empty());
            continue;
        }
        ASSERT_EQ(fixture.toasts.shown.size(), 1u);
        EXPECT_EQ(fixture.toasts.shown[0].text, "Some shortcuts are unavailable. Change them in Settings.");
        EXPECT_EQ(fixture.toasts.shown[0].kind, Kind::warning);
    }
}

// The argument must match as a whole: its place among file names does not matter, but
// "--ui-smoke=1" does not count.
TEST(AppControllerLaunch, SmokeArgumentAnywhereOpensThePracticeCanvas) {
    const struct {
        QStringList arguments;
        bool opens;
    } cases[] = {
        {{}, false},
        {{"--ui-smoke"}, true},
        {{"a.png", "--ui-smoke", "b.png"}, true},
        {{"--ui-smoke=1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ShellFixture fixture(c.arguments);
        ASSERT_TRUE(fixture.app().applicationDidFinishLaunching());
        EXPECT_EQ(fixture.app().help().practiceOpened(), c.opens);
    }
}

TEST(AppControllerLaunch, UnusableDataRootStopsLaunchWithAnAlertAndWritesNothing) {
    for (const QString& base : {QString(), QStringLiteral("relative/share")}) {
        SCOPED_TRACE(base.toStdString());
        ShellFixture fixture;
        fixture.services.dataLocation = base;
        const QString file = writeFile(fixture.folder, "early.png");
        AppController& app = fixture.app();
        // Queued before launch, so the check on opened files below shows that a failed launch does
        // not hand the queue on.
        app.files().openFiles({file});
        EXPECT_FALSE(app.applicationDidFinishLaunching());
        ASSERT_EQ(fixture.alerts.size(), 1u);
        EXPECT_EQ(fixture.alerts[0].first, "Zavo cannot start");
        EXPECT_FALSE(fixture.alerts[0].second.isEmpty());
        EXPECT_FALSE(app.hasFinishedLaunching());
        // After a successful launch this key answers 0. No value here means the launch stopped
        // before the defaults were registered.
        EXPECT_FALSE(fixture.defaults->object("captureDelay").has_value());
        EXPECT_TRUE(app.files().openedFiles().isEmpty());
        EXPECT_EQ(app.home(), nullptr);
    }
}

TEST(AppControllerLaunch, SupportURLIsTheProgramFolderUnderTheDataFolder) {
    ShellFixture fixture;
    EXPECT_EQ(fixture.app().supportURL(), fixture.folder.filePath("share") + "/zavo.orvik.app");
    ASSERT_TRUE(fixture.app().applicationDidFinishLaunching());
    EXPECT_EQ(fixture.app().supportURL(), fixture.folder.filePath("share") + "/zavo.orvik.app");
    // The path is only worked out: neither asking for it nor launching creates the folder.
    EXPECT_FALSE(QDir(fixture.app().supportURL()).exists());
}

TEST(AppControllerLaunch, OnlyAPrivacySessionChangeRebuildsTheMenu) {
    ShellFixture fixture;
    ASSERT_TRUE(fixture.defaults->set("privacySession", true));
    AppController& app = fixture.app();
    EXPECT_TRUE(app.menus().menuPrivacySession());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // Launching may build the menu itself, so later checks compare with this count rather than
    // with a fixed number.
    const int builds = app.menus().menuBuilds();

    ASSERT_TRUE(fixture.defaults->set("captureDelay", 3));
    // The condition is never true, so this spins the event loop for the full 50 ms and gives an
    // unwanted rebuild time to happen.
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(app.menus().menuBuilds(), builds);

    ASSERT_TRUE(fixture.defaults->set("privacySession", false));
    EXPECT_TRUE(test::spinUntil([&] { return app.menus().menuBuilds() == builds + 1; }, 2000));
    EXPECT_FALSE(app.menus().menuPrivacySession());
}

TEST(AppControllerLaunch, SceneBudgetNoticeShowsItsMessageAfterDelivery) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto& center = NotificationCenter::defaultCenter();
    const QString notice = AppController::sceneBudgetNotice;
    // Of the four posts, this one has no message and the next has a number for one; neither gives
    // a toast. The other two do, which makes the 2 awaited below.
    center.post(notice, nullptr, {{"isError", true}});
    center.post(notice, nullptr, {{"message", 5}});
    center.post(notice, nullptr, {{"message", "Image copied"}, {"isError", true}});
    // Only a boolean true makes a warning: the text "yes" is not taken as one, so this toast is of
    // the success kind.
    center.post(notice, nullptr, {{"message", "Image copied"}, {"isError", "yes"}});
    // Observers do their work on a later turn, never inside the post.
    EXPECT_TRUE(fixture.toasts.shown.empty());
    ASSERT_TRUE(test::spinUntil([&] { return fixture.toasts.shown.size() == 2; }, 2000));
    EXPECT_EQ(fixture.toasts.shown[0].kind, Kind::warning);
    EXPECT_EQ(fixture.toasts.shown[1].kind, Kind::success);
    // The text shown is longer than the "Image copied" that was posted: the short message is
    // exchanged for a fuller sentence.
    EXPECT_EQ(fixture.toasts.shown[1].text, "Image copied. Paste it where you need it.");
}

// A scene of 100,000 marks, the most a scene holds: every mark added or deleted records the whole layer
// order (39 bytes an id), so 18 deletions spend the editing history's budget and the next new mark is
// refused. The user hears of it, and nothing of the refused mark stays on the canvas.
TEST(AppControllerLaunch, EditPastTheHistoryBudgetIsToldAndLeavesTheCanvasAsItWas) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    LoadedDocument loaded;
    loaded.image = QImage(400, 300, QImage::Format_RGB32);
    loaded.image.fill(Qt::white);
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
    QList<Mark> marks;
    marks.reserve(Scene::maximumMarks);
    for (qsizetype i = 0; i < Scene::maximumMarks; ++i) {
        // Lays the marks out in rows of 180, starting again after 140 rows: mark 0 is at (200,
        // 150), mark 180 at (200, 151), and mark 25,200 at (200, 150) again. The largest corner is
        // (389, 297), inside the 400 by 300 image, and the upper left stays empty for the drawing
        // below.
        const double x = 200 + i % 180, y = 150 + (i / 180) % 140;
        marks.append(Mark(Tool::rectangle, {{x, y}, {x + 10, y + 8}}, QString(), style, 1));
    }
    loaded.scene = Scene(marks, {});
    loaded.name = QStringLiteral("Marks");
    DocumentRegistry::Opening how;
    how.imageWindow = true;
    app.documentRegistry().open(std::move(loaded), how);
    ASSERT_FALSE(app.documentRegistry().imageDocuments().isEmpty());
    ImageDocument* document = app.documentRegistry().imageDocuments().last();
    // Deletes the document on every way out, including an ASSERT that returns early, and before
    // the fixture declared above it is destroyed.
    const auto close = qScopeGuard([document] { delete document; });
    SceneModel& model = document->model();
    for (int deleted = 0; deleted < 18; ++deleted) {
        Scene fewer = model.scene();
        fewer.updateMarks([](MarkList& all) { all.removeLast(); });
        // One commit for each deletion, since each commit is recorded on its own. At 39 bytes for
        // each of about 100,000 ids, one record takes some 3.9 million bytes and 18 take about 70
        // million.
        ASSERT_TRUE(model.commit(fewer)) << "deletion " << deleted + 1;
    }
    // The 18 deletions must still fit, otherwise the refusal tested below would not be the first.
    EXPECT_LE(document->history().journal().estimatedEditingBytes(),
              ActionHistoryJournal::maximumEditingBytes);
    // Lets a toast that was put off to a later turn appear now, so that the one counted at the end
    // belongs to the refused mark.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.toasts.shown.empty());

    const Scene before = model.scene();
    // A copy, not a reference, so that it keeps the state from before the drawing for the
    // comparison below.
    const ActionHistoryJournal journal = document->history().journal();
    CanvasView& canvas = document->canvas();
    test::PointerScript pointer(canvas);
    // Drawn in the empty corner, away from the marks.
    const auto at = [&canvas](double x, double y) {
        // Turns scene positions into view positions: at a zoom of 0.5, (80, 70) becomes (40, 35).
        return QPointF(x * canvas.zoom(), y * canvas.zoom());
    };
    model.selectTool(Tool::rectangle);
    pointer.press(at(20, 20));
    pointer.move(at(40, 35));
    pointer.move(at(80, 70));
    // Without a draft here the release would have nothing to commit, and the unchanged scene below
    // would prove nothing.
    ASSERT_TRUE(canvas.draft()) << "the rectangle is drawn while the button is down";
    pointer.release(at(80, 70));

    EXPECT_EQ(model.scene(), before);
    // The canvas has its own idea of the scene during a drag, so it is checked apart from the
    // model, along with the draft and the drag scene.
    EXPECT_EQ(canvas.chromeScene(), before);
    EXPECT_FALSE(canvas.draft());
    EXPECT_FALSE(canvas.dragScene());
    EXPECT_EQ(document->history().journal(), journal) << "the history is kept as it was";
    ASSERT_TRUE(test::spinUntil([&] { return !fixture.toasts.shown.empty(); }, 2000));
    ASSERT_EQ(fixture.toasts.shown.size(), 1u);
    EXPECT_EQ(fixture.toasts.shown[0].text,
              "History action unavailable. Save the project and start a new document.");
    EXPECT_EQ(fixture.toasts.shown[0].kind, Kind::warning);

    // What was recorded before is still there to undo.
    model.undo();
    // Undo brings back the last deleted mark: from 99,982 marks to 99,983.
    EXPECT_EQ(model.scene().marks().size(), before.marks().size() + 1);
}

TEST(AppControllerLaunch, ShowsTheWorkspaceAndLeavesTheConstructionInvisible) {
    ShellFixture fixture;
    fixture.services.showsWindows = true;
    AppController& app = fixture.app();
    EXPECT_EQ(app.home(), nullptr);
    EXPECT_FALSE(app.hasFinishedLaunching());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_NE(app.home(), nullptr);
    EXPECT_TRUE(app.home()->isVisible());
    EXPECT_NE(app.home()->findChild<QWidget*>("product-workspace-shell"), nullptr);
}

} // namespace
} // namespace zavo

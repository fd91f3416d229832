/*
 * Checks the main menu of the running application, from the description of its items to the effect
 * of its commands on canvases, captures and desktop sessions. A test launches the application
 * through a ShellFixture, arranges a document, canvas or fake session, runs a command by its id or
 * through a built menu item, then looks at the scene, the recorded calls, or the toasts and
 * alerts. DocumentFixture supplies a document with three known marks, and FakeDesktop writes down
 * what the shell asks of a session. Canvases and sessions made locally die before the application
 * does, so tests that lend them take them back at the end.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureFlow.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/UnavailableCommand.h"
#include "Shell/CaptureMenu.h"
#include "Shell/MainMenu.h"
#include "ShellTestSupport.h"
#include "Update/AppUpdateController.h"
#include "Update/AppUpdateWindow.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

namespace zavo {
namespace {

using test::ShellFixture;

// Qt reports the Command key as ControlModifier on macOS and the Ctrl key elsewhere, so one set of
// constants describes the shortcuts on each platform.
constexpr Qt::KeyboardModifiers command = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers commandShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers commandOption = Qt::ControlModifier | Qt::AltModifier;

// The expected side of a menu comparison. An id of "-" stands for a separator, and the other
// fields are then ignored.
struct Row {
    QString id;
    QString title;
    QString key;
    Qt::KeyboardModifiers modifiers;
};

// Every item of a menu as "id|title|key|modifiers"; separators as "-", submenus by their id and title.
QStringList rows(const std::vector<MenuEntry>& entries) {
    // The three texts are filled in by one arg call, so a title that holds a percent sign, such as
    // "100%", is not taken for a marker; the modifiers then take the remaining %4. Settings
    // becomes "settings|Settings…|,|67108864", the number being the value of ControlModifier.
    // Whether an item is enabled and what a submenu holds are not part of the text.
    QStringList result;
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::separator)
            result << QStringLiteral("-");
        else
            result << QStringLiteral("%1|%2|%3|%4")
                          .arg(entry.id, entry.title, entry.key)
                          .arg(static_cast<int>(entry.modifiers.toInt()));
    }
    return result;
}

// Must write exactly the same format as the overload for menu entries, since the two lists are
// compared as strings.
QStringList rows(const std::vector<Row>& expected) {
    QStringList result;
    for (const Row& row : expected)
        result << (row.id == QLatin1String("-") ? QStringLiteral("-")
                                                : QStringLiteral("%1|%2|%3|%4")
                                                      .arg(row.id, row.title, row.key)
                                                      .arg(static_cast<int>(row.modifiers.toInt())));
    return result;
}

// Shared by the tables below; rows() looks at its id alone and writes "-".
const Row separator{"-", {}, {}, {}};

// Compares the whole description with a table, so a moved, added, renamed or re-keyed item fails
// here. A deliberate change to the menu has to be made in the table too.
TEST(MainMenuCommands, TheDescriptionHoldsEveryItemWithItsTitleAndKey) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const MenuDescription description = app.menus().mainMenuDescription();

    // The first text of a pair is the "id|title" of a top-level menu, the second its items from
    // top to bottom. An item without a shortcut has an empty key and no modifiers.
    const std::vector<std::pair<QString, std::vector<Row>>> menus{
        {"application|Zavo",
         {{"about", "About Zavo", "", {}},
          {"check-updates", "Check updates…", "", {}},
          {"settings", "Settings…", ",", command},
          separator,
          {"hide", "Hide Zavo", "H", command},
          {"quit", "Quit app", "Q", command}}},
        {"file|File",
         {{"open", "Open image or project…", "O", command},
          {"paste-image", "Paste image", "V", commandShift},
          {"recent-files", "Recent files", "", {}},
          separator,
          {"save-project", "Save project", "S", command},
          {"save-project-as", "Save project as…", "S", commandShift},
          {"export-image", "Export image…", "E", commandShift},
          {"close", "Close", "W", command}}},
        {"edit|Edit",
         {{"undo", "Undo", "Z", command},
          {"redo", "Redo", "Z", commandShift},
          {"cut", "Cut", "X", command},
          {"copy", "Copy", "C", command},
          {"paste", "Paste", "V", command},
          {"select-all", "Select all", "A", command},
          separator,
          {"copy-image", "Copy image", "C", commandShift},
          {"duplicate", "Duplicate", "D", command},
          {"bring-to-front", "Bring to front", "", {}},
          {"send-to-back", "Send to back", "", {}},
          {"renumber", "Renumber", "", {}},
          {"copy-style", "Copy style", "C", commandOption},
          {"paste-style", "Paste style", "V", commandOption},
          separator,
          {"editing-history", "Editing history", "", {}},
          {"layers", "Layers", "", {}},
          {"restore-initial", "Restore initial", "", {}},
          {"clear-canvas", "Clear canvas", "", {}}}},
        // One display offscreen: no "Choose display".
        {"capture|Capture",
         {{"capture-scrolling", "Scrolling capture…", "", {}},
          {"capture-region", "Capture region", "", {}},
          {"capture-window", "Capture window…", "", {}},
          {"capture-full-screen", "Capture full screen", "", {}},
          {"repeat-region", "Repeat last region", "", {}},
          {"repeat-window", "Repeat last window", "", {}},
          {"cancel-capture", "Cancel capture", "", {}}}},
        {"clipboard|Clipboard", {{"clipboard-history", "Clipboard history…", "H", commandShift}}},
        {"view|View",
         {{"desktop-annotation", "Desktop annotation", "", {}},
          {"find-toolbar", "Find toolbar", "", {}},
          {"home", "Home", "", {}},
          {"fit", "Fit", "", {}},
          {"actual-size", "100%", "", {}},
          {"screenshot-history", "Screenshot history…", "", {}},
          {"recover-drafts", "Recover drafts…", "", {}},
          {"desktop-menu-pause", "Pause desktop annotation", "", {}},
          {"background-tasks", "Background tasks…", "", {}}}},
        {"window|Window", {}},
        {"help|Help",
         {{"practice", "Practice", "", {}},
          {"quick-start", "Quick start", "", {}},
          {"permissions", "Permissions and setup", "", {}}}},
    };
    // Fatal on purpose: the loop reads both lists with the same index, and a shorter description
    // would be read past its end.
    ASSERT_EQ(description.size(), menus.size());
    for (std::size_t index = 0; index < menus.size(); ++index) {
        const MenuEntry& menu = description[index];
        EXPECT_EQ(menu.kind, MenuEntry::Kind::submenu);
        EXPECT_EQ(menu.id + "|" + menu.title, menus[index].first);
        // The lists are compared in full, so order counts and an empty list, as for Window,
        // demands that the description has no entries there. The menu's name is printed because
        // the rows alone do not tell which menu differs.
        EXPECT_EQ(rows(menu.entries), rows(menus[index].second)) << menus[index].first.toStdString();
    }
    // With no desktop session running and no file opened yet, the pause item and the empty Recent files
    // are the disabled items.
    for (const MenuEntry& menu : description)
        for (const MenuEntry& entry : menu.entries)
            EXPECT_EQ(entry.enabled, entry.id != QLatin1String("desktop-menu-pause") &&
                                         entry.id != QLatin1String("recent-files"))
                << entry.id.toStdString();
}

// The message is made from the item's title with its trailing ellipsis removed, whether that is
// the single character or three dots. A title without one goes in unchanged.
TEST(MainMenuCommands, UnavailableCommandsSayWhichOneIsMissing) {
    EXPECT_EQ(unavailableCommandMessage("Settings…"), "Settings is not available yet");
    EXPECT_EQ(unavailableCommandMessage("设置..."), "设置 is not available yet");
    EXPECT_EQ(unavailableCommandMessage("Find toolbar"), "Find toolbar is not available yet");
}

// Runs the command twice: first from a plain start, where the general page must appear, then while
// a text field holds unfinished input, where the request must be refused without losing the page.
TEST(MainMenuCommands, SettingsOpensTheSettingsPage) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // Drops whatever was shown during launch, so that the check after the command sees the
    // command's own toasts.
    fixture.toasts.shown.clear();
    app.menus().runCommand("settings");
    EXPECT_TRUE(fixture.toasts.shown.empty());
    EXPECT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::settings);
    ASSERT_NE(app.home(), nullptr);
    EXPECT_NE(app.home()->findChild<QWidget*>(QStringLiteral("settings-page-general")), nullptr);

    // Asked again while a field composes, the page stays where it is.
    app.home()->findChild<ActionButton*>(QStringLiteral("settings-category-privacy"))->performClick();
    // The click before this changes to the privacy category, which holds this field. That also
    // makes a wrongly repeated navigation visible, because it would lead back to the general page.
    auto* days = app.home()->findChild<QLineEdit*>(QStringLiteral("settings-number-historyDays"));
    ASSERT_NE(days, nullptr);
    // Lets the window count as shown, which its field needs for focus, without putting it on the
    // screen. It must be set before show().
    app.home()->setAttribute(Qt::WA_DontShowOnScreen);
    app.home()->show();
    days->setFocus();
    // An input method event with preedit text and no commit string leaves "ni" in composition, as
    // when a user is halfway through typing a Chinese word.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(days, &composing);
    fixture.toasts.shown.clear();
    app.menus().runCommand("settings");
    // One toast tells the user why nothing moved; the first call, with no composition, showed
    // none.
    EXPECT_EQ(fixture.toasts.shown.size(), 1u);
    EXPECT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::settings);
    auto* page = app.home()->findChild<QWidget*>(QStringLiteral("settings-page-privacy"));
    ASSERT_NE(page, nullptr);
    // The page still sits in the home window, so the refused request neither closed nor detached
    // it.
    EXPECT_EQ(page->window(), app.home());
}

TEST(MainMenuCommands, ClipboardHistoryOpensItsWindow) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto* history = dynamic_cast<ShellFixture::IdleClipboardHistory*>(app.sessions().clipboardHistory.get());
    ASSERT_NE(history, nullptr);
    app.menus().runCommand("clipboard-history");
    EXPECT_EQ(history->windowsShown, 1);
    EXPECT_TRUE(fixture.toasts.shown.empty());
}

TEST(MainMenuCommands, CheckUpdatesOpensTheOneUpdateWindow) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // The controller is made on the first request, so launching alone must leave it null.
    EXPECT_EQ(app.appUpdates(), nullptr);
    app.menus().runCommand("check-updates");
    AppUpdateController* updates = app.appUpdates();
    ASSERT_NE(updates, nullptr);
    EXPECT_TRUE(updates->window().isVisible());
    EXPECT_EQ(updates->window().windowTitle(), QStringLiteral("App updates"));
    // A build without a release service contacts nothing and says it could not connect.
    if (updates->endpoint().isEmpty()) {
        // The check started by the command ends later, through the event loop, hence the wait.
        // With an endpoint configured the result would depend on the network, so nothing is
        // asserted about it in that case.
        ASSERT_TRUE(test::spinUntil([&] { return !updates->state().isBusy(); }));
        EXPECT_EQ(updates->state().kind, AppUpdateController::Kind::failed);
    }
    // Closing only hides the window; the next choice shows the same one.
    updates->window().close();
    EXPECT_FALSE(updates->window().isVisible());
    app.menus().runCommand("check-updates");
    // The same pointer shows that the second command reused the controller, and with it the
    // window, rather than making another.
    EXPECT_EQ(app.appUpdates(), updates);
    EXPECT_TRUE(updates->window().isVisible());
}

// An application with one open image document that holds a rectangle A (selected) and number marks 5
// and 9; the menu targets the document's canvas.
struct DocumentFixture {
    // Launches the application first and then builds the document, so a test can run commands
    // straight after construction.
    DocumentFixture() {
        ensure();
        QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = app().openings().openImageDocument(image, QStringLiteral("/tmp/menu.png"));
        SceneModel& model = document->model();
        // Of the three marks the rectangle alone gets width 9; the style test looks for that
        // number on another mark after pasting.
        InkStyle wide = test::plainStyle();
        wide.width = 9;
        Mark rectangle(Tool::rectangle, {Point{10, 10}, Point{40, 40}}, QString(), wide, 1);
        Mark five(Tool::number, {Point{60, 10}}, QString(), test::plainStyle(), 5);
        Mark nine(Tool::number, {Point{90, 10}}, QString(), test::plainStyle(), 9);
        // Tests keep ids rather than pointers, because marks are looked up again in the current
        // scene after a command has changed it.
        a = rectangle.id;
        b = five.id;
        c = nine.id;
        Scene scene = model.scene();
        scene = test::adding(test::adding(test::adding(scene, rectangle), five), nine);
        // The three marks go in with one commit and so form one history step: a single undo
        // empties the scene and a single redo brings back three marks. The undo test counts on
        // this.
        EXPECT_TRUE(model.commit(scene, QSet<QUuid>{a}));
        // The lambda holds the fixture's address, so a DocumentFixture must stay where it was
        // built.
        app().menus().currentCanvasProvider = [this] {
            return &document->canvas();
        };
    }
    // Runs before the members are destroyed, so the application is still alive while its documents
    // go. The list is copied first, so that a document leaving the registry cannot disturb the
    // loop.
    ~DocumentFixture() {
        for (ImageDocument* open : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete open;
    }
    // Uses a non-fatal check: a failed launch is reported, but the constructor carries on.
    void ensure() { EXPECT_TRUE(app().applicationDidFinishLaunching()); }
    AppController& app() { return shell.app(); }
    SceneModel& model() { return document->model(); }
    // Returns null when no mark has the id, so callers check the result before reading the style.
    const Mark* mark(const QUuid& id) {
        for (const Mark& candidate : model().scene().marks())
            if (candidate.id == id)
                return &candidate;
        return nullptr;
    }
    // The numbers follow the order of the marks in the scene, with other tools left out: the
    // fixture starts with 5, 9.
    QList<std::int64_t> numbers() {
        QList<std::int64_t> result;
        for (const Mark& candidate : model().scene().marks())
            if (candidate.tool == Tool::number)
                result << candidate.number;
        return result;
    }

    ShellFixture shell;
    ImageDocument* document = nullptr;
    // Ids of the rectangle, of number 5 and of number 9, in that order.
    QUuid a, b, c;
};

// Runs one command per row on a fresh document, so no row sees the marks, selection or zoom left
// by another. Unless its set-up says otherwise, the rectangle is the selected mark.
TEST(MainMenuCommands, EditAndViewCommandsReachTheCurrentCanvas) {
    const struct {
        const char* id;
        // May be empty, for rows that start from the fixture as it is. Calling an empty
        // std::function throws, so the loop tests it first.
        std::function<void(DocumentFixture&)> setUp;
        std::function<void(DocumentFixture&)> check;
    } cases[] = {
        {"duplicate",
         {},
         [](DocumentFixture& f) {
             // Three marks plus the copy of the selected rectangle make four.
             EXPECT_EQ(f.model().scene().marks().size(), 4);
         }},
        {"bring-to-front",
         {},
         [](DocumentFixture& f) {
             // The layer order runs from back to front, so the front object is its last entry.
             EXPECT_EQ(f.model().scene().layerOrder().last(), f.a);
         }},
        {"send-to-back", [](DocumentFixture& f) { f.model().setSelected({f.c}); },
         [](DocumentFixture& f) {
             // Number 9 was added last, so it starts away from the back and has to move to become
             // first.
             EXPECT_EQ(f.model().scene().layerOrder().first(), f.c);
         }},
        {"renumber",
         {},
         [](DocumentFixture& f) {
             // Numbers 5 and 9 close up to 1 and 2, keeping their order; the rectangle has no part
             // in this.
             EXPECT_EQ(f.numbers(), QList<std::int64_t>({1, 2}));
         }},
        {"clear-canvas",
         {},
         [](DocumentFixture& f) {
             EXPECT_TRUE(f.model().scene().marks().isEmpty());
         }},
        {"restore-initial",
         {},
         [](DocumentFixture& f) {
             // The document was opened with an image and no marks, so its initial state has none.
             EXPECT_TRUE(f.model().scene().marks().isEmpty());
             // Recorded as a step of its own: undo brings the marks back.
             f.model().undo();
             EXPECT_EQ(f.model().scene().marks().size(), 3);
         }},
        {"actual-size", [](DocumentFixture& f) { f.document->setZoom(2); },
         [](DocumentFixture& f) {
             EXPECT_DOUBLE_EQ(f.document->canvas().zoom(), 1);
         }},
        {"fit", [](DocumentFixture& f) { f.document->setZoom(7); },
         [](DocumentFixture& f) {
             // The zoom starts at an arbitrary 7 and need only change: the fitted value depends on
             // the size of the window, which the test does not fix.
             EXPECT_NE(f.document->canvas().zoom(), 7);
         }},
    };
    for (const auto& c : cases) {
        DocumentFixture f;
        if (c.setUp)
            c.setUp(f);
        // Goes through the command id, the same way for each row, and thus through the menu's own
        // choice of the current canvas.
        f.app().menus().runCommand(c.id);
        c.check(f);
        EXPECT_TRUE(f.shell.alerts.empty()) << c.id;
    }
}

// The rectangle is selected by the fixture, so its style is the one copied. After the selection
// moves to number 5, pasting must give that mark the width 9.
TEST(MainMenuCommands, StylesTravelFromOneSelectionToAnother) {
    DocumentFixture f;
    f.app().menus().runCommand("copy-style");
    f.model().setSelected({f.b});
    f.app().menus().runCommand("paste-style");
    ASSERT_NE(f.mark(f.b), nullptr);
    EXPECT_DOUBLE_EQ(f.mark(f.b)->style.width, 9);
}

TEST(MainMenuCommands, ObjectCommandsLeaveLockedObjectsAndMissingTargetsAlone) {
    DocumentFixture f;
    Scene scene = f.model().scene();
    // Locks the first mark, which is the rectangle, the first one added. The commit then keeps it
    // selected, so the commands do have a target and must decline it because of the lock.
    scene.updateMarks([&](MarkList& marks) { marks[0].locked = true; });
    ASSERT_TRUE(f.model().commit(scene, QSet<QUuid>{f.a}));
    // Comparing revisions is stricter than comparing marks: a command that recorded a step without
    // visible effect would show up as well.
    const QUuid revision = f.document->canvas().currentRevision();
    const LayerOrder order = f.model().scene().layerOrder();
    for (const char* id : {"bring-to-front", "send-to-back", "duplicate"})
        f.app().menus().runCommand(id);
    EXPECT_EQ(f.document->canvas().currentRevision(), revision);
    EXPECT_EQ(f.model().scene().layerOrder(), order);

    // Without a current canvas nothing happens and nothing is said.
    f.app().menus().currentCanvasProvider = nullptr;
    // With the provider gone there is no canvas to act on. The commands must pass over this
    // quietly, leaving the three marks in place.
    for (const char* id : {"duplicate", "renumber", "clear-canvas", "restore-initial", "fit", "copy-image",
                           "copy-style", "paste-style", "bring-to-front"})
        f.app().menus().runCommand(id);
    EXPECT_EQ(f.model().scene().marks().size(), 3);
    EXPECT_TRUE(f.shell.toasts.shown.empty());
    EXPECT_TRUE(f.shell.alerts.empty());
}

// A capture panel has a canvas but no document behind it. Copying goes to the callback of that
// canvas, while saving finds no document and does nothing.
TEST(MainMenuCommands, CopyImageOverACapturePanelUsesThePanelsOwnCopy) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Builds a canvas without a document: the view shows the model, and the model owns the history
    // that holds an empty scene.
    SceneModel model(std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(Scene()), center),
                     *fixture.defaults, center);
    CanvasView panelCanvas(model, Size{100, 60}, std::nullopt, center);
    int copies = 0;
    panelCanvas.onCopyImage = [&] {
        ++copies;
    };
    app.menus().currentCanvasProvider = [&] {
        return &panelCanvas;
    };
    // The panel is no document: the document commands find nothing there.
    EXPECT_EQ(app.menus().commandDocument(), nullptr);
    app.menus().runCommand("copy-image");
    app.menus().runCommand("fit");
    app.menus().runCommand("save-project");
    // One copy from three commands: neither fit nor save-project went through the copy callback.
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(fixture.alerts.empty());
    // The provider refers to a canvas local to this test, which is destroyed before the
    // application, so it is removed here.
    app.menus().currentCanvasProvider = nullptr;
}

// Undo and redo of the menu are the canvas's shared commands, and they reach the canvas also while the
// task's bars show them unavailable, as they always did.
TEST(MainMenuCommands, UndoAndRedoAreTheCanvasSharedCommandsWhateverTheTaskBarsShow) {
    DocumentFixture f;
    const MenuDescription description = f.app().menus().mainMenuDescription();
    // Runs the action stored in the description instead of calling runCommand, so the closure
    // carried by the Edit item is what gets tested. An id found in another menu is passed over.
    const auto run = [&](const char* id) {
        for (const MenuEntry& menu : description)
            for (const MenuEntry& entry : menu.entries)
                if (entry.id == QLatin1String(id) && menu.id == QLatin1String("edit"))
                    entry.run();
    };
    // These are the action objects shared by the canvas's controls. Counting the triggered signal
    // shows whether the menu goes through them or changes the model by another way.
    EditingCommandActions& commands = canvasEditingCommands(f.document->canvas());
    int undone = 0;
    QObject::connect(commands.undo(), &QAction::triggered, [&] { ++undone; });
    // A disabled QAction emits no triggered signal, so it is enabled first to make the count below
    // meaningful.
    commands.undo()->setEnabled(true);
    run("undo");
    EXPECT_TRUE(f.model().scene().marks().isEmpty());
    EXPECT_EQ(undone, 1);
    // Disabled as a task bar might leave it, the action would ignore a plain trigger. The marks
    // must come back all the same, so the menu needs a way that does not hang on the enabled
    // state.
    commands.redo()->setEnabled(false);
    run("redo");
    EXPECT_EQ(f.model().scene().marks().size(), 3);
    // The same for undo: the state goes from three marks to none although the action is disabled.
    commands.undo()->setEnabled(false);
    run("undo");
    EXPECT_TRUE(f.model().scene().marks().isEmpty());
}

TEST(MainMenuCommands, CaptureCommandsReachTheCapture) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // No window has been captured yet in this run, so there is nothing to repeat, and the capture
    // answers with a request to select one.
    app.menus().runCommand("repeat-window");
    ASSERT_EQ(fixture.toasts.shown.size(), 1u);
    EXPECT_EQ(fixture.toasts.shown[0].text, "Select a window first");

    // The status menu and the desktop toolbar take the same entries.
    const std::vector<MenuEntry> shared = captureMenu(app.menus());
    QStringList ids;
    for (const MenuEntry& entry : shared)
        ids << entry.id;
    EXPECT_EQ(ids, QStringList({"capture-scrolling", "capture-region", "capture-window",
                                "capture-full-screen", "repeat-region", "repeat-window", "cancel-capture"}));
    // Offscreen there is no display to grab; a long screenshot in progress makes the capture refuse with
    // its own toast, which shows that the command reached it.
    struct RunningLongCapture : LongCaptureControl {
        bool active() const override { return true; }
        QList<QWidget*> presentationWindows() const override { return {}; }
        CanvasView* outputCanvas() const override { return nullptr; }
        void cancel() override {}
    };
    // The entries in `shared` were made before this replacement. That they refuse below shows that
    // they look up the running long capture when run, not when the menu is made.
    app.sessions().longCapture = std::make_unique<RunningLongCapture>();
    for (const char* id : {"capture-region", "capture-full-screen", "capture-window"}) {
        // Emptied before each command, so that the single toast expected next belongs to this
        // command.
        fixture.toasts.shown.clear();
        for (const MenuEntry& entry : shared)
            if (entry.id == QLatin1String(id))
                entry.run();
        ASSERT_EQ(fixture.toasts.shown.size(), 1u) << id;
        EXPECT_EQ(fixture.toasts.shown[0].text, "Finish or cancel the scrolling capture first.") << id;
    }
    app.menus().runCommand("cancel-capture");
    // Cancelling with no capture under way must be harmless and must not leave a capture id
    // behind.
    EXPECT_FALSE(app.captureFlow().captureID().has_value());
}

// A desktop session whose state the test sets; it records what the shell asks of it.
struct FakeDesktop : DesktopControl {
    // The defaults describe a running session with nothing unsaved; tests change the fields and
    // then announce the change themselves.
    bool isActive = true;
    bool isSuspended = false;
    bool isPaused = false;
    bool historyEdit = false;
    bool unsaved = false;
    // The answer finishInputs gives, so a test can play a session that cannot finish its input.
    bool inputsFinish = true;
    // Belongs to the test, not to the session. It must be set before the shell can call a
    // recording method, as those write through it without checking for null.
    QStringList* calls = nullptr;
    bool active() const override { return isActive; }
    bool suspended() const override { return isSuspended; }
    bool paused() const override { return isPaused; }
    bool editingHistory() const override { return historyEdit; }
    bool hasUnsavedProject() const override { return unsaved; }
    // A bool is written as 1 or 0, so a request with commitComposition set reads "finishInputs 1".
    bool finishInputs(bool commitComposition) override {
        *calls << QStringLiteral("finishInputs %1").arg(commitComposition);
        return inputsFinish;
    }
    void end(bool invalidate) override { *calls << QStringLiteral("desktop end %1").arg(invalidate); }
    void pause() override { *calls << "pause"; }
    void resume() override { *calls << "resume"; }
    void saveDesktop() override { *calls << "saveDesktop"; }
    // Reports success whatever it is asked to show, so the shell goes on as if the desktop had
    // appeared.
    bool show(const std::optional<QUuid>&) override {
        *calls << "show";
        return true;
    }
    void toggle() override { *calls << "toggle"; }
    void toggleVisibility() override { *calls << "toggleVisibility"; }
    void findToolbar() override { *calls << "findToolbar"; }
};

// The menu commands and the global shortcuts of the desktop session reach it.
TEST(MainMenuCommands, DesktopCommandsAndShortcutsReachTheSession) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QStringList calls;
    auto desktop = std::make_unique<FakeDesktop>();
    desktop->calls = &calls;
    app.sessions().desktop = std::move(desktop);
    // Two menu commands and three global shortcuts go to one list, so the comparison below checks
    // their order and that none asks for anything extra. "desktop end 1" means the session was
    // ended with invalidate set.
    app.menus().runCommand("desktop-annotation");
    app.menus().runCommand("find-toolbar");
    app.launch().handleGlobalAction(GlobalAction::toggleMode);
    app.launch().handleGlobalAction(GlobalAction::hide);
    app.launch().handleGlobalAction(GlobalAction::endSession);
    EXPECT_EQ(calls, (QStringList{"show", "findToolbar", "toggle", "toggleVisibility", "desktop end 1"}));
    EXPECT_TRUE(fixture.toasts.shown.empty());
    // The list of calls is destroyed before the application, so the session that writes to it is
    // replaced by an idle one first.
    app.sessions().desktop = AppSessions::idle().desktop;
}

// A bare window for the menu to be registered on. The layout is installed in the constructor and
// owned by the widget.
struct TaskWindow {
    TaskWindow() { new QVBoxLayout(&widget); }
    // Searches anew at each call instead of keeping the item, so a rebuilt menu would give a
    // different pointer. The object name is "menu-" followed by the item's id, here
    // "desktop-menu-pause".
    QAction* pauseItem() const { return widget.findChild<QAction*>("menu-desktop-menu-pause"); }
    QWidget widget;
};

// Takes one registered window through the states of a session and checks title, enabled state and
// effect of the item after each change.
TEST(MainMenuCommands, ThePauseItemFollowsTheDesktopSessionInPlace) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QStringList calls;
    auto desktop = std::make_unique<FakeDesktop>();
    desktop->calls = &calls;
    desktop->isActive = false;
    // The application takes ownership on the next line; this reference lets the test go on
    // changing the session for as long as the application keeps it.
    FakeDesktop& session = *desktop;
    app.sessions().desktop = std::move(desktop);
    TaskWindow window;
    app.menus().registerTaskWindow(&window.widget);
    QAction* item = window.pauseItem();
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->text(), "Pause desktop annotation");

    // Paused decides the title, while the item is enabled for a session that is active and not
    // suspended. In the suspended row the title thus offers to resume although the item is
    // disabled.
    const struct {
        const char* name;
        bool active, suspended, paused;
        const char* title;
        bool enabled;
        QStringList calls;
    } cases[] = {
        {"running", true, false, false, "Pause desktop annotation", true, {"pause"}},
        {"paused", true, false, true, "Resume desktop annotation", true, {"resume"}},
        {"suspended", true, true, true, "Resume desktop annotation", false, {}},
        {"ended", false, false, false, "Pause desktop annotation", false, {}},
    };
    // Taken after the window was registered, so the build that registration needs is not counted.
    const int builds = app.menus().menuBuilds();
    for (const auto& c : cases) {
        session.isActive = c.active;
        session.isSuspended = c.suspended;
        session.isPaused = c.paused;
        // Setting the fields tells nobody. The menu learns of the change through this
        // notification, as it would from a real session.
        NotificationCenter::defaultCenter().post("zavo.desktopSessionDidChange", &session);
        // Updated in place: the same item, no rebuilt menu.
        ASSERT_EQ(window.pauseItem(), item) << c.name;
        EXPECT_EQ(item->text(), c.title) << c.name;
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.name;
        calls.clear();
        // Fires the item directly. For the suspended and ended rows the list must stay empty, so a
        // disabled item does nothing even when called this way.
        static_cast<ActionMenuItem*>(item)->fire();
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    EXPECT_EQ(app.menus().menuBuilds(), builds);
}

// The status menu's pause item is one of the shared pause items; "End desktop annotation" ends the session
// dropping its pending insertions.
TEST(MainMenuCommands, TheStatusMenuPauseItemFollowsTheDesktopSessionAndEndDropsInsertions) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QStringList calls;
    auto desktop = std::make_unique<FakeDesktop>();
    desktop->calls = &calls;
    desktop->isActive = false;
    FakeDesktop& session = *desktop;
    app.sessions().desktop = std::move(desktop);
    StatusItem& status = app.workspace().statusItem();
    // Makes the status item believe there is no system tray, so the test does not depend on the
    // machine. The menu is built regardless and can be read from builtMenu().
    status.trayAvailable = [] {
        return false;
    };
    status.setupStatus();
    const QList<QAction*> entries = status.builtMenu()->actions();
    // Fatal, because the third entry is read next and a shorter list would be read out of range.
    ASSERT_GT(entries.size(), 2);
    QAction* pause = entries.at(2);
    EXPECT_EQ(pause->text(), "Pause desktop annotation");
    EXPECT_FALSE(pause->isEnabled());

    const struct {
        const char* name;
        bool active, suspended, paused;
        const char* title;
        bool enabled;
        QStringList calls;
    } cases[] = {
        {"running", true, false, false, "Pause desktop annotation", true, {"pause"}},
        {"paused", true, false, true, "Resume desktop annotation", true, {"resume"}},
        {"suspended", true, true, true, "Resume desktop annotation", false, {}},
    };
    // The action found in the first build is used throughout, so these checks pass only if the
    // status menu updates that very item in place.
    for (const auto& c : cases) {
        session.isActive = c.active;
        session.isSuspended = c.suspended;
        session.isPaused = c.paused;
        NotificationCenter::defaultCenter().post("zavo.desktopSessionDidChange", &session);
        EXPECT_EQ(pause->text(), c.title) << c.name;
        EXPECT_EQ(pause->isEnabled(), c.enabled) << c.name;
        calls.clear();
        static_cast<ActionMenuItem*>(pause)->fire();
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    // A menu built while the session is paused offers to resume it.
    status.setupStatus();
    // Read from the menu again, since setupStatus has just run a second time. The last row left
    // isPaused set, so the new item starts with the resume title without any notification.
    EXPECT_EQ(status.builtMenu()->actions().at(2)->text(), "Resume desktop annotation");

    calls.clear();
    for (QAction* entry : status.builtMenu()->actions())
        if (entry->text() == QLatin1String("End desktop annotation"))
            entry->trigger();
    // The 1 is the invalidate argument, which is what drops the pending insertions.
    EXPECT_EQ(calls, QStringList{"desktop end 1"});
    EXPECT_TRUE(fixture.toasts.shown.empty());
}

} // namespace
} // namespace zavo

namespace zavo {
namespace {

// Checks the order in which a canvas is chosen: the active window comes first, directly or through
// an auxiliary window tied to a task, and the provider is asked after that.
TEST(MainMenuCommands, TheCurrentCanvasIsTheKeyTasksOrTheTaskAKeyAuxiliaryWindowServes) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* first = app.openings().openImageDocument(image, QStringLiteral("/tmp/first.png"));
    ImageDocument* second = app.openings().openImageDocument(image, QStringLiteral("/tmp/second.png"));
    ASSERT_TRUE(first && second);
    first->window()->show();
    second->window()->show();
    // Capture panels and sessions come after the windows of the documents.
    app.menus().currentCanvasProvider = [&] {
        return &first->canvas();
    };

    // The provider names the first document, so getting the second one's canvas proves that the
    // active window goes before it.
    QApplication::setActiveWindow(second->window());
    EXPECT_EQ(app.menus().currentCanvas(), &second->canvas());
    ASSERT_NE(app.menus().commandDocument(), nullptr);
    EXPECT_EQ(app.menus().commandDocument()->canvas(), &second->canvas());

    // The layers or history window of the first document acts for it while it is key.
    QWidget auxiliary;
    // Ties the auxiliary window to the first document's window and canvas. Without this tie the
    // menu could not know which task the window serves.
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(&auxiliary, first->window(), &first->canvas(), false));
    QApplication::setActiveWindow(&auxiliary);
    EXPECT_EQ(app.menus().currentCanvas(), &first->canvas());

    // With no key window and nothing else current there is no canvas.
    QApplication::setActiveWindow(nullptr);
    // Removed along with the active window, so that no source of a canvas is left. Both lookups
    // must then return null, not the last canvas used.
    app.menus().currentCanvasProvider = nullptr;
    EXPECT_EQ(app.menus().currentCanvas(), nullptr);
    EXPECT_EQ(app.menus().commandDocument(), nullptr);
    for (ImageDocument* open : QList<ImageDocument*>(app.documentRegistry().imageDocuments()))
        delete open;
}

// The enabled state each item of `menu` shows when the menu opens, by item id.
std::map<QString, bool> enabledWhenShown(QMenu& menu) {
    // popup() shows the menu and returns at once, where exec() would block the test. The states
    // have to be read while the menu is open, because closing it may change them.
    menu.popup(QPoint(0, 0));
    // The key is the object name without its first five characters: "menu-save-project" gives
    // "save-project". Separators and items that open a submenu are left out.
    std::map<QString, bool> states;
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && !action->menu())
            states[action->objectName().mid(5)] = action->isEnabled();
    menu.close();
    return states;
}

TEST(MainMenuCommands, ItemsWithNothingToActOnAreDisabledWhileTheWorkspaceIsInFront) {
    ShellFixture fixture;
    fixture.services.showsWindows = true;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/in front.png"));
    ASSERT_NE(document, nullptr);
    document->window()->show();
    app.showHome();
    ASSERT_NE(app.home(), nullptr);
    QApplication::setActiveWindow(app.home());
    // No widget keeps the focus, so the states read below do not depend on a text field that could
    // take the editing commands.
    if (QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();
    // The situation under test: a document is open, yet with the workspace in front no canvas is
    // current.
    ASSERT_EQ(app.menus().currentCanvas(), nullptr);

    // The menu of the workspace window is the one its page row opens too.
    QMenu* file = app.menus().topLevelMenu(QStringLiteral("File"));
    QMenu* edit = app.menus().topLevelMenu(QStringLiteral("Edit"));
    QMenu* view = app.menus().topLevelMenu(QStringLiteral("View"));
    ASSERT_TRUE(file && edit && view);
    // The ids are read with at(), which throws for a missing one, so an item that vanished from
    // the menu cannot pass as disabled.
    const std::map<QString, bool> fileStates = enabledWhenShown(*file);
    for (const char* id : {"save-project", "save-project-as", "export-image"})
        EXPECT_FALSE(fileStates.at(QString::fromLatin1(id))) << id;
    for (const char* id : {"open", "paste-image", "close"})
        EXPECT_TRUE(fileStates.at(QString::fromLatin1(id))) << id;
    const std::map<QString, bool> editStates = enabledWhenShown(*edit);
    // Guards the loop after it, which would pass on an empty map. The table in the first test has
    // 17 Edit items besides the separators.
    EXPECT_GE(editStates.size(), 16u);
    // Paste alone stays: on the start page it opens the clipboard's image.
    for (const auto& [id, enabled] : editStates)
        EXPECT_EQ(enabled, id == QLatin1String("paste")) << id.toStdString();
    const std::map<QString, bool> viewStates = enabledWhenShown(*view);
    // Zoom commands need a canvas and are off, while Home works without one and stays on.
    EXPECT_FALSE(viewStates.at(QStringLiteral("fit")));
    EXPECT_FALSE(viewStates.at(QStringLiteral("actual-size")));
    EXPECT_TRUE(viewStates.at(QStringLiteral("home")));
    // Closed again, the items take their shortcuts as before: what those reach is known only when pressed.
    for (QAction* action : view->actions())
        EXPECT_TRUE(action->isEnabled() || action->objectName() == QLatin1String("menu-desktop-menu-pause"))
            << action->objectName().toStdString();

    // In front, the document's own window offers them, and they act on its document.
    QApplication::setActiveWindow(document->window());
    // The document's window has a menu bar of its own, found by its object name; this is the one a
    // user sees when that window is in front.
    auto* bar = document->window()->findChild<QMenuBar*>(QStringLiteral("main-menu"));
    ASSERT_NE(bar, nullptr);
    for (QAction* top : bar->actions()) {
        if (!top->menu())
            continue;
        const std::map<QString, bool> states = enabledWhenShown(*top->menu());
        // The ids belong to different menus, so a menu is asked just about those it holds.
        for (const char* id : {"save-project", "export-image", "fit", "actual-size", "duplicate", "layers",
                               "copy-image", "undo", "editing-history"})
            if (states.count(QString::fromLatin1(id))) {
                EXPECT_TRUE(states.at(QString::fromLatin1(id))) << id;
            }
    }
    // A zoom that is set by hand, so that the Fit item of this window has something to change; the
    // test needs no exact result.
    document->setZoom(3);
    auto* fit = bar->findChild<QAction*>(QStringLiteral("menu-fit"));
    ASSERT_NE(fit, nullptr);
    fit->trigger();
    EXPECT_NE(document->canvas().zoom(), 3);
    EXPECT_TRUE(fixture.alerts.empty());
    delete document;
}

} // namespace
} // namespace zavo

namespace zavo {
namespace {

using test::OneDisplayDesktop;

// Uses one session in two states. While it is paused, commands must not touch its overlay; once it
// runs, the same command clears it.
TEST(MainMenuCommands, ADisplayOverlayOfTheDesktopSessionIsEditedOnlyWhileTheSessionRuns) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    SceneModel model(std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(Scene()), center),
                     *fixture.defaults, center);
    CanvasView overlay(model, Size{100, 60}, std::nullopt, center);
    // One mark on the overlay makes both outcomes of clear-canvas visible: still 1 while paused,
    // none while running.
    ASSERT_TRUE(model.commit(test::adding(model.scene(), test::markAt(Tool::rectangle, 5, 5))));
    // The session is given a canvas that the test owns, and the menu finds it through the session,
    // with no provider set.
    auto desktop = std::make_unique<OneDisplayDesktop>(overlay);
    OneDisplayDesktop& session = *desktop;
    app.sessions().desktop = std::move(desktop);

    // A paused session is not the user's current task.
    session.isPaused = true;
    EXPECT_EQ(app.menus().currentCanvas(), nullptr);
    app.menus().runCommand("clear-canvas");
    // The mark survives, so the command was dropped rather than sent to the paused overlay.
    EXPECT_EQ(model.scene().marks().size(), 1);

    session.isPaused = false;
    EXPECT_EQ(app.menus().currentCanvas(), &overlay);
    // No document: the document commands find nothing; the canvas commands act on the overlay.
    EXPECT_EQ(app.menus().commandDocument(), nullptr);
    app.menus().runCommand("clear-canvas");
    EXPECT_TRUE(model.scene().marks().isEmpty());
    // The session refers to the local overlay, which is destroyed before the application. Putting
    // the idle session back keeps the application from holding a canvas that is gone.
    app.sessions().desktop = AppSessions::idle().desktop;
}

} // namespace
} // namespace zavo

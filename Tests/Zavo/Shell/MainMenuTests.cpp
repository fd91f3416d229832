/*
 * Runs the application's main menu against a real AppController and checks what each window's menu
 * bar holds, how its items are enabled, titled and bound to keys, and what they do when triggered.
 * Each test builds a ShellFixture, launches the app, then registers a TaskWindow or opens the home
 * or settings page. Menus and items are looked up by object name. Settings and recent files live
 * in the fixture's defaults, which the tests write both before and after launch. Changes that
 * reach the menus through the event loop are awaited with spinUntil before the result is read.
 */
#include "Document/ImageDocument.h"
#include "ImageSamples.h"
#include "Input/KeyPositions.h"
#include "Kit/ActionButton.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/OperationProgress.h"
#include "Settings/SettingsController.h"
#include "Settings/ShortcutRecorderController.h"
#include "Shell/MainMenu.h"
#include "Shell/RecentFiles.h"
#include "Shell/SettingsSession.h"
#include "ShellTestSupport.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using test::ShellFixture;

// A plain task window with a layout, as document windows are.
struct TaskWindow {
    // Constructed with the widget as its parent, the layout is installed on it and deleted with
    // it.
    TaskWindow() { new QVBoxLayout(&widget); }
    // Null until the window has been registered. Only direct children count, so a bar nested in a
    // page inside the window is not found.
    QMenuBar* bar() const { return widget.findChild<QMenuBar*>("main-menu", Qt::FindDirectChildrenOnly); }
    QWidget widget;
};

// Separators become "-", so one list comparison checks order and grouping together. Titles are the
// raw action texts, with any "&&" escape still in them.
QStringList titles(const QList<QAction*>& actions) {
    QStringList result;
    for (QAction* action : actions)
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// The search below the bar is recursive, so a submenu such as recent-files is found the same way
// as a top-level menu. The tests repeat the lookup after a rebuild instead of keeping the pointer.
QMenu* menu(const TaskWindow& window, const QString& id) {
    return window.bar() ? window.bar()->findChild<QMenu*>("menu-" + id) : nullptr;
}

// Menus and items share the "menu-" prefix; the type given to findChild tells them apart.
QAction* item(const TaskWindow& window, const QString& id) {
    return window.bar() ? window.bar()->findChild<QAction*>("menu-" + id) : nullptr;
}

TEST(MainMenu, EveryTaskWindowCarriesTheWholeMenu) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    TaskWindow first;
    TaskWindow second;
    app.menus().registerTaskWindow(&first.widget);
    app.menus().registerTaskWindow(&second.widget);
    for (const TaskWindow* window : {&first, &second}) {
        ASSERT_NE(window->bar(), nullptr);
        EXPECT_EQ(titles(window->bar()->actions()),
                  QStringList({"Zavo", "File", "Edit", "Capture", "Clipboard", "View", "Window", "Help"}));
    }
    EXPECT_EQ(titles(menu(first, "file")->actions()),
              QStringList({"Open image or project…", "Paste image", "Recent files", "-", "Save project",
                           "Save project as…", "Export image…", "Close"}));
    EXPECT_EQ(titles(menu(first, "application")->actions()),
              QStringList({"About Zavo", "Check updates…", "Settings…", "-", "Hide Zavo", "Quit app"}));

    // The product's Command key is Ctrl, its Option key Alt.
    const struct {
        const char* id;
        // An empty sequence states that the item must exist but carry no shortcut, as for
        // capture-region and about.
        QKeySequence shortcut;
    } keys[] = {
        {"open", QKeySequence("Ctrl+O")},
        {"paste-image", QKeySequence("Ctrl+Shift+V")},
        {"save-project", QKeySequence("Ctrl+S")},
        {"save-project-as", QKeySequence("Ctrl+Shift+S")},
        {"export-image", QKeySequence("Ctrl+Shift+E")},
        {"close", QKeySequence("Ctrl+W")},
        {"settings", QKeySequence("Ctrl+,")},
        {"quit", QKeySequence("Ctrl+Q")},
        {"redo", QKeySequence("Ctrl+Shift+Z")},
        {"copy-style", QKeySequence("Ctrl+Alt+C")},
        {"clipboard-history", QKeySequence("Ctrl+Shift+H")},
        {"capture-region", QKeySequence()},
        {"about", QKeySequence()},
    };
    for (const auto& key : keys) {
        QAction* action = item(first, key.id);
        ASSERT_NE(action, nullptr) << key.id;
        EXPECT_EQ(action->shortcut(), key.shortcut) << key.id;
    }

    // Commands of other subsystems reach them through their handler; without one nothing happens.
    int saves = 0;
    // The key is the item's id without the "menu-" prefix.
    app.menus().commandHandlers["save-project"] = [&] {
        ++saves;
    };
    // Built again once the handler is in place, so the items looked up next come from a build that
    // could see it.
    app.menus().setupMenu();
    item(second, "save-project")->trigger();
    item(second, "export-image")->trigger();
    // QAction::trigger does nothing on a disabled action, so a count of 1 also shows that
    // save-project is enabled. The export-image trigger must not add to it.
    EXPECT_EQ(saves, 1);
}

TEST(MainMenu, RecentFilesShowTheNewestTwelveUnlessPrivate) {
    ShellFixture fixture;
    // Recorded oldest first, which makes number 20 the newest. The "&" in the name tests the
    // escaping of titles.
    for (int index = 1; index <= 20; ++index)
        RecentFiles::record(*fixture.defaults, QStringLiteral("/f/A&B %1.png").arg(index));
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    TaskWindow window;
    app.menus().registerTaskWindow(&window.widget);

    // Twelve entries, from 20 down to 9; 1 to 8 fall off the end. The ampersand is doubled because
    // Qt reads a single one in an action's text as a mnemonic mark.
    QStringList expected;
    for (int index = 20; index > 8; --index)
        expected.append(QStringLiteral("A&&B %1.png").arg(index));
    EXPECT_EQ(titles(menu(window, "recent-files")->actions()), expected);
    EXPECT_TRUE(menu(window, "recent-files")->menuAction()->isEnabled());

    // An empty list is shown disabled rather than opening onto nothing.
    fixture.defaults->set("privacySession", true);
    // The menus learn of the changed default through the event loop, so wait for their own flag
    // before looking at the entries.
    ASSERT_TRUE(test::spinUntil([&] { return app.menus().menuPrivacySession(); }, 2000));
    ASSERT_NE(menu(window, "recent-files"), nullptr);
    EXPECT_TRUE(menu(window, "recent-files")->actions().isEmpty());
    EXPECT_FALSE(menu(window, "recent-files")->menuAction()->isEnabled());

    // Ending the session brings the entries back: the private menu was empty although the stored
    // list was kept.
    fixture.defaults->set("privacySession", false);
    ASSERT_TRUE(test::spinUntil([&] { return !app.menus().menuPrivacySession(); }, 2000));
    // value(0) gives null for an empty list instead of reading out of range, which the assertion
    // then reports.
    QAction* newest = menu(window, "recent-files")->actions().value(0);
    ASSERT_NE(newest, nullptr);

    // Chosen after a privacy session began (the menu not yet rebuilt), the entry opens nothing.
    fixture.defaults->set("privacySession", true);
    // No events run between setting the default and this trigger, so the entry itself has to
    // notice the session.
    newest->trigger();
    EXPECT_TRUE(app.operations().isEmpty());
    EXPECT_TRUE(app.files().pendingLaunchURLs().isEmpty());
}

// Items that would do nothing are shown disabled: no recent file yet, no background task running.
TEST(MainMenu, RecentFilesAndBackgroundTasksAreDisabledWithNothingBehindThem) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    TaskWindow window;
    app.menus().registerTaskWindow(&window.widget);
    ASSERT_NE(menu(window, "recent-files"), nullptr);
    EXPECT_FALSE(menu(window, "recent-files")->menuAction()->isEnabled());

    // The item's state is read between the signals the menu sends on opening and closing. Emitting
    // them by hand runs whatever is connected to them without a popup on screen.
    const auto shownEnabled = [&] {
        QMenu* view = menu(window, "view");
        emit view->aboutToShow();
        const bool enabled = item(window, "background-tasks")->isEnabled();
        emit view->aboutToHide();
        return enabled;
    };
    EXPECT_FALSE(shownEnabled());
    std::shared_ptr<OperationProgress> operation = app.operations().beginOperation("Saving project…", "Shot");
    EXPECT_TRUE(shownEnabled());
    operation->finish();
    EXPECT_FALSE(shownEnabled());

    RecentFiles::record(*fixture.defaults, "/f/report.png");
    app.menus().setupMenu();
    EXPECT_TRUE(menu(window, "recent-files")->menuAction()->isEnabled());
}

TEST(MainMenu, ALanguageChangeRebuildsEveryTitleButNames) {
    ShellFixture fixture;
    RecentFiles::record(*fixture.defaults, "/f/report.png");
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    TaskWindow window;
    app.menus().registerTaskWindow(&window.widget);
    // Opened before the language changes, so its controls already exist in the old language.
    ImageDocument* document =
        app.openings().openImageDocument(test::tracedImage(40, 30), QStringLiteral("/f/open.png"));
    ASSERT_NE(document, nullptr);
    fixture.localizer.setChoice(LocaleChoice::chinese);
    app.launch().refreshLanguage();
    EXPECT_EQ(titles(window.bar()->actions()).mid(0, 2), QStringList({"Zavo", "文件"}));
    EXPECT_EQ(item(window, "save-project")->text(), "保存工程");
    EXPECT_EQ(titles(menu(window, "recent-files")->actions()), QStringList{"report.png"});
    // Open documents build their controls again in the new language.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Widgets discarded with deleteLater stay children until their deferred delete runs. Flushing
    // those events first keeps this lookup from returning a selector that is about to go.
    auto* chooser = document->window()->findChild<QComboBox*>(QStringLiteral("workspace-document-selector"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->accessibleName(), "打开的文档");
    delete document;
}

TEST(MainMenu, WindowMenuListsOpenDocuments) {
    ShellFixture fixture;
    // A document without a window that counts how often it is shown, which is how the test sees a
    // menu item take effect.
    struct Document : OpenDocument {
        QString name;
        int shows = 0;
        std::optional<QString> projectURL() const override { return std::nullopt; }
        QString displayName() const override { return name; }
        void show() override { ++shows; }
        bool isDirty() const override { return false; }
        QWidget* window() const override { return nullptr; }
    };
    std::vector<std::shared_ptr<Document>> made;
    // Set before the first fixture.app() call. The test keeps its own reference to each document
    // in order of creation, so made[0] is "One" and made[1] is "Two".
    fixture.services.makeDocument = [&](LoadedDocument loaded) {
        auto document = std::make_shared<Document>();
        document->name = loaded.name;
        made.push_back(document);
        return document;
    };
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    TaskWindow window;
    app.menus().registerTaskWindow(&window.widget);
    const QByteArray data = test::encoded(test::tracedImage(2, 2));
    for (const QString& name : {QStringLiteral("One"), QStringLiteral("Two")}) {
        app.files().importImageData(data, name);
        // Each import is an operation; letting it end before the next one starts fixes the order
        // in the menu.
        ASSERT_TRUE(test::spinUntil([&] { return app.operations().isEmpty(); }));
    }
    ASSERT_EQ(titles(menu(window, "window")->actions()), QStringList({"One", "Two"}));
    // Opening may already have shown the document, so only the increase is compared.
    const int shows = made[1]->shows;
    menu(window, "window")->actions()[1]->trigger();
    EXPECT_EQ(made[1]->shows, shows + 1);

    app.documentRegistry().close(made[0].get());
    // The document is still alive in made, so its entry goes because it was closed in the
    // registry, not because it was destroyed.
    EXPECT_EQ(titles(menu(window, "window")->actions()), QStringList{"Two"});
}

// Each button of a page's menu row pops up the main menu's menu of its name, 4 points below itself.
// The shortcut recorder of Settings refuses a global shortcut that a main-menu command uses: it looks in the
// program's main menu, as the settings page carries none of its own.
TEST(MainMenu, AGlobalShortcutMayNotTakeTheKeysOfAMenuCommand) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.workspace().showSection(ProductNavigationSection::settings);
    // The cast gives null for any other kind of session, and the assertion on settings below
    // catches that as well.
    auto* session = dynamic_cast<SettingsSession*>(app.sessions().settings.get());
    SettingsController* settings = session ? session->controller() : nullptr;
    ASSERT_NE(settings, nullptr);
    settings->selectCategory(SettingsController::Category::shortcuts);
    ActionButton* record = settings->recordButton(GlobalAction::region);
    ASSERT_NE(record, nullptr);
    record->click();
    QCoreApplication::processEvents();
    ShortcutRecorderController* recorder = settings->shortcutRecorder();
    ASSERT_TRUE(recorder && recorder->window());

    // Ctrl+Q as the X server reports it: the key's position (stored code 12), Control held.
    const auto evdev = keypositions::evdevCode(12);
    // The lookup may find no code, and the result is dereferenced in the event below.
    ASSERT_TRUE(evdev);
    // The key's position travels as the native scan code, the evdev code plus the X11 offset.
    // Native virtual key and modifiers are 0 and the text is empty.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, *evdev + keypositions::x11KeycodeOffset,
                    0, 0, QString());
    // sendEvent delivers straight to the given receiver without following focus, so the focused
    // widget is picked here, or the window itself if none has focus.
    QWidget* target =
        recorder->window()->focusWidget() ? recorder->window()->focusWidget() : recorder->window();
    QApplication::sendEvent(target, &press);
    EXPECT_EQ(recorder->state(), ShortcutRecorderController::State::conflict);
    EXPECT_TRUE(recorder->statusText().startsWith(
        QStringLiteral("This shortcut is used by an app menu command: Quit app")))
        << recorder->statusText().toStdString();
    settings->stopRecording();
}

TEST(MainMenu, ThePageMenuRowPopsUpTheMainMenusMenus) {
    ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.showHome();
    QWidget* home = app.home();
    ASSERT_NE(home, nullptr);
    const auto* bar = home->findChild<QMenuBar*>(QStringLiteral("main-menu"));
    ASSERT_NE(bar, nullptr);
    for (const char* name : {"file", "edit", "view", "help"}) {
        SCOPED_TRACE(name);
        auto* button = home->findChild<ActionButton*>(QStringLiteral("product-menu-") + name);
        ASSERT_NE(button, nullptr);
        QMenu* expected = bar->findChild<QMenu*>(QStringLiteral("menu-") + name);
        ASSERT_NE(expected, nullptr);
        button->click();
        // Compared by pointer: the button must open the very menu that the bar owns, not a copy
        // with the same items.
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::activePopupWidget() == expected; }));
        // Measured from the button's lower left corner in screen coordinates: a button 30 high
        // puts the menu at its local point (0, 34).
        EXPECT_EQ(expected->pos(), button->mapToGlobal(QPoint(0, button->height() + 4)));
        // Closed so that the next button starts with no popup open.
        expected->close();
    }
}

} // namespace
} // namespace zavo

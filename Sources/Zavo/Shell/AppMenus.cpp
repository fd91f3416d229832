/*
 * Builds the main menu as a description and installs a copy of it in every task window. Entries
 * either call the application directly, look up a handler by command id, or go to whatever has the
 * focus. Titles, recent files, documents and displays are fixed when the description is built,
 * while callbacks and availability checks look at the current state, so a change in the lists
 * needs a new build through setupMenu. Desktop pause items are registered after each installation
 * to be updated in place. The class also filters the windows' events to report closing ones.
 */
#include "Shell/AppMenus.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/ScreenCaptureBackend.h"
#include "Document/DocumentRegistry.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppActivation.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/AppQuit.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureLibraries.h"
#include "Shell/CaptureResults.h"
#include "Shell/FileOpening.h"
#include "Shell/HelpCommands.h"
#include "Shell/RecentFiles.h"
#include "Shell/TaskHistories.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <optional>

Q_LOGGING_CATEGORY(menuLog, "zavo.menu")

namespace zavo {

namespace {

constexpr Qt::KeyboardModifiers command = Qt::ControlModifier;
// The extra modifiers let one letter serve several commands: in the Edit menu, C with commandShift
// copies the image and C with commandOption copies the style, beside the plain Copy.
constexpr Qt::KeyboardModifiers commandShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers commandOption = Qt::ControlModifier | Qt::AltModifier;

// The target of a standard edit command: the focused control or the nearest view holding it that takes
// `slot` (a page answers for the buttons on it, as a paste on the start page opens the image pasted),
// else the canvas of the window in front, as typing would.
QObject* editTarget(const QPointer<AppMenus>& menus, const char* slot) {
    // Qt's method lookup wants the full signature, so "copy" becomes "copy()", and only a slot or
    // invokable method that can be called without arguments matches. The calls made later by
    // invokeMethod take the bare name, which is why the parentheses are added here and not by the
    // callers.
    const QByteArray signature = QByteArray(slot) + "()";
    for (QWidget* view = QApplication::focusWidget(); view; view = view->parentWidget()) {
        if (view->metaObject()->indexOfMethod(signature.constData()) >= 0)
            return view;
        // The window itself has been tested by now. Going on would lead from a dialog to the
        // window it belongs to, and a command meant for the dialog would act on the page behind
        // it.
        if (view->isWindow())
            break;
    }
    // Reached when nothing is focused or no view up to the window takes the slot. The canvas is
    // returned without the slot test; null means the command has no target.
    return menus ? menus->currentCanvas() : nullptr;
}

// The six standard edit commands go to their edit target; without one their items are disabled.
MenuEntry toFocus(QPointer<AppMenus> menus, const QString& id, const QString& title, const char* slot,
                  const QString& key) {
    MenuEntry entry = MenuEntry::command(
        id, title,
        [menus, slot] {
            // The target is found afresh when the item is chosen, because the focus may have moved
            // since the availability check. The slot is captured as a bare pointer, so callers
            // must pass a string that outlives the menu, such as a literal.
            if (QObject* target = editTarget(menus, slot))
                QMetaObject::invokeMethod(target, slot);
        },
        key);
    entry.available = [menus, slot] {
        return editTarget(menus, slot) != nullptr;
    };
    return entry;
}

// Undo and redo: the title and shortcut the canvas's shared commands show; on a canvas they are its shared
// commands, offered whatever the task's bars show.
MenuEntry sharedCommand(QPointer<AppMenus> menus, const QString& id, EditingCommand command,
                        const char* slot) {
    const EditingCommandActions::Description& shared = EditingCommandActions::describe(command);
    const auto run = [menus, command, slot] {
        // A focused text field has its own undo slot and is found before the canvas, so undo while
        // typing in it reverts the text. Only when the target is a canvas does the shared history
        // step run; anything else gets its slot invoked by name.
        QObject* target = editTarget(menus, slot);
        if (auto* canvas = qobject_cast<CanvasView*>(target))
            runCanvasHistoryStep(*canvas, command);
        else if (target)
            QMetaObject::invokeMethod(target, slot);
    };
    MenuEntry entry = MenuEntry::command(id, QString::fromLatin1(shared.title), run,
                                         QString::fromLatin1(shared.key), shared.modifiers);
    entry.available = [menus, slot] {
        return editTarget(menus, slot) != nullptr;
    };
    return entry;
}

// The desktop pause item is the one item updated in place, by the session's change notice.
QList<QAction*> desktopPauseItems(QMenuBar* bar) {
    // The object name contains the id desktop-menu-pause that desktopPauseMenuEntry gives the
    // entry. The two must stay in step, or the items are not found and their titles no longer
    // follow the session.
    return bar ? bar->findChildren<QAction*>(QStringLiteral("menu-desktop-menu-pause")) : QList<QAction*>();
}

// An item whose command is the handler installed under its id, looked up when chosen.
MenuEntry handledItem(QPointer<AppMenus> menus, const QString& id, const QString& title,
                      const QString& key = {}, Qt::KeyboardModifiers modifiers = command) {
    MenuEntry entry = MenuEntry::command(
        id, title,
        [menus, id] {
            // Resolving the id this late means a handler installed or replaced after the menu was
            // built takes effect without a rebuild.
            if (menus)
                menus->runCommand(id);
        },
        key, modifiers);
    entry.available = [menus, id] {
        return menus && menus->canRunCommand(id);
    };
    return entry;
}

// "Background tasks…" brings the running operations' panels forward; with none running it would do
// nothing, so the menu shows it disabled.
MenuEntry backgroundTasksEntry(QPointer<AppController> self) {
    MenuEntry entry =
        MenuEntry::command(QStringLiteral("background-tasks"), QStringLiteral("Background tasks…"), [self] {
            if (self)
                self->operations().showOperations();
        });
    entry.available = [self] {
        return self && !self->operations().isEmpty();
    };
    return entry;
}

// "Recent files": empty during a privacy session.
std::vector<MenuEntry> recentFileEntries(QPointer<AppController> self, bool privacySession) {
    std::vector<MenuEntry> recent;
    // Returning no entries also makes the caller disable the submenu, so the file names are not in
    // the menu at all during a privacy session.
    if (privacySession || !self)
        return recent;
    for (const QString& path : RecentFiles::newest(self->defaults(), RecentFiles::menuLimit)) {
        // Only the file name is shown, but the callback keeps the full path, so two files of the
        // same name in different folders look alike and still open correctly.
        MenuEntry entry =
            MenuEntry::command(QStringLiteral("recent-file"), QFileInfo(path).fileName(), [self, path] {
                // The privacy session may have begun since the build.
                if (!self || self->defaults().boolForKey(preferenceKeys::privacySession))
                    return;
                self->files().openFiles({path});
            });
        // A file name is not a text key and must be shown exactly as it is, so it is kept out of
        // translation.
        entry.translated = false;
        recent.push_back(std::move(entry));
    }
    return recent;
}

// "Capture", with a display chooser when there is more than one display.
std::vector<MenuEntry> captureEntries(QPointer<AppMenus> menus, QPointer<AppController> self) {
    std::vector<MenuEntry> capture{
        handledItem(menus, QStringLiteral("capture-scrolling"), QStringLiteral("Scrolling capture…")),
        handledItem(menus, QStringLiteral("capture-region"), QStringLiteral("Capture region")),
        handledItem(menus, QStringLiteral("capture-window"), QStringLiteral("Capture window…")),
        handledItem(menus, QStringLiteral("capture-full-screen"), QStringLiteral("Capture full screen")),
        handledItem(menus, QStringLiteral("repeat-region"), QStringLiteral("Repeat last region")),
        handledItem(menus, QStringLiteral("repeat-window"), QStringLiteral("Repeat last window")),
        handledItem(menus, QStringLiteral("cancel-capture"), QStringLiteral("Cancel capture")),
    };
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With a single display the chooser would repeat "Capture full screen", so it is left out.
    if (screens.size() > 1) {
        std::vector<MenuEntry> displays;
        for (int index = 0; index < screens.size(); ++index) {
            // Ids follow the position in the screen list: two displays give capture-display-0 and
            // capture-display-1. The position is not used for capturing, because it can shift when
            // a display is removed.
            const QString id = QStringLiteral("capture-display-") + QString::number(index);
            // The display is named by its number at build time; one unplugged since is reported by the
            // capture rather than replaced by another.
            const std::uint32_t display = platform::displayNumber(screens[index]->name());
            MenuEntry entry = MenuEntry::command(id, screens[index]->name(), [self, display] {
                if (self)
                    self->capture(CaptureKind::fullScreen, display);
            });
            entry.translated = false;
            displays.push_back(std::move(entry));
        }
        capture.push_back(MenuEntry::submenu(QStringLiteral("choose-display"),
                                             QStringLiteral("Choose display"), std::move(displays)));
    }
    return capture;
}

// "Window": the open documents, by name.
std::vector<MenuEntry> documentWindowEntries(const DocumentRegistry& documents) {
    std::vector<MenuEntry> windows;
    for (const auto& document : documents.documents()) {
        // The menu must not keep a closed document alive. Choosing its item after the document has
        // gone fails the lock and does nothing.
        std::weak_ptr<OpenDocument> weak = document;
        MenuEntry entry =
            MenuEntry::command(QStringLiteral("window-document"), document->displayName(), [weak] {
                if (const auto open = weak.lock())
                    open->show();
            });
        entry.translated = false;
        windows.push_back(std::move(entry));
    }
    return windows;
}

} // namespace

// The flag starts from the stored preference, so privacySessionMayHaveChanged compares against a
// real value even before the first build.
AppMenus::AppMenus(AppController& app)
    : app_(app), menuPrivacySession_(app.defaults().boolForKey(preferenceKeys::privacySession)) {}

AppMenus::~AppMenus() {
    // The observer is added only with the first pause item, so there may be no token to give back.
    if (observesDesktopPauseMenus_)
        app_.notifications().removeObserver(desktopPauseToken_);
}

// A command is available unless a check says otherwise: an id without a check, or with an empty
// one, gives true. "settings" has none and stays enabled, while "fit" asks whether the current
// canvas belongs to a document.
bool AppMenus::canRunCommand(const QString& id) const {
    const auto check = commandAvailability.find(id);
    return check == commandAvailability.end() || !check->second || check->second();
}

// Availability is not asked again here, so a handler has to cope with a missing target itself, as
// "duplicate" does when there is no canvas.
void AppMenus::runCommand(const QString& id) {
    const auto handler = commandHandlers.find(id);
    if (handler == commandHandlers.end() || !handler->second) {
        // A command whose subsystem is not there does nothing, as one without a target does.
        qCInfo(menuLog).noquote() << "no handler for" << id;
        return;
    }
    handler->second();
}

// Produces a snapshot for the current state and installs nothing. It relies on menuPrivacySession_
// for the recent files, so setupMenu refreshes that flag before calling it.
MenuDescription AppMenus::mainMenuDescription() {
    QPointer<AppMenus> menus(this);
    QPointer<AppController> self(&app_);
    // Every callback holds the application object weakly; a menu outliving it does nothing.
    // `method` is a member function or a callable taking the application object.
    const auto call = [self](auto method) {
        // std::invoke accepts both forms of callable with the same syntax. The method is copied
        // into the callback, which outlives this function.
        return [self, method] {
            if (self)
                std::invoke(method, *self.data());
        };
    };
    const auto item = [&](const QString& id, const QString& title, const QString& key = {},
                          Qt::KeyboardModifiers modifiers = command) {
        return handledItem(menus, id, title, key, modifiers);
    };
    MenuEntry recent = MenuEntry::submenu(QStringLiteral("recent-files"), QStringLiteral("Recent files"),
                                          recentFileEntries(self, menuPrivacySession_));
    // An empty list would open onto nothing: it is shown disabled instead.
    recent.enabled = !recent.entries.empty();
    std::vector<MenuEntry> capture = captureEntries(menus, self);
    std::vector<MenuEntry> windows = documentWindowEntries(app_.documentRegistry());

    return {
        MenuEntry::submenu(
            QStringLiteral("application"), QStringLiteral("Zavo"),
            {
                MenuEntry::command(QStringLiteral("about"), QStringLiteral("About Zavo"),
                                   call([](AppController& app) { app.help().about(); })),
                item(QStringLiteral("check-updates"), QStringLiteral("Check updates…")),
                item(QStringLiteral("settings"), QStringLiteral("Settings…"), QStringLiteral(",")),
                MenuEntry::separator(),
                item(QStringLiteral("hide"), QStringLiteral("Hide Zavo"), QStringLiteral("H")),
                MenuEntry::command(QStringLiteral("quit"), QStringLiteral("Quit app"),
                                   call([](AppController& app) { app.quit().requestQuit(); }),
                                   QStringLiteral("Q")),
            }),
        MenuEntry::submenu(
            QStringLiteral("file"), QStringLiteral("File"),
            {
                MenuEntry::command(QStringLiteral("open"), QStringLiteral("Open image or project…"),
                                   call([](AppController& app) { app.files().openPanel(); }),
                                   QStringLiteral("O")),
                MenuEntry::command(QStringLiteral("paste-image"), QStringLiteral("Paste image"),
                                   call([](AppController& app) { app.files().pasteImage(); }),
                                   QStringLiteral("V"), commandShift),
                std::move(recent),
                MenuEntry::separator(),
                item(QStringLiteral("save-project"), QStringLiteral("Save project"), QStringLiteral("S")),
                item(QStringLiteral("save-project-as"), QStringLiteral("Save project as…"),
                     QStringLiteral("S"), commandShift),
                item(QStringLiteral("export-image"), QStringLiteral("Export image…"), QStringLiteral("E"),
                     commandShift),
                MenuEntry::command(
                    QStringLiteral("close"), QStringLiteral("Close"),
                    [] {
                        // The window is looked up when the item is chosen, and none may be active.
                        // QWidget::close sends a close event, so the window can still refuse, and
                        // this class's event filter sees it too.
                        if (QWidget* key = QApplication::activeWindow())
                            key->close();
                    },
                    QStringLiteral("W")),
            }),
        MenuEntry::submenu(
            QStringLiteral("edit"), QStringLiteral("Edit"),
            {
                sharedCommand(menus, QStringLiteral("undo"), EditingCommand::undo, "undo"),
                sharedCommand(menus, QStringLiteral("redo"), EditingCommand::redo, "redo"),
                toFocus(menus, QStringLiteral("cut"), QStringLiteral("Cut"), "cut", QStringLiteral("X")),
                toFocus(menus, QStringLiteral("copy"), QStringLiteral("Copy"), "copy", QStringLiteral("C")),
                toFocus(menus, QStringLiteral("paste"), QStringLiteral("Paste"), "paste",
                        QStringLiteral("V")),
                toFocus(menus, QStringLiteral("select-all"), QStringLiteral("Select all"), "selectAll",
                        QStringLiteral("A")),
                MenuEntry::separator(),
                item(QStringLiteral("copy-image"), QStringLiteral("Copy image"), QStringLiteral("C"),
                     commandShift),
                item(QStringLiteral("duplicate"), QStringLiteral("Duplicate"), QStringLiteral("D")),
                item(QStringLiteral("bring-to-front"), QStringLiteral("Bring to front")),
                item(QStringLiteral("send-to-back"), QStringLiteral("Send to back")),
                item(QStringLiteral("renumber"), QStringLiteral("Renumber")),
                item(QStringLiteral("copy-style"), QStringLiteral("Copy style"), QStringLiteral("C"),
                     commandOption),
                item(QStringLiteral("paste-style"), QStringLiteral("Paste style"), QStringLiteral("V"),
                     commandOption),
                MenuEntry::separator(),
                item(QStringLiteral("editing-history"), QStringLiteral("Editing history")),
                item(QStringLiteral("layers"), QStringLiteral("Layers")),
                item(QStringLiteral("restore-initial"), QStringLiteral("Restore initial")),
                item(QStringLiteral("clear-canvas"), QStringLiteral("Clear canvas")),
            }),
        MenuEntry::submenu(QStringLiteral("capture"), QStringLiteral("Capture"), std::move(capture)),
        MenuEntry::submenu(QStringLiteral("clipboard"), QStringLiteral("Clipboard"),
                           {item(QStringLiteral("clipboard-history"), QStringLiteral("Clipboard history…"),
                                 QStringLiteral("H"), commandShift)}),
        MenuEntry::submenu(
            QStringLiteral("view"), QStringLiteral("View"),
            {
                item(QStringLiteral("desktop-annotation"), QStringLiteral("Desktop annotation")),
                item(QStringLiteral("find-toolbar"), QStringLiteral("Find toolbar")),
                MenuEntry::command(QStringLiteral("home"), QStringLiteral("Home"),
                                   call([](AppController& app) { app.showHome(); })),
                item(QStringLiteral("fit"), QStringLiteral("Fit")),
                item(QStringLiteral("actual-size"), QStringLiteral("100%")),
                MenuEntry::command(QStringLiteral("screenshot-history"),
                                   QStringLiteral("Screenshot history…"),
                                   call([](AppController& app) { app.libraries().showHistory(); })),
                MenuEntry::command(QStringLiteral("recover-drafts"), QStringLiteral("Recover drafts…"),
                                   call([](AppController& app) { app.libraries().recoverDrafts(); })),
                desktopPauseMenuEntry(),
                backgroundTasksEntry(self),
            }),
        MenuEntry::submenu(QStringLiteral("window"), QStringLiteral("Window"), std::move(windows)),
        MenuEntry::submenu(
            QStringLiteral("help"), QStringLiteral("Help"),
            {
                MenuEntry::command(QStringLiteral("practice"), QStringLiteral("Practice"),
                                   call([](AppController& app) { app.help().openPractice(); })),
                MenuEntry::command(QStringLiteral("quick-start"), QStringLiteral("Quick start"),
                                   call([](AppController& app) { app.help().quickStart(); })),
                MenuEntry::command(
                    QStringLiteral("permissions"), QStringLiteral("Permissions and setup"),
                    call([](AppController& app) { app.authorization().showAuthorizationGuide(); })),
            }),
    };
}

void AppMenus::setupMenu() {
    // Must come before the description is built, which reads the flag; it also records the state
    // that later changes are compared with.
    menuPrivacySession_ = app_.defaults().boolForKey(preferenceKeys::privacySession);
    ++menuBuilds_;
    // Linux has no menu bar of the application as such: every task window carries its own copy.
    QList<QWidget*> windows;
    if (app_.home())
        windows.append(app_.home());
    for (const auto& document : app_.documentRegistry().documents())
        if (QWidget* window = document->window())
            windows.append(window);
    // Windows destroyed since the last build have left null pointers behind. They are dropped
    // first, so that the loop adds only live windows.
    taskWindows_.removeAll(nullptr);
    for (const QPointer<QWidget>& window : taskWindows_)
        windows.append(window.data());
    if (windows.isEmpty())
        return;
    // Built once and shared by all windows, so their menus agree and the lists are read a single
    // time.
    const MenuDescription description = mainMenuDescription();
    QList<QWidget*> done;
    for (QWidget* window : windows) {
        // A window can be listed twice: mainMenuBar may register the home window as a task window
        // as well. For home, document, home the menu is installed twice, not three times.
        if (done.contains(window))
            continue;
        done.append(window);
        for (QAction* item : desktopPauseItems(MainMenu::install(*window, description, app_.localizer())))
            registerDesktopPauseMenuItem(item);
        // Repeating this on every build is harmless: Qt moves a filter that is already installed
        // rather than adding it a second time, so a close is reported once.
        window->installEventFilter(this);
    }
}

// Rebuilds only when the preference differs from the one the menu was built with. setupMenu stores
// the new value, so further calls without a change cost one comparison.
void AppMenus::privacySessionMayHaveChanged() {
    if (app_.defaults().boolForKey(preferenceKeys::privacySession) != menuPrivacySession_)
        setupMenu();
}

// Gives a window its menu at once instead of waiting for the next full build, and remembers it for
// later builds. Null and already registered windows are ignored. The list holds weak pointers, so
// a window need not be taken off when it is destroyed.
void AppMenus::registerTaskWindow(QWidget* window) {
    if (!window || taskWindows_.contains(window))
        return;
    taskWindows_.append(window);
    for (QAction* item :
         desktopPauseItems(MainMenu::install(*window, mainMenuDescription(), app_.localizer())))
        registerDesktopPauseMenuItem(item);
    window->installEventFilter(this);
}

// Returns the first menu bar found, trying the home window before the task windows in the order
// they were registered. This lookup can have a side effect: a home window without a menu is
// registered and gets one. Null means that no window carries a menu.
QMenuBar* AppMenus::mainMenuBar() {
    QList<QWidget*> windows;
    if (QWidget* home = app_.home()) {
        // The workspace window carries the menu from its first showing; a row built before that still
        // finds it.
        if (!home->findChild<QMenuBar*>(QStringLiteral("main-menu")))
            registerTaskWindow(home);
        windows.append(home);
    }
    taskWindows_.removeAll(nullptr);
    for (const QPointer<QWidget>& window : taskWindows_)
        windows.append(window.data());
    for (QWidget* window : windows)
        if (auto* bar = window->findChild<QMenuBar*>(QStringLiteral("main-menu")))
            return bar;
    return nullptr;
}

// The title is compared exactly with the one the menu shows, so the caller must pass the text in
// the interface language, not an id. Without a menu bar or a match the result is null.
QMenu* AppMenus::topLevelMenu(const QString& title) {
    if (const QMenuBar* bar = mainMenuBar())
        for (QAction* item : bar->actions())
            if (item->menu() && item->menu()->title() == title)
                return item->menu();
    return nullptr;
}

// Runs before the window handles its own close event, so the activation code hears of the close
// while the window still exists and may yet refuse. The widget test makes the cast valid. The base
// class returns false, which lets the event go on to the window.
bool AppMenus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType())
        app_.activation().windowWillClose(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace zavo

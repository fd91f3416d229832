#pragma once

#include "Shell/MainMenu.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace zavo {

class AppController;
class OpenDocument;

// The main menu: the description every task window's menu bar is built from, the windows that carry it,
// the commands of its items and the canvas they act on, and the desktop pause item updated in place.
// Owned by the application object.
class AppMenus : public QObject {
    Q_OBJECT
public:
    explicit AppMenus(AppController& app);
    ~AppMenus() override;

    // Builds the main menu on every task window and records the privacy-session value it was built with.
    void setupMenu();
    int menuBuilds() const { return menuBuilds_; }
    bool menuPrivacySession() const { return menuPrivacySession_; }
    // Builds the menu again when the privacy session changed since the last build.
    void privacySessionMayHaveChanged();
    // The description every task window's menu bar is built from.
    MenuDescription mainMenuDescription();
    // A window that shows the main menu from now on; the menu is rebuilt on it with every change.
    void registerTaskWindow(QWidget* window);
    // The main menu's top-level menu with this translated title, as the workspace window carries it (the
    // menu row of the workspace pages and the windows beside them opens it); null when there is none.
    QMenu* topLevelMenu(const QString& title);
    // The main menu's bar as the workspace window carries it (every task window's is the same); null
    // when there is none. The shortcut recorder looks there for commands that use the same keys.
    QMenuBar* mainMenuBar();

    // The canvas a menu command acts on, and the open document that canvas belongs to.
    QObject* currentCanvas() const;
    // The same, as though `key` were the key window.
    QObject* canvasFor(QWidget* key) const;
    OpenDocument* commandDocument() const;
    // Capture panels and sessions built elsewhere name their canvas here when theirs is current.
    std::function<QObject*()> currentCanvasProvider;
    // Commands of subsystems built elsewhere, by menu item id ("capture-region", "save-project"...);
    // an item without a handler does nothing.
    std::map<QString, std::function<void()>> commandHandlers;
    void runCommand(const QString& id);
    // Whether the command under `id` would act now, for those that need a canvas or a document: their
    // items are disabled while nothing is there to act on. A command without an entry always can.
    std::map<QString, std::function<bool()>> commandAvailability;
    bool canRunCommand(const QString& id) const;
    // Gives every main-menu item without a command of its own subsystem the command it runs; last, after
    // the subsystems have installed theirs (AppMenuCommands.cpp).
    void installCommands();

    // The menu's "Hide Zavo": hides the program until the user brings it back.
    void hideApplicationByUser();
    // The desktop pause item: registered so that a session change updates it in place, and its command.
    void registerDesktopPauseMenuItem(QAction* item);
    void toggleDesktopPause();

protected:
    // Watches the closing of the task windows that carry the main menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives "Export image…" and "Copy image" their document commands.
    void installOutputCommands();
    // The desktop pause item in its current state.
    MenuEntry desktopPauseMenuEntry();
    void refreshDesktopPauseMenuItems();
    // Whether the desktop pause item can act now: a session runs and is not suspended.
    bool desktopPauseEnabled() const;

    AppController& app_;
    bool menuPrivacySession_ = false;
    int menuBuilds_ = 0;
    QList<QPointer<QWidget>> taskWindows_;
    QList<QPointer<QAction>> desktopPauseMenuItems_;
    bool observesDesktopPauseMenus_ = false;
    QUuid desktopPauseToken_;
};

} // namespace zavo

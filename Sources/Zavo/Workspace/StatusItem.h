#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace zavo {

class DefaultsStore;
class WorkspaceController;

// The program's tray icon and its menu. Where the desktop has no tray the program runs all the same,
// the workspace window staying its way in; that is said once in the log.
class StatusItem : public QObject {
    Q_OBJECT
public:
    StatusItem(WorkspaceController& workspace, QObject* parent = nullptr);
    ~StatusItem() override;

    // Shown unless "showStatusBarIcon" holds the Boolean false.
    static bool wanted(const DefaultsStore& defaults);
    // Whether a tray exists; tests answer for the desktop.
    std::function<bool()> trayAvailable;

    // Creates or removes the icon by the preference and rebuilds the menu whole.
    void setupStatus();
    QSystemTrayIcon* icon() const { return icon_.get(); }
    // Whether a tray shows the icon now, so that the user can open its menu.
    bool shownInTray() const;
    QMenu* menu() const { return menu_.get(); }
    // The last menu built, also where no tray shows it.
    QMenu* builtMenu() const { return menu_.get(); }
    bool reportedMissingTray() const { return reportedMissingTray_; }

private:
    std::unique_ptr<QMenu> buildMenu();

    WorkspaceController& workspace_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    bool reportedMissingTray_ = false;
};

} // namespace zavo

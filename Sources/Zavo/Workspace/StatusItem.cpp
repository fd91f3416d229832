/*
 * Puts the program's icon in the system tray and builds the menu behind it. setupStatus reads the
 * preference, creates or drops the icon and replaces the menu; what buildMenu reads while
 * building, such as the list of displays, stays as it was until the next call. The entries hold
 * the workspace weakly and look their action up when chosen, so a hook filled in after the build
 * still works. This object owns the menu and the icon merely points to it, so the icon gets the
 * new menu before the old one is deleted.
 */
#include "Workspace/StatusItem.h"

#include "Foundation/DefaultsStore.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/KitServices.h"
#include "Kit/ToolArtwork.h"
#include "Workspace/WorkspaceController.h"

#include <QCursor>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

Q_LOGGING_CATEGORY(statusItemLog, "zavo.status-item")

namespace zavo {

StatusItem::StatusItem(WorkspaceController& workspace, QObject* parent)
    : QObject(parent), trayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      workspace_(workspace) {}

// Defined here, where QMenu and QSystemTrayIcon are complete: the header just forward-declares
// them, and the unique_ptr members need the full types to delete them.
StatusItem::~StatusItem() = default;

bool StatusItem::wanted(const DefaultsStore& defaults) {
    // A missing value, or one that does not read as a Boolean, compares unequal to false and so
    // leaves the icon shown.
    const auto value = defaults.object(QStringLiteral("showStatusBarIcon"));
    return !(value && value->boolean() == std::optional<bool>(false));
}

bool StatusItem::shownInTray() const {
    // A tray can go away after the icon was put in it (its panel quit).
    return icon_ && icon_->isVisible() && trayAvailable && trayAvailable();
}

void StatusItem::setupStatus() {
    if (!wanted(workspace_.defaults())) {
        // The icon goes before the menu because it still points to it as its context menu.
        icon_.reset();
        menu_.reset();
        return;
    }
    const bool tray = trayAvailable && trayAvailable();
    if (!tray && !reportedMissingTray_) {
        reportedMissingTray_ = true;
        qCInfo(statusItemLog) << "no system tray on this desktop: the workspace window stays the way in";
    }
    // Later calls keep the icon, so the click handler is connected once per icon. It reads menu_
    // at the click and thus opens the menu of the latest build, not the one that existed when it
    // was connected.
    if (!icon_ && tray) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        const ArtworkImage brand = BrandMenuIcon::image();
        icon_->setIcon(QIcon(QPixmap::fromImage(brand.image)));
        icon_->setToolTip(QStringLiteral("Zavo"));
        // The item has no command of its own: a click with the main button opens the menu too, not only
        // the context click the tray hands to the menu by itself.
        connect(icon_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger && menu_ && !menu_->isVisible())
                        menu_->popup(QCursor::pos());
                });
    }
    // Built without a tray too, so that builtMenu() has the current entries either way.
    std::unique_ptr<QMenu> menu = buildMenu();
    if (icon_) {
        icon_->setContextMenu(menu.get());
        icon_->show();
    }
    menu_ = std::move(menu);
}

std::unique_ptr<QMenu> StatusItem::buildMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("status-menu"));
    QPointer<WorkspaceController> ws(&workspace_);
    auto item = [&](const QString& title, std::function<void(WorkspaceController&)> work) {
        auto* entry = new ActionMenuItem(
            title, QString(), Qt::NoModifier, true,
            [ws, work] {
                if (ws && work)
                    work(*ws);
            },
            menu.get());
        menu->addAction(entry);
        return entry;
    };
    // Takes a pointer to the member instead of a copy of the function: the member is read from the
    // workspace's actions at the click, and run() ignores it if it is still empty.
    auto runs = [](std::function<void()> WorkspaceActions::*member) {
        return [member](WorkspaceController& w) {
            WorkspaceActions::run(w.actions().*member);
        };
    };
    auto captures = [](CaptureKind kind, std::optional<int> screen) {
        return [kind, screen](WorkspaceController& w) {
            if (w.actions().capture)
                w.actions().capture(kind, screen, std::nullopt);
        };
    };
    const WorkspaceActions& actions = workspace_.actions();

    QAction* heading = menu->addAction(QStringLiteral("Zavo"));
    heading->setEnabled(false);
    item(QStringLiteral("Desktop annotation"), runs(&WorkspaceActions::desktopShow));
    // An empty desktopPaused hook answers false, which gives the "Pause" title.
    QAction* pause =
        item(WorkspaceActions::ask(actions.desktopPaused) ? QStringLiteral("Resume desktop annotation")
                                                          : QStringLiteral("Pause desktop annotation"),
             runs(&WorkspaceActions::desktopTogglePause));
    if (actions.registerDesktopPauseItem)
        actions.registerDesktopPauseItem(pause);
    item(QStringLiteral("Switch mode"), runs(&WorkspaceActions::desktopToggle));
    item(QStringLiteral("Hide / show annotations"), runs(&WorkspaceActions::desktopToggleVisibility));
    item(QStringLiteral("Find toolbar"), runs(&WorkspaceActions::desktopFindToolbar));
    menu->addSeparator();
    item(QStringLiteral("Scrolling capture…"), runs(&WorkspaceActions::scrollingCapture));
    item(QStringLiteral("Capture region"), captures(CaptureKind::region, std::nullopt));
    item(QStringLiteral("Capture window…"), captures(CaptureKind::window, std::nullopt));
    item(QStringLiteral("Capture full screen"), captures(CaptureKind::fullScreen, std::nullopt));
    item(QStringLiteral("Repeat last region"), runs(&WorkspaceActions::repeatRegion));
    item(QStringLiteral("Repeat last window"), runs(&WorkspaceActions::repeatWindow));
    item(QStringLiteral("Cancel capture"), runs(&WorkspaceActions::cancelCapture));
    const QStringList screens = actions.screenNames ? actions.screenNames() : QStringList();
    // With one display the submenu would repeat "Capture full screen", so it needs at least two
    // names; an empty screenNames hook gives none.
    if (screens.size() > 1) {
        QMenu* choose = menu->addMenu(KitServices::current().tr(QStringLiteral("Choose display")));
        // The position in the list is what the capture receives: the second name asks for screen
        // 1.
        for (int index = 0; index < screens.size(); ++index) {
            // Display names are the system's own and stay as they are.
            auto* entry = new ActionMenuItem(
                screens[index], QString(), Qt::NoModifier, false,
                [ws, index] {
                    if (ws && ws->actions().capture)
                        ws->actions().capture(CaptureKind::fullScreen, index, std::nullopt);
                },
                choose);
            choose->addAction(entry);
        }
    }
    QAction* resume = item(QStringLiteral("Continue current screenshot"),
                           [](WorkspaceController& w) { w.showCurrentCapture(); });
    resume->setEnabled(workspace_.hasCurrentCapture());
    // A capture may start or end between two builds without the menu hearing of it; the way back to it
    // is looked at again whenever the menu opens.
    QPointer<QAction> resumeItem(resume);
    // The action is the connection's context object, so the connection ends with it.
    connect(menu.get(), &QMenu::aboutToShow, resume, [ws, resumeItem] {
        if (ws && resumeItem)
            resumeItem->setEnabled(ws->hasCurrentCapture());
    });
    menu->addSeparator();
    item(QStringLiteral("Clipboard history…"), runs(&WorkspaceActions::showClipboardHistory));
    menu->addSeparator();
    item(QStringLiteral("Open image or project…"), runs(&WorkspaceActions::openPanel));
    item(QStringLiteral("Home"), [](WorkspaceController& w) { w.showHome(); });
    item(QStringLiteral("Settings…"), runs(&WorkspaceActions::showSettings));
    item(QStringLiteral("End desktop annotation"), runs(&WorkspaceActions::desktopEnd));
    item(QStringLiteral("Quit app"), runs(&WorkspaceActions::quit));
    return menu;
}

} // namespace zavo

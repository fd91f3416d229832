/*
 * Puts the settings page into the workspace window and keeps one controller between visits.
 * Showing follows a fixed order: make the controller if needed, get a holder, have the workspace
 * present it, then place and rebuild the page. Leaving and teardown only consult that controller,
 * so before the first show they have nothing to do.
 */
#include "Shell/SettingsSession.h"

#include "Canvas/CanvasView.h"
#include "Desktop/AutostartLoginItem.h"
#include "Preferences/UserDefaults.h"
#include "Settings/SettingsController.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppHost.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppMenus.h"
#include "Shell/CaptureSaves.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/StylePresetManagers.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace zavo {

SettingsSession::SettingsSession(AppHost& host, SettingsServices services,
                                 Peer<WorkspaceController> workspace, Peer<AppMenus> menus,
                                 std::function<void(SettingsController&)> connectController)
    : host_(host), services_(std::move(services)), workspace_(workspace), menus_(menus),
      connectController_(std::move(connectController)) {}

// Defaulted here because the header only forward-declares SettingsController, and unique_ptr needs
// the complete type to delete it.
SettingsSession::~SettingsSession() = default;

void SettingsSession::show() {
    if (!controller_) {
        controller_ = std::make_unique<SettingsController>(services_);
        if (connectController_)
            connectController_(*controller_);
    }
    WorkspaceController& workspace = *workspace_;
    QWidget* holder = controller_->makePageHolder();
    // When the workspace refuses, the page is neither placed nor rebuilt; the controller stays for
    // the next call.
    if (!workspace.presentWorkspace(ProductNavigationSection::settings, holder))
        return;
    controller_->placePage(holder);
    // The workspace window is a task window: it carries the main menu.
    menus_->registerTaskWindow(host_.home());
    controller_->setWindow(host_.home());
    controller_->rebuild();
}

bool SettingsSession::allowsLeave() {
    // With no controller yet there is no page to object, so leaving is allowed.
    return !controller_ || controller_->canLeave();
}

void SettingsSession::teardown() {
    if (controller_)
        controller_->stopRecording();
}

} // namespace zavo

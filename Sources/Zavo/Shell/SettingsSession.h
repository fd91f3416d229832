#pragma once

#include "Settings/SettingsServices.h"
#include "Shell/AppSessions.h"
#include "Shell/Peer.h"

#include <functional>
#include <memory>

namespace zavo {

class AppHost;
class AppMenus;
class WorkspaceController;
class SettingsController;

// The settings page as the application drives it: one controller, made the first time the page is asked
// for and kept for the run, shown as the workspace window's settings section.
class SettingsSession : public SettingsControl {
public:
    // The page is made over `services` when first shown, and its announcements are then connected by
    // `connectController`.
    SettingsSession(AppHost& host, SettingsServices services, Peer<WorkspaceController> workspace,
                    Peer<AppMenus> menus, std::function<void(SettingsController&)> connectController);
    ~SettingsSession() override;

    void show() override;
    bool allowsLeave() override;
    void teardown() override;
    SettingsController* controller() const { return controller_.get(); }

private:
    AppHost& host_;
    SettingsServices services_;
    Peer<WorkspaceController> workspace_;
    Peer<AppMenus> menus_;
    std::function<void(SettingsController&)> connectController_;
    std::unique_ptr<SettingsController> controller_;
};

} // namespace zavo

#pragma once

#include "Desktop/AutostartLoginItem.h"
#include "Shell/AuthorizationGuide.h"
#include "Shell/Peer.h"

#include <memory>

namespace zavo {

class AppCapture;
class AppHost;
class NotificationCenter;
class AppLaunch;
class AppMenus;
class AppQuit;
struct AppSessions;
class TaskAuxiliaries;
class TaskRegistry;
class UserDefaults;
class WorkspaceController;
class AuthorizationGuide;
class LoginItemAuthorizationMonitor;
struct AppServices;

// The login item and the permissions guide: whether the program starts at login as the user wished,
// and when a notice may open the guide by itself. Owned by the application object.
class AppAuthorization {
public:
    AppAuthorization(AppHost& host, AppSessions& sessions, TaskRegistry& tasks, UserDefaults& defaults,
                     NotificationCenter& center, Peer<AppLaunch> launch, Peer<AppQuit> quit,
                     Peer<AppMenus> menus, Peer<WorkspaceController> workspace, Peer<AppCapture> capture,
                     Peer<TaskAuxiliaries> auxiliaries,
                     // What the permissions guide is made over, once asked for.
                     const AuthorizationGuide::Peers& guidePeers, const AppServices& services);
    ~AppAuthorization();
    AppAuthorization(const AppAuthorization&) = delete;
    AppAuthorization& operator=(const AppAuthorization&) = delete;

    void checkLoginItemAuthorization(bool registerDefault);
    // Whether a notice may open the permissions guide by itself now: only while the user is idle on the
    // home window.
    bool canPresentAuthorizationNotice() const;
    void showAuthorizationGuide();
    int authorizationGuideRequests() const { return authorizationGuideRequests_; }
    AuthorizationGuide* authorizationGuide() const { return authorizationGuide_.get(); }
    platform::LoginItemStatus loginItemStatus() const;
    // Whether this copy is an installed program, whose login item is written for it by itself.
    bool installedProgram() const;
    void setLoginItemEnabled(bool enabled);
    LoginItemAuthorizationMonitor& loginItemMonitor() const { return *loginItemMonitor_; }

private:
    AppHost& host_;
    AppSessions& sessions_;
    TaskRegistry& tasks_;
    UserDefaults& defaults_;
    Peer<AppLaunch> launch_;
    Peer<AppQuit> quit_;
    Peer<AppMenus> menus_;
    Peer<WorkspaceController> workspace_;
    Peer<AppCapture> capture_;
    Peer<TaskAuxiliaries> auxiliaries_;
    AuthorizationGuide::Peers guidePeers_;
    const AppServices& services_;
    std::unique_ptr<LoginItemAuthorizationMonitor> loginItemMonitor_;
    int authorizationGuideRequests_ = 0;
    std::unique_ptr<AuthorizationGuide> authorizationGuide_;
};

} // namespace zavo

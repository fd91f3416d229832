#pragma once

#include "Desktop/AutostartLoginItem.h"

#include <memory>

namespace zavo {

class AppController;
class AuthorizationGuide;
class LoginItemAuthorizationMonitor;
struct AppServices;

// The login item and the permissions guide: whether the program starts at login as the user wished,
// and when a notice may open the guide by itself. Owned by the application object.
class AppAuthorization {
public:
    AppAuthorization(AppController& app, const AppServices& services);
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
    void setLoginItemEnabled(bool enabled);
    LoginItemAuthorizationMonitor& loginItemMonitor() const { return *loginItemMonitor_; }

private:
    AppController& app_;
    const AppServices& services_;
    std::unique_ptr<LoginItemAuthorizationMonitor> loginItemMonitor_;
    int authorizationGuideRequests_ = 0;
    std::unique_ptr<AuthorizationGuide> authorizationGuide_;
};

} // namespace zavo

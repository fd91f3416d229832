#pragma once

#include "Shell/AppSessions.h"
#include "Shell/Peer.h"

#include <memory>

class QObject;

namespace zavo {

class AppCapture;
class AppPresentation;
class TaskAuxiliaries;
class UserDefaults;
class WorkspaceController;
class GeneralAdvertisementController;
class GeneralAdvertisementHost;

// The user's notice as the application runs it: the one notice controller, which the workspace pages, the
// capture library, the long screenshot, the capture start and the settings window all reach here.
class AppAdvertisements : public BannerControl {
public:
    struct Peers {
        // The application object: the workspace's calls do nothing once it has gone.
        QObject& context;
        AppSessions& sessions;
        UserDefaults& defaults;
        Peer<AppPresentation> presentation;
        Peer<AppCapture> capture;
        Peer<WorkspaceController> workspace;
        Peer<TaskAuxiliaries> auxiliaries;
    };
    explicit AppAdvertisements(const Peers& peers);
    ~AppAdvertisements() override;

    GeneralAdvertisementController& controller() const { return *controller_; }

    void dismissPopup(bool returnFocus) override;
    QWidget* makeBanner() override;
    void suppressStartup() override;
    void workspacePresented(QWidget* window, ProductNavigationSection section) override;
    void showSettings(QWidget* sourceWindow) override;

private:
    std::unique_ptr<GeneralAdvertisementHost> host_;
    std::unique_ptr<GeneralAdvertisementController> controller_;
};

} // namespace zavo

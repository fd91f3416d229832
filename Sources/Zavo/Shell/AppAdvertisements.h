#pragma once

#include "Shell/AppSessions.h"

#include <memory>

namespace zavo {

class AppController;
class GeneralAdvertisementController;
class GeneralAdvertisementHost;

// The user's notice as the application runs it: the one notice controller, which the workspace pages, the
// capture library, the long screenshot, the capture start and the settings window all reach here.
class AppAdvertisements : public BannerControl {
public:
    explicit AppAdvertisements(AppController& app);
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

#include "Shell/AppAdvertisements.h"

#include "Advertisement/GeneralAdvertisementBannerView.h"
#include "Advertisement/GeneralAdvertisementController.h"
#include "Advertisement/GeneralAdvertisementHost.h"
#include "Capture/CaptureFlow.h"
#include "Preferences/UserDefaults.h"
#include "Shell/AppController.h"
#include "Shell/AppPresentation.h"
#include "Shell/TaskAuxiliaries.h"
#include "Workspace/WorkspaceController.h"

#include <QPointer>

namespace zavo {

namespace {

// The application object as the notice sees it.
class AppAdvertisementHost final : public GeneralAdvertisementHost {
public:
    explicit AppAdvertisementHost(AppController& app) : app_(app) {}

    void toast(const QString& message) override { app_.toast(message); }
    QString localizedError(const std::exception_ptr& failure) override {
        return app_.presentation().localizedError(failure);
    }
    bool captureRunning() override { return app_.captureFlow().captureID().has_value(); }
    bool longCaptureActive() override {
        return app_.sessions().longCapture && app_.sessions().longCapture->active();
    }
    bool desktopShowing() override {
        const DesktopControl* desktop = app_.sessions().desktop.get();
        return desktop && desktop->active() && !desktop->suspended() && !desktop->paused() &&
               desktop->visible();
    }
    bool applicationHidden() override { return app_.workspace().programHidden(); }
    bool presentAuxiliary(QWidget* window, QWidget* owner) override {
        return app_.auxiliaries().presentTaskAuxiliary(window, nullptr, owner, false);
    }
    void dismissAuxiliary(QWidget* window, bool returnFocus) override {
        app_.auxiliaries().dismissTaskAuxiliary(window, returnFocus);
    }

private:
    AppController& app_;
};

// The workspace asks the session the application holds now: a test may have put its own in.
BannerControl* current(const QPointer<AppController>& app) {
    return app ? app->sessions().advertisements.get() : nullptr;
}

} // namespace

AppAdvertisements::AppAdvertisements(AppController& app)
    : host_(std::make_unique<AppAdvertisementHost>(app)),
      controller_(std::make_unique<GeneralAdvertisementController>(*host_, app.defaults())) {
    const QPointer<AppController> self(&app);
    WorkspaceActions& actions = app.workspace().actions();
    actions.makeAdvertisementBanner = [self]() -> QWidget* {
        BannerControl* banners = current(self);
        return banners ? banners->makeBanner() : nullptr;
    };
    actions.dismissAdvertisementPopup = [self] {
        if (BannerControl* banners = current(self))
            banners->dismissPopup(false);
    };
    actions.advertisementWorkspacePresented = [self](QWidget* window, ProductNavigationSection section) {
        if (BannerControl* banners = current(self))
            banners->workspacePresented(window, section);
    };
    actions.suppressStartupAdvertisement = [self] {
        if (BannerControl* banners = current(self))
            banners->suppressStartup();
    };
}

AppAdvertisements::~AppAdvertisements() = default;

void AppAdvertisements::dismissPopup(bool returnFocus) {
    controller_->dismissPopup(returnFocus);
}

QWidget* AppAdvertisements::makeBanner() {
    return controller_->makeBanner();
}

void AppAdvertisements::suppressStartup() {
    controller_->startupSuppressed = true;
    controller_->dismissPopup(false);
}

void AppAdvertisements::workspacePresented(QWidget* window, ProductNavigationSection section) {
    controller_->workspacePresented(window, section);
}

void AppAdvertisements::showSettings(QWidget* sourceWindow) {
    controller_->showSettings(sourceWindow);
}

} // namespace zavo

/*
 * Connects the notice controller to the rest of the application in both directions. The controller
 * asks its questions and shows its windows through a host adapter, which answers from the live
 * capture, session and workspace objects. The constructor also installs four workspace actions;
 * these look up the session held in AppSessions at call time instead of calling this object
 * directly. When that session is this object, the call ends in the controller, as do direct calls
 * to the public methods.
 */
#include "Shell/AppAdvertisements.h"

#include "Advertisement/GeneralAdvertisementBannerView.h"
#include "Advertisement/GeneralAdvertisementController.h"
#include "Advertisement/GeneralAdvertisementHost.h"
#include "Capture/CaptureFlow.h"
#include "Preferences/UserDefaults.h"
#include "Shell/AppCapture.h"
#include "Shell/AppPresentation.h"
#include "Shell/TaskAuxiliaries.h"
#include "Workspace/WorkspaceController.h"

#include <QPointer>

namespace zavo {

namespace {

// The application object as the notice sees it.
class AppAdvertisementHost final : public GeneralAdvertisementHost {
public:
    explicit AppAdvertisementHost(const AppAdvertisements::Peers& peers) : peers_(peers) {}

    void toast(const QString& message) override { peers_.presentation->toast(message); }
    QString localizedError(const std::exception_ptr& failure) override {
        return peers_.presentation->localizedError(failure);
    }
    bool captureRunning() override { return peers_.capture->flow().captureID().has_value(); }
    bool longCaptureActive() override {
        // A session slot that is still empty counts as inactive.
        return peers_.sessions.longCapture && peers_.sessions.longCapture->active();
    }
    bool desktopShowing() override {
        const DesktopControl* desktop = peers_.sessions.desktop.get();
        // A desktop session that exists is not enough: one that is active and visible but paused,
        // for example, gives false.
        return desktop && desktop->active() && !desktop->suspended() && !desktop->paused() &&
               desktop->visible();
    }
    bool applicationHidden() override { return peers_.workspace->programHidden(); }
    bool presentAuxiliary(QWidget* window, QWidget* owner) override {
        return peers_.auxiliaries->presentTaskAuxiliary(window, nullptr, owner, false);
    }
    void dismissAuxiliary(QWidget* window, bool returnFocus) override {
        peers_.auxiliaries->dismissTaskAuxiliary(window, returnFocus);
    }

private:
    // A copy of the struct, but its references still point at the caller's objects, which must
    // outlive this host.
    AppAdvertisements::Peers peers_;
};

// The workspace asks the session the application holds now: a test may have put its own in.
BannerControl* current(const QPointer<QObject>& app, AppSessions& sessions) {
    // Null stands for both an application object that is gone and an empty session slot, so
    // callers need one check.
    return app ? sessions.advertisements.get() : nullptr;
}

} // namespace

AppAdvertisements::AppAdvertisements(const Peers& peers)
    : host_(std::make_unique<AppAdvertisementHost>(peers)),
      controller_(std::make_unique<GeneralAdvertisementController>(*host_, peers.defaults)) {
    // The actions outlive this constructor call, so they capture a guarded pointer and a plain
    // pointer, not the peers parameter.
    const QPointer<QObject> self(&peers.context);
    AppSessions* sessions = &peers.sessions;
    WorkspaceActions& actions = peers.workspace->actions();
    actions.makeAdvertisementBanner = [self, sessions]() -> QWidget* {
        BannerControl* banners = current(self, *sessions);
        // The caller must be ready for a null banner.
        return banners ? banners->makeBanner() : nullptr;
    };
    actions.dismissAdvertisementPopup = [self, sessions] {
        if (BannerControl* banners = current(self, *sessions))
            banners->dismissPopup(false);
    };
    actions.advertisementWorkspacePresented = [self, sessions](QWidget* window,
                                                               ProductNavigationSection section) {
        if (BannerControl* banners = current(self, *sessions))
            banners->workspacePresented(window, section);
    };
    actions.suppressStartupAdvertisement = [self, sessions] {
        if (BannerControl* banners = current(self, *sessions))
            banners->suppressStartup();
    };
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them. The controller goes first, while the host it refers to still exists.
AppAdvertisements::~AppAdvertisements() = default;

void AppAdvertisements::dismissPopup(bool returnFocus) {
    controller_->dismissPopup(returnFocus);
}

QWidget* AppAdvertisements::makeBanner() {
    return controller_->makeBanner();
}

void AppAdvertisements::suppressStartup() {
    // Set before the dismissal, so whatever that triggers already finds startup suppressed.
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

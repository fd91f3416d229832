/*
 * Connects the long screenshot's controller to the shell. The host class turns the controller's
 * requests into calls on the capture flow, the desktop session, saving, history and document
 * opening, reaching each through the peers it was given. The outer class owns that host and the
 * controller, forwards the shell's calls to the controller, and has it refresh its texts when the
 * interface language changes. Construction and destruction follow a strict order, since the
 * controller refers to the host and the language observer refers to the controller.
 */
#include "Shell/AppLongCapture.h"

#include "Application/NotificationCenter.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Kit/KitServices.h"
#include "Kit/OperationProgress.h"
#include "Localization/Localizer.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Preferences/UserDefaults.h"
#include "Settings/ProductPreferences.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureSaves.h"
#include "Shell/DocumentOpenings.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/TaskHistories.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceController.h"

namespace zavo {

// The application object as the long screenshot sees it.
class AppLongScreenshotHost : public LongScreenshotHost {
public:
    // The peers are copied, but the copy's reference members still name the same application
    // objects, which have to outlive this host.
    explicit AppLongScreenshotHost(const AppLongCapture::Peers& peers) : peers_(peers) {}

    CaptureService& captureService() override { return peers_.captureService; }
    ClipboardCopier& clipboardCopier() override { return peers_.capture->clipboardCopier(); }
    NotificationCenter& notifications() override { return peers_.center; }
    DefaultsStore& defaults() override { return peers_.defaults; }
    const Localizer* localizer() const override { return &peers_.localizer; }
    // The capture flow counts as running exactly while it holds a capture ID; there is no separate
    // flag to keep in step.
    bool captureRunning() const override { return peers_.capture->flow().captureID().has_value(); }
    bool finishWorkflowInputs() override { return peers_.host.finishWorkflowInputs(); }
    void error(const std::exception_ptr& error) override { peers_.presentation->error(error); }
    // Startup banners are optional and checked first, whereas the reading reminder is used
    // directly and must exist before a long screenshot can begin.
    void interruptForCapture() override {
        if (BannerControl* banners = peers_.sessions.advertisements.get())
            banners->suppressStartup();
        peers_.sessions.readingReminder->interruptForCapture();
    }
    void showOperations() override { peers_.host.operations().showOperations(); }

    bool desktopActive() const override { return desktop().active(); }
    bool desktopSuspended() const override { return desktop().suspended(); }
    bool desktopPaused() const override { return desktop().paused(); }
    void suspendDesktop() override { desktop().suspend(); }
    // Reads both desktop counters in one go. The caller keeps the lease and gives it back to
    // resumeDesktopSuspension, which passes its two values to the desktop so that it can tell
    // which suspension is meant.
    LongCaptureDesktopLease desktopEpochs() const override {
        return {desktop().suspensionEpoch(), desktop().asyncInsertionEpoch()};
    }
    void resumeDesktopSuspension(const LongCaptureDesktopLease& lease) override {
        desktop().resumeTemporarySuspension(lease.epoch, lease.session);
    }
    // A desktop without a toolbar panel counts as having no visible toolbar, so a caller that
    // restores only what it saw will not try to show one.
    bool desktopToolbarVisible() const override {
        QWidget* toolbar = desktop().toolbarPanel();
        return toolbar && toolbar->isVisible();
    }
    void hideDesktopToolbar() override {
        if (QWidget* toolbar = desktop().toolbarPanel())
            toolbar->hide();
    }
    void showDesktopToolbar() override {
        if (QWidget* toolbar = desktop().toolbarPanel()) {
            // Showing alone does not guarantee the stacking order, so the panel is also raised
            // above its siblings.
            toolbar->show();
            toolbar->raise();
        }
    }

    std::optional<OutputPreferences::Snapshot>
    outputSnapshot(std::optional<ImageOutputOptions> options) override {
        return peers_.captureSaves->captureOutput().snapshot(options);
    }
    std::optional<ImageFrameStyle> defaultImageFrame() override {
        return ProductPreferences::defaultImageFrame(peers_.defaults);
    }
    void recordHistory(const QImage& image) override { peers_.drafts->recordHistory(image); }
    void saveCapture(CaptureSaveRequest request) override {
        peers_.captureSaves->saveCapture(std::move(request));
    }
    void showEditingHistory(CanvasView& canvas) override { peers_.histories->showEditingHistory(canvas); }
    void showTaskSettings(CanvasView& canvas) override { peers_.host.showTaskSettings(canvas, std::nullopt); }
    // The name is a text key rather than a finished title: it is translated here, in the language
    // current when the document opens. The selection tool is always the one passed on.
    void openDocument(const QImage& base, const Scene& scene, const QString& name,
                      const CanvasHistoryPersistence& history) override {
        peers_.openings->openCaptureDocument(base, scene, history, Tool::select,
                                             peers_.localizer.string(name));
    }
    QWidget* workspaceShell(QWidget* content) override {
        WorkspaceController& workspace = *peers_.workspace;
        BannerControl* banners = peers_.sessions.advertisements.get();
        return new ProductWorkspaceShellView(
            workspace.productMenuRow(), workspace.productNavigation(ProductNavigationSection::screenshots),
            content, banners ? banners->makeBanner() : nullptr);
    }

private:
    // Const, yet returns a mutable reference, so the const queries and the calls that change the
    // session share one accessor. The desktop session must exist, as nothing here tests for null.
    DesktopControl& desktop() const { return *peers_.sessions.desktop; }
    AppLongCapture::Peers peers_;
};

// The controller is built on the host, so the host must be initialized first. Members are
// initialized in the order the header declares them, not in the order of this list.
AppLongCapture::AppLongCapture(const Peers& peers)
    : center_(peers.center), host_(std::make_unique<AppLongScreenshotHost>(peers)),
      controller_(std::make_unique<LongCaptureController>(*host_)) {
    LongCaptureController* controller = controller_.get();
    // The callback holds the controller as a bare pointer, so it is valid only until the
    // controller is destroyed; the destructor therefore removes the observer first.
    languageObserver_ =
        center_.addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, controller,
                            [controller](const Notification&) { controller->refreshLanguage(); });
}

AppLongCapture::~AppLongCapture() {
    center_.removeObserver(languageObserver_);
    // Destroyed while the host is still alive, so the controller can call the host during its own
    // teardown.
    controller_.reset();
}

bool AppLongCapture::active() const {
    return controller_->active();
}
QList<QWidget*> AppLongCapture::presentationWindows() const {
    return controller_->presentationWindows();
}
CanvasView* AppLongCapture::outputCanvas() const {
    return controller_->outputCanvas();
}
void AppLongCapture::cancel() {
    controller_->cancel();
}
void AppLongCapture::begin() {
    controller_->begin();
}
void AppLongCapture::showCurrent() {
    controller_->showCurrent();
}

} // namespace zavo

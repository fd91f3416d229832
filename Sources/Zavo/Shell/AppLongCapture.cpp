#include "Shell/AppLongCapture.h"

#include "Application/NotificationCenter.h"
#include "Capture/CaptureFlow.h"
#include "Kit/KitServices.h"
#include "Kit/OperationProgress.h"
#include "Localization/Localizer.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Preferences/UserDefaults.h"
#include "Settings/ProductPreferences.h"
#include "Shell/AppController.h"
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
    explicit AppLongScreenshotHost(AppController& app) : app_(app) {}

    CaptureService& captureService() override { return app_.captureService(); }
    ClipboardCopier& clipboardCopier() override { return app_.clipboardCopier(); }
    NotificationCenter& notifications() override { return app_.notifications(); }
    DefaultsStore& defaults() override { return app_.defaults(); }
    const Localizer* localizer() const override { return &app_.localizer(); }
    bool captureRunning() const override { return app_.captureFlow().captureID().has_value(); }
    bool finishWorkflowInputs() override { return app_.finishWorkflowInputs(); }
    void error(const std::exception_ptr& error) override { app_.error(error); }
    void interruptForCapture() override {
        if (BannerControl* banners = app_.sessions().advertisements.get())
            banners->suppressStartup();
        app_.sessions().readingReminder->interruptForCapture();
    }
    void showOperations() override { app_.operations().showOperations(); }

    bool desktopActive() const override { return desktop().active(); }
    bool desktopSuspended() const override { return desktop().suspended(); }
    bool desktopPaused() const override { return desktop().paused(); }
    void suspendDesktop() override { desktop().suspend(); }
    LongCaptureDesktopLease desktopEpochs() const override {
        return {desktop().suspensionEpoch(), desktop().asyncInsertionEpoch()};
    }
    void resumeDesktopSuspension(const LongCaptureDesktopLease& lease) override {
        desktop().resumeTemporarySuspension(lease.epoch, lease.session);
    }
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
            toolbar->show();
            toolbar->raise();
        }
    }

    std::optional<OutputPreferences::Snapshot>
    outputSnapshot(std::optional<ImageOutputOptions> options) override {
        return app_.captureSaves().captureOutput().snapshot(options);
    }
    std::optional<ImageFrameStyle> defaultImageFrame() override {
        return ProductPreferences::defaultImageFrame(app_.defaults());
    }
    void recordHistory(const QImage& image) override { app_.drafts().recordHistory(image); }
    void saveCapture(CaptureSaveRequest request) override {
        app_.captureSaves().saveCapture(std::move(request));
    }
    void showEditingHistory(CanvasView& canvas) override { app_.histories().showEditingHistory(canvas); }
    void showTaskSettings(CanvasView& canvas) override { app_.showTaskSettings(canvas); }
    void openDocument(const QImage& base, const Scene& scene, const QString& name,
                      const CanvasHistoryPersistence& history) override {
        app_.openings().openCaptureDocument(base, scene, history, Tool::select,
                                            app_.localizer().string(name));
    }
    QWidget* workspaceShell(QWidget* content) override {
        WorkspaceController& workspace = app_.workspace();
        BannerControl* banners = app_.sessions().advertisements.get();
        return new ProductWorkspaceShellView(
            workspace.productMenuRow(), workspace.productNavigation(ProductNavigationSection::screenshots),
            content, banners ? banners->makeBanner() : nullptr);
    }

private:
    DesktopControl& desktop() const { return *app_.sessions().desktop; }
    AppController& app_;
};

AppLongCapture::AppLongCapture(AppController& app)
    : app_(app), host_(std::make_unique<AppLongScreenshotHost>(app)),
      controller_(std::make_unique<LongCaptureController>(*host_)) {
    LongCaptureController* controller = controller_.get();
    languageObserver_ = app.notifications().addObserver(
        QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, controller,
        [controller](const Notification&) { controller->refreshLanguage(); });
}

AppLongCapture::~AppLongCapture() {
    app_.notifications().removeObserver(languageObserver_);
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

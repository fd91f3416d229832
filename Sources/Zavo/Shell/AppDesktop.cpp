#include "Shell/AppDesktop.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopDrafts.h"
#include "Desktop/DesktopHost.h"
#include "Desktop/DesktopPinningAdapter.h"
#include "Desktop/PutAwayWindow.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ClipboardCopy.h"
#include "Output/FileExportQueue.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppDesktopPeers.h"
#include "Shell/AppDesktopToolbar.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/DesktopPins.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/FileOpening.h"
#include "Shell/TaskHistories.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

namespace zavo {
namespace {

// The application object as the desktop session sees it. The session lives as long as the sessions
// of the application object, which it reaches only while running.
class AppDesktopHost : public DesktopHost {
public:
    explicit AppDesktopHost(AppDesktopPeers& app)
        : app_(&app), center_(app.notifications()), defaults_(app.defaults()) {}

    NotificationCenter& notifications() override { return center_; }
    DefaultsStore& defaults() override { return defaults_; }
    const Localizer* localizer() const override { return app_ ? &app_->localizer() : nullptr; }
    void toast(const QString& key) override {
        if (app_)
            app_->presentation().toast(key);
    }
    void beep() override { QApplication::beep(); }
    void error(const std::exception_ptr& failure) override {
        if (app_)
            app_->presentation().error(failure);
    }
    bool modalUp() const override {
        return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
    }
    void deferUntilModalsFinish(std::function<void()> action) override {
        if (ProductNativeModalPresentation::depth() > 0)
            ProductNativeModalPresentation::deferUntilFinished(std::move(action));
        else
            // Another modal window has no end to wait for: the call is made again a little later.
            QTimer::singleShot(DesktopController::modalRetryMilliseconds, qApp, std::move(action));
    }
    bool frozenRegionOwnsPresentation(const std::optional<QUuid>& allowing) const override {
        if (!app_)
            return false;
        const RegionCaptureOverlay* overlay = app_->captureFlow().liveSelectionPanel();
        return overlay && overlay->isVisible() && overlay->captureID() != allowing;
    }
    bool regionCaptureAllows(const QUuid& captureID) const override {
        if (!app_)
            return false;
        const RegionCaptureOverlay* overlay = app_->captureFlow().liveSelectionPanel();
        return overlay && overlay->isVisible() && overlay->captureID() == captureID;
    }
    bool captureRunning() const override { return app_ && app_->captureFlow().captureID().has_value(); }
    bool longScreenshotActive() const override { return app_ && app_->sessions().longCapture->active(); }
    bool finishDocumentTexts() override {
        if (!app_)
            return true;
        for (ImageDocument* document : app_->documentRegistry().imageDocuments())
            if (!document->canvas().finishText())
                return false;
        return true;
    }
    void putAwayWindows() override {
        noteTaskWindows();
        if (!app_ || !app_->home())
            return;
        if (homeAway_.holds())
            app_->home()->hide();
        else
            homeAway_ = platform::PutAwayWindow::hide(app_->home());
    }
    void bringBackWindows() override {
        // Shown now, the workspace would stand over the running capture's overlay, and the capture's end
        // would hide it with nothing left to bring it back: the capture brings it back as it ends. The
        // tasks' windows stay down with it rather than stand over the overlay, and come back after it.
        if (app_ && captureRunning()) {
            app_->captureHost().adoptPutAwayWorkspace(
                std::exchange(homeAway_, {}),
                [windows = std::exchange(taskWindows_, {})] { presentAgain(windows); });
            return;
        }
        // In Operate the user may have turned to another program's window, which keeps the keyboard.
        homeAway_.bringBackBehindProgramTurnedTo();
        // After whatever ended the session has put its own page forward: a window brought back first
        // would be hidden again as that page takes the keyboard.
        QTimer::singleShot(0, qApp, [windows = std::exchange(taskWindows_, {})] { presentAgain(windows); });
    }
    bool homeShowsImagesAndIsKey() const override {
        WorkspaceWindow* home = app_ ? app_->home() : nullptr;
        return home && home->isActiveWindow() &&
               app_->workspace().workspaceSection() == ProductNavigationSection::image;
    }
    void scheduleDraftSave() override {
        if (app_)
            app_->drafts().scheduleDraftSave();
    }
    bool restoreInitial(CanvasView& canvas) override {
        return app_ && restoreTaskInitial(canvas, app_->histories().taskCommandHooks());
    }
    bool clearAllToInitial(CanvasView& canvas) override {
        return app_ && clearTaskToInitial(canvas, app_->histories().taskCommandHooks());
    }
    void captureFullScreen() override {
        if (app_)
            app_->capture(CaptureKind::fullScreen);
    }
    void pasteImage() override {
        if (app_)
            app_->files().pasteImage();
    }
    void importFiles(const QList<QUrl>& urls) override {
        if (!app_)
            return;
        QStringList paths;
        for (const QUrl& url : urls)
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        app_->files().loadURLs(paths, false, false);
    }
    void importImageData(const QByteArray& data) override {
        if (app_)
            app_->files().importImageData(
                data, std::nullopt, [] { return true; }, nullptr);
    }

private:
    using TaskWindows = std::vector<std::pair<QPointer<QWidget>, QPointer<EditingAuxiliaryPresentation>>>;

    static void presentAgain(const TaskWindows& windows) {
        for (const auto& [window, presentation] : windows)
            // A window closed meanwhile has lost its presentation, one shown again has it presented.
            if (window && presentation && EditingAuxiliaryPresentation::binding(window) == presentation &&
                !presentation->presented() && !window->isVisible())
                presentation->present();
    }

    // The windows shown above their tasks now: the session's overlay, taking the keyboard, hides them
    // as a window the user turned to would.
    void noteTaskWindows() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            EditingAuxiliaryPresentation* presentation = EditingAuxiliaryPresentation::binding(window);
            if (!presentation || !presentation->presented() || !window->isVisible())
                continue;
            const auto noted = std::find_if(taskWindows_.begin(), taskWindows_.end(),
                                            [window](const auto& entry) { return entry.first == window; });
            if (noted == taskWindows_.end())
                taskWindows_.emplace_back(window, presentation);
            else
                noted->second = presentation;
        }
    }

    QPointer<AppDesktopPeers> app_;
    platform::PutAwayWindow homeAway_;
    TaskWindows taskWindows_;
    NotificationCenter& center_;
    DefaultsStore& defaults_;
};

// The controller owns its host, so the pair lives and goes as one session.
class AppDesktopController : public DesktopController {
public:
    AppDesktopController(AppDesktopPeers& app, std::unique_ptr<AppDesktopHost> host,
                         std::unique_ptr<DesktopPlatform> platform)
        : DesktopController(*host, std::move(platform)), host_(std::move(host)), app_(&app) {}

    // The quit review's "Save desktop project…".
    void saveDesktop() override {
        if (app_)
            saveDesktopProject(*app_);
    }

private:
    std::unique_ptr<AppDesktopHost> host_;
    QPointer<AppDesktopPeers> app_;
};

} // namespace

DesktopController& installDesktopSession(AppDesktopPeers& app, std::unique_ptr<DesktopPlatform> platform) {
    auto host = std::make_unique<AppDesktopHost>(app);
    if (!platform)
        platform = DesktopPlatform::makeSystem(app.captureService().backend());
    auto controller = std::make_unique<AppDesktopController>(app, std::move(host), std::move(platform));
    DesktopController& desktop = *controller;
    desktop.makeToolbar = [&app, &desktop] {
        return makeDesktopToolbar(app, desktop);
    };
    app.pins().setPinningDesktop(std::make_shared<DesktopPinningAdapter>(desktop));
    app.drafts().setDesktopDrafts([session = QPointer<DesktopController>(&desktop)] {
        return session ? desktopDraftSnapshots(*session) : std::vector<DesktopDisplayDraft>{};
    });
    app.sessions().desktop = std::move(controller);
    return desktop;
}

} // namespace zavo

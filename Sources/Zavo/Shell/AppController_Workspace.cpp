#include "Application/PlatformInfo.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Capture/ScreenCaptureBackend.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/LoginAtLogin.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/AppDesktopToolbar.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppQuit.h"
#include "Shell/AppSharingAbout.h"
#include "Shell/CaptureLibraries.h"
#include "Shell/CaptureResults.h"
#include "Shell/FileOpening.h"
#include "Shell/HelpCommands.h"
#include "Shell/SavedImageNotices.h"
#include "Workspace/CapturePause.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <algorithm>

Q_LOGGING_CATEGORY(workspaceLog, "zavo.workspace")

namespace zavo {

namespace {

const char* kindName(CaptureKind kind) {
    switch (kind) {
    case CaptureKind::region:
        return "region";
    case CaptureKind::window:
        return "window";
    case CaptureKind::fullScreen:
        return "fullScreen";
    }
    return "";
}

// The open document whose window is active lets the workspace page change once its property fields
// have finished editing; a composition still open in one keeps the page.
bool activeDocumentAllowsSwitch(const AppController& app) {
    for (ImageDocument* document : app.documentRegistry().imageDocuments()) {
        QWidget* window = document ? document->window() : nullptr;
        if (!window || !window->isActiveWindow())
            continue;
        CanvasView& canvas = document->canvas();
        if (canvas.hasMarkedFieldText() || !canvas.finishPropertyFieldEditing())
            return false;
        canvas.cancelGesture();
        return true;
    }
    return true;
}

// The capture in progress, its panels and the scrolling capture.
void connectCaptureCommands(QPointer<AppController> self, WorkspaceActions& actions) {
    actions.cancelCapture = [self] {
        if (self)
            self->cancelCapture();
    };
    actions.dismissResult = [self] {
        if (self && self->results().resultPanel())
            self->results().dismissResult(self->results().resultPanel());
    };
    actions.captureInProgress = [self] {
        if (!self)
            return false;
        const CaptureFlow& flow = self->captureFlow();
        return flow.captureID().has_value() || flow.selectionPanel() || flow.countdownPanel() ||
               self->sessions().longCapture->active();
    };
    actions.cancelLongScreenshot = [self] {
        if (self && self->sessions().longCapture->active())
            self->sessions().longCapture->cancel();
    };
    actions.showLongScreenshot = [self] {
        if (!self || !self->sessions().longCapture->active())
            return false;
        self->sessions().longCapture->showCurrent();
        return true;
    };
    actions.longScreenshotVisible = [self] {
        if (!self)
            return false;
        const QList<QWidget*> windows = self->sessions().longCapture->presentationWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [](QWidget* window) { return window->isVisible(); });
    };
    actions.captureRunning = [self] {
        return self && self->captureFlow().captureID().has_value();
    };
    actions.resumeSavedImageTask = [self] {
        return self && self->savedImages().resumeSavedImageTask();
    };
    actions.capturePanelVisible = [self] {
        if (!self)
            return false;
        const QWidget* overlay = self->captureFlow().selectionPanel();
        const QWidget* result = self->results().resultPanel();
        return (overlay && overlay->isVisible()) || (result && result->isVisible());
    };
    actions.coveringWindows = [self] {
        QList<QWidget*> windows;
        if (!self)
            return windows;
        if (QWidget* overlay = self->captureFlow().selectionPanel())
            windows.append(overlay->window());
        if (QWidget* result = self->results().resultPanel())
            windows.append(result->window());
        windows.append(self->sessions().longCapture->presentationWindows());
        const DesktopControl& desktop = *self->sessions().desktop;
        if (desktop.active() && !desktop.suspended() && !desktop.paused())
            windows.append(desktop.overlayPanels());
        return windows;
    };
    actions.resumeCapturePanel = [self] {
        RegionCaptureOverlay* overlay = self ? self->captureFlow().selectionPanel() : nullptr;
        if (!overlay || overlay->isInvalidated())
            return false;
        self->captureFlow().resume(*overlay);
        return true;
    };
    actions.scrollingCapture = [self] {
        if (self)
            self->sessions().longCapture->begin();
    };
    actions.beginLongScreenshot = actions.scrollingCapture;
}

// Opening files, the libraries, help and the documents already open.
void connectDocumentCommands(QPointer<AppController> self, WorkspaceActions& actions) {
    actions.showOperations = [self] {
        if (self)
            self->operations().showOperations();
    };
    actions.openPanel = [self] {
        if (self)
            self->files().openPanel();
    };
    actions.pasteImage = [self] {
        if (self)
            self->files().pasteImage();
    };
    actions.importImageData = [self](const QByteArray& data) {
        if (self)
            self->files().importImageData(data);
    };
    actions.finishWorkflowInputs = [self] {
        return self && self->finishWorkflowInputs();
    };
    actions.recoverDrafts = [self] {
        if (self)
            self->libraries().recoverDrafts();
    };
    actions.showHistory = [self] {
        if (self)
            self->libraries().showHistory();
    };
    actions.quickStart = [self] {
        if (self)
            self->help().quickStart();
    };
    actions.showAuthorizationGuide = [self] {
        if (self)
            self->authorization().showAuthorizationGuide();
    };
    actions.loginItemNeedsApproval = [self] {
        return self && LoginAtLogin::needsAttention(self->authorization().loginItemStatus(),
                                                    LoginAtLogin::desired(self->defaults()),
                                                    self->authorization().installedProgram());
    };
    actions.showActiveDocument = [self] {
        if (!self)
            return false;
        ImageDocument* document = self->documentRegistry().active();
        if (!document && !self->documentRegistry().imageDocuments().isEmpty())
            document = self->documentRegistry().imageDocuments().last();
        if (!document)
            return false;
        document->show();
        return true;
    };
    actions.keyDocumentAllowsSwitch = [self] {
        return !self || activeDocumentAllowsSwitch(*self);
    };
}

// The windows of the clipboard history, settings, sharing and the desktop page.
void connectWindowCommands(QPointer<AppController> self, WorkspaceActions& actions) {
    actions.showClipboardHistory = [self] {
        if (self)
            self->sessions().clipboardHistory->showWindow();
    };
    actions.showSettings = [self] {
        if (self)
            self->sessions().settings->show();
    };
    actions.settingsAllowsLeave = [self] {
        return !self || self->sessions().settings->allowsLeave();
    };
    actions.showSharingAbout = [self] {
        if (self)
            showSharingAbout(*self, *self, self->workspace(), self->menus(), [self] {
                if (self)
                    self->showAppUpdates();
            });
    };
    actions.showDesktop = [self] {
        if (self)
            presentDesktopPage(self->desktopPeers());
    };
}

void connectDesktopCommands(QPointer<AppController> self, WorkspaceActions& actions) {
    actions.desktopShow = [self] {
        if (self)
            self->sessions().desktop->show(std::nullopt);
    };
    actions.desktopToggle = [self] {
        if (self)
            self->sessions().desktop->toggle();
    };
    actions.desktopToggleVisibility = [self] {
        if (self)
            self->sessions().desktop->toggleVisibility();
    };
    // The workspace's image and desktop pages take the screen over from the session.
    actions.desktopSessionRunning = [self] {
        if (!self)
            return false;
        const DesktopControl& desktop = *self->sessions().desktop;
        return desktop.active() && !desktop.suspended() && !desktop.paused();
    };
    actions.desktopSessionVisible = [self] {
        return self && self->sessions().desktop->visible();
    };
    actions.desktopSuspend = [self] {
        return !self || self->sessions().desktop->suspend();
    };
    // An editor coming forward hides the overlays while they show; a hidden or stopped session is left
    // as it is, so work prepared for it (a pin) stays current.
    actions.desktopYield = [self] {
        if (!self)
            return;
        DesktopControl& desktop = *self->sessions().desktop;
        if (desktop.active() && !desktop.suspended())
            desktop.suspend();
    };
    // The editors step back over the session without holding it: it comes back with its next start or
    // resume. Where no tray shows the status menu, nothing on the screen leads there once the last editor
    // has gone, so the workspace shows the session's page, which offers both.
    actions.desktopEditorClosed = [self] {
        // Looked at once the closing window has left the screen.
        QTimer::singleShot(0, self.data(), [self] {
            if (!self || self->quit().isReviewingTermination() || self->quit().quitting() ||
                self->workspace().hasCurrentCapture())
                return;
            const DesktopControl& desktop = *self->sessions().desktop;
            if (!desktop.active() || !desktop.suspended() || self->workspace().statusItem().shownInTray())
                return;
            for (const ImageDocument* document : self->documentRegistry().imageDocuments())
                if (document->isOpen() && document->window() && document->window()->isVisible())
                    return;
            if (const QWidget* home = self->home(); home && home->isVisible())
                return;
            qCInfo(workspaceLog)
                << "the last editor over the suspended desktop session closed: its page shows";
            self->workspace().showSection(ProductNavigationSection::desktop);
        });
    };
    actions.desktopFindToolbar = [self] {
        if (self)
            self->sessions().desktop->findToolbar();
    };
    // The pause item is the one every menu shares; ending drops the session's pending insertions.
    actions.desktopPaused = [self] {
        return self && self->sessions().desktop && self->sessions().desktop->paused();
    };
    actions.desktopTogglePause = [self] {
        if (self)
            self->menus().toggleDesktopPause();
    };
    actions.registerDesktopPauseItem = [self](QAction* item) {
        if (self)
            self->menus().registerDesktopPauseMenuItem(item);
    };
    actions.desktopEnd = [self] {
        if (self && self->sessions().desktop)
            self->sessions().desktop->end(true);
    };
}

void connectWorkspaceCommands(QPointer<AppController> self, WorkspaceActions& actions) {
    connectCaptureCommands(self, actions);
    connectDocumentCommands(self, actions);
    connectWindowCommands(self, actions);
    connectDesktopCommands(self, actions);
}

} // namespace

// The workspace reaches the rest of the program only through these commands; those whose subsystem is not
// there yet say so when chosen.
void AppController::makeWorkspace() {
    QPointer<AppController> self(this);
    WorkspaceActions actions;
    actions.capture = [self](CaptureKind kind, std::optional<int> screen,
                             std::optional<CaptureConfiguration> configuration) {
        if (!self)
            return;
        qCInfo(workspaceLog) << "capture requested:" << kindName(kind) << "screen" << screen.value_or(-1);
        // A display button names the screen by its place in the list it was built from; the capture
        // knows displays by number. A screen gone since the page was built is passed on as a number no
        // display has, so the capture reports it instead of taking another display.
        std::optional<std::uint32_t> screenID;
        if (screen) {
            const QList<QScreen*> screens = QGuiApplication::screens();
            screenID = *screen >= 0 && *screen < screens.size()
                           ? platform::displayNumber(screens[*screen]->name())
                           : 0;
        }
        self->capture(kind, screenID, configuration);
    };
    actions.repeatRegion = [self] {
        if (self)
            self->captureFlow().repeatRegion();
    };
    actions.hasLastRegion = [self] {
        return self && self->captureFlow().lastRegion().has_value();
    };
    actions.repeatWindow = [self] {
        if (!self)
            return;
        // As the Capture menu's item: without a remembered window it says so (the home command does not
        // get here then).
        CaptureFlow& flow = self->captureFlow();
        if (!flow.lastWindow()) {
            self->presentation().toast(QStringLiteral("Select a window first"));
            return;
        }
        flow.captureWindow(*flow.lastWindow(), flow.lastWindowIsVisible());
    };
    actions.hasLastWindow = [self] {
        return self && self->captureFlow().lastWindow().has_value();
    };
    actions.loadURLs = [self](const QStringList& paths) {
        if (self)
            self->files().openFiles(paths);
    };
    actions.toast = [self](const QString& message) {
        if (self)
            self->presentation().toast(message);
    };
    actions.openPractice = [self] {
        if (self)
            self->help().openPractice();
    };
    actions.quit = [self] {
        if (self)
            self->quit().requestQuit();
    };
    actions.screenRecordingAllowed = [self] {
        return self && self->captureService_->hasPermission();
    };
    actions.prepareCaptureTargets = [self] {
        if (self)
            self->captureService_->prepareTargets();
    };
    actions.screenNames = [] {
        QStringList names;
        for (const QScreen* screen : QGuiApplication::screens())
            names.append(screen->name());
        return names;
    };
    connectWorkspaceCommands(self, actions);
    workspace_ =
        std::make_unique<WorkspaceController>(*defaults_, std::move(actions), services_.showsWindows);
    workspace_->launchFinished = [self] {
        return self && self->launch().launched();
    };
    workspace_->mainMenu = [self](const QString& title) -> QMenu* {
        return self ? self->menus().topLevelMenu(title) : nullptr;
    };
    // A window remembered while the program hid itself stays away once the program quits.
    workspace_->capturePause().quitting = [self] {
        return self && self->quit_ && self->quit_->quitting();
    };
}

void AppController::showHome() {
    workspace_->showHome();
    // The workspace window is a task window: it carries the main menu.
    menus_->registerTaskWindow(home());
}

bool AppController::canSwitchWorkspace() const {
    return workspace_->canSwitchWorkspace();
}

WorkspaceWindow* AppController::home() const {
    return workspace_->home();
}

} // namespace zavo

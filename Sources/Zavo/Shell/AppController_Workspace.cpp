#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "PlatformInfo.h"
#include "ScreenCaptureBackend.h"
#include "Settings/LoginAtLogin.h"
#include "Shell/AppController.h"
#include "UserDefaults.h"
#include "Workspace/CapturePause.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QScreen>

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

} // namespace

// The workspace reaches the rest of the program only through these commands; those whose subsystem is not
// there yet stay empty and do nothing.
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
        CaptureFlow& flow = self->captureFlow();
        if (flow.lastWindow())
            flow.captureWindow(*flow.lastWindow(), flow.lastWindowIsVisible());
    };
    actions.hasLastWindow = [self] {
        return self && self->captureFlow().lastWindow().has_value();
    };
    actions.loadURLs = [self](const QStringList& paths) {
        if (self)
            self->openFiles(paths);
    };
    actions.toast = [self](const QString& message) {
        if (self)
            self->toast(message);
    };
    actions.keyDocumentAllowsSwitch = [self] {
        return !self || self->keyDocumentAllowsSwitch();
    };
    actions.openPractice = [self] {
        if (self)
            self->openPractice();
    };
    actions.quit = [self] {
        if (self)
            self->requestQuit();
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
    workspace_ =
        std::make_unique<WorkspaceController>(*defaults_, std::move(actions), services_.showsWindows);
    workspace_->launchFinished = [self] {
        return self && self->launched_;
    };
}

void AppController::showHome() {
    workspace_->showHome();
    // The workspace window is a task window: it carries the main menu.
    registerTaskWindow(home());
}

bool AppController::canSwitchWorkspace() const {
    return workspace_->canSwitchWorkspace();
}

void AppController::showEmptyImageWorkspace(bool standalone) {
    workspace_->showEmptyImageWorkspace(standalone);
}

WorkspaceWindow* AppController::home() const {
    return workspace_->home();
}

QUuid AppController::homePresentationEpoch() const {
    return workspace_->homePresentationEpoch();
}

void AppController::refreshLanguage() {
    setupMenu();
    workspace_->statusItem().setupStatus();
    refreshLibraryLanguage();
}

} // namespace zavo

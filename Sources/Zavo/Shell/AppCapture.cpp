/*
 * Builds what a capture runs over and ties it to the application: the host, the pasteboard, the
 * clipboard history session, the image copier and the capture flow. The constructor does this in
 * order of need, because the later objects take the earlier ones by reference. The history service
 * and its window are made by factories handed to the session, which run when the session asks for
 * them. Afterwards control comes in from outside: menu commands and display changes reach the
 * flow, and teardown cancels it. Callbacks kept by other objects hold a QPointer, so that they do
 * nothing once their target has gone.
 */
#include "Shell/AppCapture.h"

#include "Application/NotificationCenter.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Capture/SystemCopyPasteboard.h"
#include "Clipboard/ClipboardTaskImport.h"
#include "Desktop/WindowLevel.h"
#include "Document/HideOnDeactivate.h"
#include "Kit/ActionButton.h"
#include "Kit/KitClock.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/AppLongCapture.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/ClipboardTaskHosting.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/OCRSession.h"
#include "Workspace/CapturePause.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

namespace zavo {

// ---- The running capture and its pause

AppCapture::AppCapture(AppController& app, ClipboardTaskHosting& clipboardHosting) : app_(app) {
    // These two come first: the history factory, the copier and the flow below all dereference one
    // or both of them.
    host_ = std::make_unique<AppCaptureHost>(app);
    copyPasteboard_ = std::make_unique<SystemCopyPasteboard>();
    // The history watches the same pasteboard the copies write, so its change count knows them.
    auto clipboardHistory = std::make_unique<ClipboardHistorySession>(
        [this](ImageWorkQueue& queue) {
            // Runs later than the constructor, with a bare `this`, so the session may ask for its
            // service only while this object lives.
            ClipboardHistoryService::Environment environment;
            environment.center = &app_.notifications();
            environment.defaultsSender = &app_.defaults();
            // Holds the localizer by address with no guard, so the localizer must outlive the
            // service.
            environment.translate = [localizer = &app_.localizer()](const QString& message) {
                return localizer->string(message);
            };
            const QString folder = app_.supportURL() + QStringLiteral("/Clipboard");
            auto service = std::make_unique<ClipboardHistoryService>(
                std::filesystem::path(folder.toStdString()), copyPasteboard_->system(), app_.defaults(),
                queue, ClipboardHistoryService::AccessProbe(), environment);
            // The reading reminder hears of every new text copy and of every change of recording.
            QPointer<AppController> owner(&app_);
            // The reminder is looked up on each call, not captured, so one installed or replaced
            // after the service was made is still reached, and a null one is skipped.
            service->onObservedText = [owner](const QString& text) {
                if (owner && owner->sessions().readingReminder)
                    owner->sessions().readingReminder->receiveClipboardText(text);
            };
            service->onChange = [owner] {
                if (owner && owner->sessions().readingReminder)
                    owner->sessions().readingReminder->clipboardAvailabilityChanged();
            };
            return service;
        },
        [this](ClipboardHistoryService& service, bool taskImport) {
            ClipboardControllerEnvironment environment;
            environment.defaults = &app_.defaults();
            environment.center = &app_.notifications();
            environment.warn = [owner = QPointer<AppController>(&app_)](const QString& message) {
                if (owner)
                    owner->presentation().toast(message);
            };
            // The history page lives in the workspace window, so that the sidebar, the menus and the other
            // pages stay one workspace; a task's picker has a window of its own above that task.
            QWidget* host = taskImport ? nullptr : app_.workspace().homeWindow();
            auto window =
                std::make_unique<ClipboardHistoryController>(service, host, taskImport, environment);
            QPointer<AppController> owner(&app_);
            window->onShowPermissions = [owner] {
                if (owner)
                    owner->authorization().showAuthorizationGuide();
            };
            // The window re-reads its texts when the interface language changes.
            const QUuid token = app_.notifications().addObserver(
                QString::fromLatin1(Localizer::interfaceLanguageDidChange), nullptr, window.get(),
                [shown = QPointer<ClipboardHistoryController>(window.get())](const Notification&) {
                    if (shown)
                        shown->refreshLanguage();
                });
            // This connection has no receiver whose end would cut it, so it checks the application
            // itself. Without the removal, the center would keep an observer for every window
            // already closed.
            QObject::connect(window.get(), &QObject::destroyed, [owner, token] {
                if (owner)
                    owner->notifications().removeObserver(token);
            });
            return window;
        });
    // The plain pointer is taken before ownership moves to the sessions, because
    // `clipboardHistory` is empty after the move. It also serves below to recognise this very
    // session.
    ClipboardHistorySession* history = clipboardHistory.get();
    history->setPresenter([hosting = QPointer<ClipboardTaskHosting>(&clipboardHosting)](
                              ClipboardHistoryController& window, CanvasView* canvas) {
        if (hosting)
            hosting->show(window, canvas);
    });
    app.sessions().clipboardHistory = std::move(clipboardHistory);
    // Hands a copied PNG to the history and turns the service's answer into the copier's own
    // outcome. `history` is compared before it is used, since the pointer may dangle once another
    // session has taken its place.
    auto saveAppCopy = [this, history](const QByteArray& png,
                                       std::function<void(ClipboardCopier::HistoryOutcome)> done) {
        // Only while the session made here is still the application's (tests put their own in).
        if (app_.sessions().clipboardHistory.get() != history)
            return;
        history->service().saveAppCopy(png, [done](ClipboardHistoryService::AppCopyResult result) {
            // There is no default case, so a compiler can warn when a new result is added. Until
            // such a result is mapped here, `done` would not be called for it.
            switch (result) {
            case ClipboardHistoryService::AppCopyResult::saved:
                return done(ClipboardCopier::HistoryOutcome::saved);
            case ClipboardHistoryService::AppCopyResult::paused:
                return done(ClipboardCopier::HistoryOutcome::paused);
            case ClipboardHistoryService::AppCopyResult::failed:
                return done(ClipboardCopier::HistoryOutcome::failed);
            }
        });
    };
    clipboardCopier_ = std::make_unique<ClipboardCopier>(*copyPasteboard_, *host_, saveAppCopy);
    // Once the application has gone this yields a null progress, so whoever calls it has to accept
    // null.
    clipboardCopier_->beginOperation = [owner = QPointer<AppController>(&app)] {
        return owner ? owner->operations().beginOperation(QStringLiteral("Copying image…"), QString())
                     : std::shared_ptr<OperationProgress>();
    };
    flow_ = std::make_unique<CaptureFlow>(app.captureService(), *clipboardCopier_, *host_, app.defaults(),
                                          *host_);
    flow_->setLocalizer(&app.localizer());
    flow_->setOverlayServices({&app.defaults(), &app.notifications(), &app.localizer()});
    // Both come after the flow is made, so that no command or display change can find `flow_`
    // still empty.
    installCommands();
    watchScreens();
    // Where no tray shows the status menu, a task the program hid itself for needs a way back on screen.
    app.workspace().capturePause().leftHidden = [self = QPointer<AppCapture>(this)](QUuid captureID) {
        if (self)
            self->host().leaveWayBackToKeptCapture(captureID);
    };
}

// Defined here because the header merely forward-declares the held types, and unique_ptr needs
// them complete to delete them.
AppCapture::~AppCapture() = default;

// Cancels through the flow and releases nothing, so `flow()`, `host()` and `clipboardCopier()`
// still answer afterwards.
void AppCapture::teardown() {
    flow_->cancelCapture();
}

void AppCapture::installCommands() {
    QPointer<AppCapture> self(this);
    app_.menus().commandHandlers[QStringLiteral("capture-window")] = [self] {
        if (self)
            self->app_.capture(CaptureKind::window);
    };
    app_.menus().commandHandlers[QStringLiteral("repeat-region")] = [self] {
        if (self)
            self->flow_->repeatRegion();
    };
    app_.menus().commandHandlers[QStringLiteral("repeat-window")] = [self] {
        if (!self)
            return;
        // With no window captured before there is nothing to repeat. The check also protects the
        // dereference of `lastWindow()` below.
        if (!self->flow_->lastWindow()) {
            self->app_.presentation().toast(QStringLiteral("Select a window first"));
            return;
        }
        self->flow_->captureWindow(*self->flow_->lastWindow(), self->flow_->lastWindowIsVisible());
    };
}

// One handler serves every display. Two displays at startup make four connections, and plugging in
// a third adds two more and runs the handler once. `this` is the context throughout, so the
// connections end with this object.
void AppCapture::watchScreens() {
    // The desktop session's overlays follow a change of the displays first; then a capture overlay whose
    // display was unplugged, moved or rescaled ends with the change.
    const auto screensChanged = [this] {
        app_.sessions().desktop->syncScreens(true);
        flow_->screensChanged();
    };
    const auto watch = [this, screensChanged](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, screensChanged);
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, screensChanged);
    };
    // The cast gives null where no GUI application runs, and then no display is watched.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        // The new display is watched before the change is handled, so that its later moves and
        // rescales are followed too.
        connect(gui, &QGuiApplication::screenAdded, this, [watch, screensChanged](QScreen* screen) {
            watch(screen);
            screensChanged();
        });
        // Nothing is disconnected for the leaving display: Qt drops its connections when the
        // QScreen is deleted.
        connect(gui, &QGuiApplication::screenRemoved, this, [this, screensChanged] {
            // The list still holds the leaving screen while the signal runs.
            QTimer::singleShot(0, this, screensChanged);
        });
    }
}

} // namespace zavo

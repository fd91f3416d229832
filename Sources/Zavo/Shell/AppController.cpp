/*
 * Builds the application object from injected or shared services, wires its coordinators and
 * sessions to one another, and takes them down in a fixed order. The constructor creates the
 * coordinators one after another. Where two need each other, one is handed a `Peer` over a pointer
 * that a later step fills, while dependencies passed by plain dereference must already exist. The
 * settings page gets the program's stores and a set of callbacks, and its signals are routed back
 * to the coordinators. The destructor first waits for background work, then deletes documents,
 * then releases the coordinators whose order matters. The remaining methods forward to the
 * coordinator that holds the logic.
 */
#include "Shell/AppController.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasSceneCache.h"
#include "Canvas/CanvasView.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Capture/SystemCopyPasteboard.h"
#include "Desktop/AutostartLoginItem.h"
#include "Desktop/DesktopControl.h"
#include "Desktop/DesktopPlatform.h"
#include "Document/ImageDocument.h"
#include "Foundation/JobScheduler.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/KitClock.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Library/CaptureLibraryController.h"
#include "Output/FileExportQueue.h"
#include "Preferences/SharedLocalizer.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/LoginItemMonitor.h"
#include "Settings/SettingsController.h"
#include "Settings/SettingsServices.h"
#include "Shell/AppActivation.h"
#include "Shell/AppAdvertisements.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppCapture.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppDesktop.h"
#include "Shell/AppDesktopPeers.h"
#include "Shell/AppDocumentHost.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppLibraryHost.h"
#include "Shell/AppLongCapture.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppPrivateStores.h"
#include "Shell/AppQuit.h"
#include "Shell/AppReadingReminder.h"
#include "Shell/AuthorizationGuide.h"
#include "Shell/CaptureLibraries.h"
#include "Shell/CaptureResults.h"
#include "Shell/CaptureSaves.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/ClipboardTaskHosting.h"
#include "Shell/DesktopPins.h"
#include "Shell/DocumentOpenings.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/FileOpening.h"
#include "Shell/HelpCommands.h"
#include "Shell/OCRSession.h"
#include "Shell/SavedImageNotices.h"
#include "Shell/SettingsSession.h"
#include "Shell/StylePresetManagers.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QStandardPaths>
#include <QUrl>

namespace zavo {

namespace {

// What the settings page is built over: the program's stores and the queries and commands it asks the
// program for.
SettingsServices settingsServices(AppController& app) {
    // The callbacks that test `owner` rely on QPointer turning null once the controller is
    // destroyed. A late call from the settings page then does nothing or returns a neutral value
    // instead of following a dangling pointer.
    QPointer<AppController> owner(&app);
    SettingsServices services;
    services.defaults = &app.defaults();
    services.center = &app.notifications();
    // The accessor returns a const reference, but the controller itself holds a non-const
    // `Localizer*`, so the cast only gives back access that the object already allowed.
    services.localizer = const_cast<Localizer*>(&app.localizer());
    services.hotkeys = &app.hotkeys();
    services.toast = [owner](const QString& message, std::optional<TransientToastContent::Kind> kind) {
        if (owner)
            owner->toast(message, kind);
    };
    services.error = [owner](std::exception_ptr failure) {
        if (owner)
            owner->error(failure);
    };
    services.checkLoginItemAuthorization = [owner] {
        if (owner)
            owner->authorization().checkLoginItemAuthorization(false);
    };
    services.general.loginItemStatus = [owner] {
        return owner ? owner->authorization().loginItemStatus() : platform::LoginItemStatus::notRegistered;
    };
    services.general.setLoginItemEnabled = [owner](bool enabled) {
        if (owner)
            owner->authorization().setLoginItemEnabled(enabled);
    };
    // With the controller gone this answers true, unlike the other yes-or-no queries here, which
    // answer false. The login item status falls back to `notRegistered` in the same case.
    services.general.installedProgram = [owner] {
        return !owner || owner->authorization().installedProgram();
    };
    // Looks the service up anew at each call, so a clipboard session installed or replaced after
    // this function ran is still found. `dynamic_cast` gives null both for an empty slot and for a
    // session of another type, so the callers below have one case to handle: no service.
    const auto history = [owner]() -> ClipboardHistoryService* {
        auto* session = owner
                            ? dynamic_cast<ClipboardHistorySession*>(owner->sessions().clipboardHistory.get())
                            : nullptr;
        return session ? &session->service() : nullptr;
    };
    // A global shortcut may not take the keys of a main-menu command; the settings page has no menu bar
    // of its own to look in.
    services.shortcuts.mainMenu = [owner]() -> const QWidget* {
        return owner ? owner->menus().mainMenuBar() : nullptr;
    };
    // Without a running clipboard service the page still gets a usable pair, the default entry
    // count first and the default size in MiB second. The order matters, since both halves are
    // plain ints and a swap would compile.
    services.privacy.clipboardCapacity = [history] {
        ClipboardHistoryService* service = history();
        return service ? std::pair<int, int>(service->activeMaximumEntries(), service->activeMaximumMiB())
                       : std::pair<int, int>(ClipboardHistoryService::defaultMaximumEntries,
                                             ClipboardHistoryService::defaultMaximumMiB);
    };
    // The completion is moved into the service when there is one. Otherwise it is called here at
    // once with false, so a caller waiting for the outcome is not left hanging. An empty
    // completion is tested first, because calling an empty `std::function` throws.
    services.privacy.configureClipboardCapacity = [history](int entries, int miB,
                                                            std::function<void(bool)> completion) {
        if (ClipboardHistoryService* service = history())
            service->configureCapacity(entries, miB, std::move(completion));
        else if (completion)
            completion(false);
    };
    services.privacy.clipboardLastError = [history]() -> std::optional<QString> {
        ClipboardHistoryService* service = history();
        return service ? service->lastError() : std::nullopt;
    };
    // The flag chooses between two stores and does not add one to the other: true clears the
    // screenshot history and leaves the drafts, false clears the drafts and leaves the history.
    // Clearing both takes two calls.
    services.privacy.clearPrivateData = [owner](bool clearsHistory) {
        if (!owner)
            return;
        if (clearsHistory)
            owner->drafts().clearHistory();
        else
            owner->drafts().clearDrafts();
    };
    services.appearance.loadStylePresets = [owner] {
        return owner ? owner->stylePresets().loadPresets() : std::map<QString, InkStyle>();
    };
    services.appearance.hasInspectorCanvas = [owner] {
        return owner && owner->inspectors().inspectorCanvas() != nullptr;
    };
    services.restore.restoreServices = [owner] {
        return owner->preferenceRestoreServices();
    };
    // An empty optional means there is no clipboard service whose capacity could be restored. It
    // differs from `clipboardCapacity` above, which substitutes the defaults, so that the restore
    // can tell a real capacity from none.
    services.restore.restoreClipboard =
        [history]() -> std::optional<ProductPreferencesRestore::ClipboardCapacity> {
        if (ClipboardHistoryService* service = history())
            return service->capacity();
        return std::nullopt;
    };
    // The pointer is borrowed from the capture saves coordinator, which keeps ownership. It is
    // null once the controller is gone.
    services.output.outputPreferences = [owner]() -> OutputPreferences* {
        return owner ? &owner->captureSaves().captureOutput() : nullptr;
    };
    services.output.generalCaptureParameters = [owner] {
        return owner ? owner->generalCaptureCheckpoint().parameters : GeneralCaptureParameters();
    };
    // Passes just the three section flags on, leaving the controller's `restoring` list empty and
    // its `preservingFieldEditorIn` null. False comes back when the controller is gone or when it
    // reports that the parameters were not applied.
    services.output.applyGeneralCaptureParameters = [owner](const GeneralCaptureParameters& parameters,
                                                            bool selection, bool frame, bool output) {
        return owner && owner->applyGeneralCaptureParameters(parameters, selection, frame, output);
    };
    return services;
}

// What the settings page announces, and what the program does about it.
void connectSettings(AppController& app, SettingsController& settings) {
    // A raw pointer is enough here because `owner` is also the context object of the connections:
    // Qt drops them when either the settings controller or the application object is destroyed. A
    // connection added without that context would lose this protection.
    AppController* owner = &app;
    QObject::connect(&settings, &SettingsController::authorizationGuideRequested, owner,
                     [owner] { owner->authorization().showAuthorizationGuide(); });
    QObject::connect(&settings, &SettingsController::interfaceRefreshRequested, owner,
                     [owner] { owner->launch().refreshLanguage(); });
    // The loop walks its own copy of the list, so a rebuild that changes the registry's list
    // cannot invalidate the iteration. The workspace is refreshed after the documents have been
    // rebuilt.
    QObject::connect(&settings, &SettingsController::toolbarPreferencesChanged, owner, [owner] {
        // An image document decides between labelled and icon tool buttons as it builds its rows, so each
        // open one builds them again, in opening order; the other bars follow the notice posted after.
        for (ImageDocument* document : QList<ImageDocument*>(owner->documentRegistry().imageDocuments()))
            if (document)
                document->rebuildUI();
        owner->workspace().refreshToolbarPreferences();
    });
    // A layout change is passed on only while the desktop session is active; an inactive session
    // is left alone.
    QObject::connect(&settings, &SettingsController::toolbarLayoutChanged, owner, [owner] {
        if (owner->sessions().desktop->active())
            owner->sessions().desktop->syncScreens(true);
    });
    QObject::connect(&settings, &SettingsController::loginItemsFolderRequested, owner, [] {
        // The folder is the directory part of the autostart entry's path: an entry at
        // `/a/b/c.desktop` gives `/a/b`. The entry, and even its directory, may not exist yet if
        // the login item was never enabled, so the directory is created before the file manager is
        // asked to show it. `mkpath` also succeeds when the directory is already there.
        const QString folder =
            QFileInfo(platform::AutostartLoginItem::forThisProgram().entryPath()).absolutePath();
        QDir().mkpath(folder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    QObject::connect(&settings, &SettingsController::clipboardPreferencesChanged, owner, [owner] {
        auto* session = dynamic_cast<ClipboardHistorySession*>(owner->sessions().clipboardHistory.get());
        if (session)
            session->service().preferencesChanged();
    });
    QObject::connect(&settings, &SettingsController::clipboardHistoryRequested, owner,
                     [owner] { owner->menus().runCommand(QStringLiteral("clipboard-history")); });
    // The advertisement and reading reminder sessions live in slots of `AppSessions` that may be
    // empty, so both handlers test the slot when the signal arrives. The window passed along is
    // the one the settings page sent with its request.
    QObject::connect(&settings, &SettingsController::advertisementSettingsRequested, owner,
                     [owner](QWidget* window) {
                         if (owner->sessions().advertisements)
                             owner->sessions().advertisements->showSettings(window);
                     });
    QObject::connect(&settings, &SettingsController::readingReminderSettingsRequested, owner,
                     [owner](QWidget* window) {
                         if (owner->sessions().readingReminder)
                             owner->sessions().readingReminder->showConfiguration(window);
                     });
    QObject::connect(&settings, &SettingsController::stylePresetsRequested, owner,
                     [owner](QWidget* window) { owner->stylePresets().showStylePresets(window); });
    QObject::connect(&settings, &SettingsController::canvasInspectionRequested, owner,
                     [owner] { owner->inspectors().inspectCurrentCanvasPixels(); });
}

} // namespace

// C++ initializes members in the order the header declares them, whatever the order written here.
// `services_` must therefore stay declared first, since the later initializers read it, and
// `defaults_` must stay ahead of `hotkeys_`, which dereferences it. The parameter `services` has
// been moved from after the first initializer, so the body reads `services_`. A null injected
// service falls back to the shared instance, which this object does not own.
AppController::AppController(AppServices services)
    : services_(std::move(services)), documentHost_(std::make_unique<AppDocumentHost>(*this)),
      documentRegistry_(std::make_unique<DocumentRegistry>(*documentHost_)),
      defaults_(services_.defaults ? services_.defaults : &UserDefaults::standard()),
      center_(services_.center ? services_.center : &NotificationCenter::defaultCenter()),
      localizer_(services_.localizer ? services_.localizer : &sharedLocalizer()),
      // Construction order matters: the hot-key manager registers the stored shortcuts first, so that
      // their failures are known when the launch sequence reports them.
      hotkeys_(std::make_unique<HotKeyManager>(*defaults_)),
      captureService_(services_.captureBackend ? std::make_unique<CaptureService>(services_.captureBackend)
                                               : std::make_unique<CaptureService>()),
      clipboardID_(QUuid::createUuid()), outputQueue_(std::make_unique<FileExportQueue>()) {
    // The coordinators named through `Peer` here do not exist yet: `menus_`, `histories_`,
    // `presentation_` and `drafts_` are all assigned further down. A constructor that receives
    // such a peer may keep it but must not call through it. The same holds for the other `Peer`
    // arguments below whose member is filled later.
    openings_ = std::make_unique<DocumentOpenings>(*this, *documentRegistry_, *localizer_, *center_,
                                                   Peer(presentation_), Peer(menus_), Peer(workspace_),
                                                   Peer(histories_), Peer(drafts_));
    // The root is only named here; the launch sequence checks it and its users create what they need.
    dataLocation_ = services_.dataLocation.value_or(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // For a location of `/data` the private root becomes `/data/zavo.orvik.app`. It has to be set
    // before `drafts_` is built, which is given this path.
    supportURL_ = dataLocation_ + QLatin1Char('/') + QLatin1String(dataRootName);
    // `*sessions_` can be dereferenced this early because the header gives that member a default
    // initializer, so the container exists before the constructor body runs. Its individual slots
    // are filled by later steps.
    quit_ = std::make_unique<AppQuit>(AppQuit::Peers{*this, *this, *documentRegistry_, *sessions_,
                                                     sessionRegistry_, *defaults_, *localizer_,
                                                     Peer(presentation_), Peer(launch_), Peer(capture_),
                                                     Peer(drafts_), Peer(results_)},
                                      services_.terminate);
    activation_ = std::make_unique<AppActivation>(*this, *this, *documentRegistry_, *sessions_, Peer(quit_),
                                                  Peer(workspace_), Peer(capture_), Peer(results_),
                                                  Peer(savedImages_), Peer(authorization_));
    menus_ = std::make_unique<AppMenus>(*this);
    authorization_ = std::make_unique<AppAuthorization>(
        *this, *sessions_, tasks_, *defaults_, *center_, Peer(launch_), Peer(quit_), Peer(menus_),
        Peer(workspace_), Peer(capture_), Peer(auxiliaries_),
        AuthorizationGuide::Peers{*this,
                                  *defaults_,
                                  *localizer_,
                                  *hotkeys_,
                                  *captureService_,
                                  *sessions_,
                                  Peer(presentation_),
                                  [self = QPointer<AppController>(this)] {
                                      // `launch_` is still null when this callback is created and
                                      // is read only when the callback runs. The QPointer covers a
                                      // guide that calls back after the controller is gone.
                                      if (self)
                                          self->launch().handleGlobalAction(GlobalAction::region);
                                  },
                                  // The login item: the authorization object fills it in.
                                  Peer(auxiliaries_),
                                  {},
                                  {},
                                  {}},
        services_);
    libraries_ = std::make_unique<CaptureLibraries>(std::make_unique<AppLibraryHost>(*this));
    histories_ = std::make_unique<TaskHistories>(*this, *documentRegistry_, *sessions_, *localizer_, *center_,
                                                 Peer(presentation_), Peer(menus_), Peer(auxiliaries_),
                                                 Peer(results_), Peer(capture_));
    help_ = std::make_unique<HelpCommands>(*documentRegistry_, *localizer_, Peer(presentation_),
                                           Peer(workspace_), services_);
    auxiliaries_ = std::make_unique<TaskAuxiliaries>(*documentRegistry_, tasks_, Peer(workspace_),
                                                     services_.showsWindows);
    captureSaves_ = std::make_unique<CaptureSaves>(*this, *this, *defaults_, *localizer_, *outputQueue_,
                                                   Peer(presentation_), Peer(savedImages_));
    presentation_ = std::make_unique<AppPresentation>(
        *this, *sessions_, tasks_, Peer(menus_), Peer(workspace_), Peer(capture_), *localizer_, services_);
    launch_ = std::make_unique<AppLaunch>(*this, services_, *localizer_);
    // `clock_` has no initializer in the header, so this is where it gets its first value. It must
    // stay ahead of `drafts_`, which receives the pointer.
    clock_ = services_.clock ? services_.clock : &KitClock::system();
    // These callbacks capture `this` without a guard, which works because `drafts_` is owned here
    // and the destructor resets it while `presentation_` and `quit_` are still alive. Both of
    // those already exist at this point, so the callbacks can run from now on.
    drafts_ = std::make_unique<DraftsAndHistory>(DraftsAndHistory::Services{
        defaults_, supportURL_, clock_, [this](const QString& message) { toast(message); },
        [this](const std::exception_ptr& failure) { error(failure); },
        [this](const std::exception_ptr& failure) { return presentation_->localizedError(failure); },
        [this] {
            return quit_->quitting();
        }});
    files_ = std::make_unique<FileOpening>(*this, *documentRegistry_, *defaults_, *localizer_,
                                           Peer(presentation_), Peer(launch_), Peer(workspace_), services_);
    // Wired here because it needs both objects: `menus_` was made earlier, `files_` just now. A
    // change in the recent files then sets the menu up again.
    connect(files_.get(), &FileOpening::recentFilesChanged, menus_.get(), &AppMenus::setupMenu);
    if (services_.makeDocument)
        documentRegistry_->setMaker(services_.makeDocument);
    openings_->connectRegistry();
    makeWorkspace();
    // Sessions are stored in `sessions_`, not in members of their own. That container is declared
    // after the coordinators and so is destroyed before those still standing, but `launch_`,
    // `drafts_`, `workspace_` and `libraries_` have already been reset by then. A session's
    // destructor must not reach those four.
    sessions_->advertisements = std::make_unique<AppAdvertisements>(
        AppAdvertisements::Peers{*this, *sessions_, *defaults_, Peer(presentation_), Peer(capture_),
                                 Peer(workspace_), Peer(auxiliaries_)});
    sessions_->readingReminder = std::make_unique<AppReadingReminder>(
        *this, *sessions_, *defaults_, *localizer_, *center_, Peer(presentation_), Peer(quit_),
        Peer(workspace_), Peer(capture_));
    // Created with this object as its parent rather than held in a member. Qt deletes children in
    // the QObject destructor, after the members are gone, so the reference given to `capture_`
    // just below stays valid for as long as `capture_` lives.
    auto* clipboardHosting = new ClipboardTaskHosting(
        {*this, *documentRegistry_, *sessions_, *localizer_, Peer(presentation_), Peer(menus_),
         Peer(histories_), Peer(auxiliaries_), Peer(files_), Peer(workspace_), Peer(capture_)},
        this);
    capture_ = std::make_unique<AppCapture>(*this, *clipboardHosting);
    sessions_->longCapture = std::make_unique<AppLongCapture>(
        AppLongCapture::Peers{*this, *sessions_, *defaults_, *localizer_, *center_, *captureService_,
                              Peer(presentation_), Peer(workspace_), Peer(capture_), Peer(histories_),
                              Peer(captureSaves_), Peer(drafts_), Peer(openings_)});
    sessions_->ocr = std::make_unique<OCRSession>(*this, Peer(presentation_), Peer(auxiliaries_));
    // `settingsServices` runs right now, so the defaults, notification center, localizer and
    // hot-key manager must already exist. Its callbacks look up coordinators when they are called,
    // which is why it may name `stylePresets_` and `inspectors_` although both are still null
    // here. The lambda wires a settings controller's signals when the session hands one over.
    sessions_->settings = std::make_unique<SettingsSession>(
        *this, settingsServices(*this), Peer(workspace_), Peer(menus_),
        [this](SettingsController& settings) { connectSettings(*this, settings); });
    // `presentation_->toasts()` is called on the spot, not through a `Peer`, so this step must
    // come after `presentation_` is made.
    savedImages_ =
        std::make_unique<SavedImageNotices>(*this, *documentRegistry_, *localizer_, Peer(presentation_),
                                            Peer(workspace_), Peer(capture_), presentation_->toasts());
    pins_ = std::make_unique<DesktopPins>(*documentRegistry_, Peer(presentation_), Peer(capture_));
    // As a child object this is deleted after the `unique_ptr` members, so its destructor must not
    // reach the coordinators listed here.
    desktopPeers_ = new AppDesktopPeers({*this,
                                         *documentRegistry_,
                                         *sessions_,
                                         *defaults_,
                                         *localizer_,
                                         *center_,
                                         *captureService_,
                                         *outputQueue_,
                                         Peer(presentation_),
                                         Peer(capture_),
                                         Peer(workspace_),
                                         Peer(menus_),
                                         Peer(drafts_),
                                         Peer(histories_),
                                         Peer(inspectors_),
                                         Peer(files_),
                                         Peer(pins_),
                                         Peer(captureSaves_),
                                         Peer(savedImages_),
                                         Peer(auxiliaries_)},
                                        this);
    // The platform factory is called once, here. Without a factory the session is installed with a
    // null platform.
    installDesktopSession(*desktopPeers_, services_.desktopPlatform ? services_.desktopPlatform() : nullptr);
    // `capture_->host()` is dereferenced immediately, so `results_` cannot be built before
    // `capture_`. Objects made earlier that need the results hold a `Peer` instead.
    results_ = std::make_unique<CaptureResults>(Peer(drafts_), capture_->host());
    registerTasks();
    registerSessions();
    // The canvas is asked for each time the function is called, so the commands follow whichever
    // canvas the menu regards as current. Null means there is no canvas, or that the menu object
    // is already gone.
    histories_->installCommands([menus = QPointer<AppMenus>(menus_.get())]() -> QObject* {
        return menus ? menus->currentCanvas() : nullptr;
    });
    inspectors_ = std::make_unique<TaskInspectors>(*this, *this, *documentRegistry_, *sessions_, *center_,
                                                   Peer(presentation_), Peer(menus_), Peer(histories_),
                                                   Peer(auxiliaries_), Peer(results_));
    stylePresets_ = std::make_unique<StylePresetManagers>(*this, *this, *defaults_, Peer(presentation_),
                                                          Peer(auxiliaries_));
    inspectors_->installCommands();
    openings_->installSaveCommands();
    // Last: the menu's own commands complete those the subsystems installed.
    menus_->installCommands();
    // Compositions are watched from the start, so that a command can leave a half-typed one alone.
    FieldCompositionWatch::shared();
}

// Both waits are bounded by `quitJobWaitMilliseconds`, 30,000 ms each, so quitting can be held up
// by about 60 seconds in the worst case. When a wait times out, a warning is logged and the
// teardown goes on.
AppController::~AppController() {
    // Background jobs (exports, drafts, image work) report to objects that go below: they end first.
    // A running job is never interrupted, so a file whose write began is still written.
    if (!JobScheduler::waitForAll(quitJobWaitMilliseconds))
        qWarning() << "background jobs still running at quit";
    // Documents (open, or closed and waiting to be deleted) are children of this object and reach its
    // members while they go: they go first.
    documentRegistry_->deleteImageDocuments(*this);
    // A canvas just deleted may still have a tile of its scene painted in the background. Painting needs
    // the toolkit, which the application's end takes down: it ends here.
    if (!CanvasSceneCache::waitForBackgroundWork(quitJobWaitMilliseconds))
        qWarning() << "background painting still running at quit";
    // These four are released explicitly because their order here differs from the reverse
    // declaration order that the remaining members follow after the body. From each reset on, the
    // matching accessor would dereference a null pointer: `hasFinishedLaunching()`, for instance,
    // must not be called once `launch_` is gone.
    launch_.reset();
    drafts_.reset();
    AppPrivateStores::release(*defaults_);
    workspace_.reset();
    libraries_.reset();
}

DocumentHost& AppController::documentHost() const {
    return *documentHost_;
}

// `histories_` is not among the members reset in the destructor body, so this lookup still works
// while the documents are being deleted there.
ImageDocument* AppController::documentOf(const CanvasView& canvas) const {
    return histories_->documentOf(canvas);
}

bool AppController::hasFinishedLaunching() const {
    return launch_->launched();
}

// Needs `presentation_`, so it cannot be used by code that runs during the earlier constructor
// steps. An empty `kind` is passed through unchanged, leaving the choice to the presentation
// coordinator.
void AppController::toast(const QString& message, std::optional<TransientToastContent::Kind> kind) {
    presentation_->toast(message, kind);
}

void AppController::error(const std::exception_ptr& failure) {
    presentation_->error(failure);
}

TaskCommandHooks AppController::taskCommandHooks() {
    return histories_->taskCommandHooks();
}

} // namespace zavo

/*
 * Brings the application from constructed to running and then keeps a few launch-time connections
 * alive. The constructor prepares Qt's own texts; run then registers the defaults, installs the
 * handlers, builds the menus, shows the workspace window and opens files that were waiting. Slower
 * preparation is posted to the event loop so that it does not hold up the launch. Later language
 * changes, global shortcuts and notifications come back through the handlers installed in run,
 * which work on the same application object.
 */
#include "Shell/AppLaunch.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CropControlsView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Document/ImageDocument.h"
#include "Foundation/ProgramNames.h"
#include "Kit/FileDialogTypes.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Kit/QtTextTranslations.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Region/CaptureInterfacePreparation.h"
#include "Settings/LiveAspectRatioEditor.h"
#include "Settings/LoginItemMonitor.h"
#include "Shell/AppActivation.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/CaptureLibraries.h"
#include "Shell/DataRoot.h"
#include "Shell/FileOpening.h"
#include "Shell/HelpCommands.h"
#include "Update/ApplicationRegistrationUpkeep.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

Q_LOGGING_CATEGORY(launchLog, "zavo.launch")

namespace zavo {

AppLaunch::AppLaunch(AppController& app, const AppServices& services, Localizer& localizer)
    : app_(app), services_(services), localizer_(localizer),
      qtTexts_(std::make_unique<QtTextTranslations>(localizer)),
      fileDialogTypes_(std::make_unique<FileDialogTypes>()) {
    // Even the alert of a launch that cannot go on shows its buttons in the interface language.
    qtTexts_->apply();
}

// Removes each observer added by observe, so the application's notification centre must still
// exist when this object is destroyed.
AppLaunch::~AppLaunch() {
    for (const QUuid& token : notificationTokens_)
        app_.notifications().removeObserver(token);
}

// Built on the first call and then returned by reference each time. History, for example, starts
// disabled, yet its limit of 200 MB and 30 days is already defined for when it is turned on.
const DefaultsValue::Dictionary& AppLaunch::registeredDefaults() {
    static const DefaultsValue::Dictionary defaults{
        {QStringLiteral("includeAnnotations"), true}, {QStringLiteral("includeCursor"), false},
        {preferenceKeys::enableDrafts, true},         {QStringLiteral("captureDelay"), 0},
        {QStringLiteral("historyEnabled"), false},    {QStringLiteral("historyLimitMB"), 200},
        {QStringLiteral("historyDays"), 30},          {QStringLiteral("lastMode"), true},
    };
    return defaults;
}

// The order matters: defaults are registered before the steps that apply preferences, and the
// window is shown before waiting files are loaded.
void AppLaunch::run() {
    AppController& app = app_;
    app.defaults().registerDefaults(registeredDefaults());
    launched_ = true;
    // The localizer and the shortcut object keep these handlers and may outlive this one, so each
    // handler checks a guarded pointer first.
    localizer_.setOnChange([self = QPointer<AppLaunch>(this)] {
        if (self)
            self->refreshLanguage();
    });
    app.hotkeys().onAction = [self = QPointer<AppLaunch>(this)](GlobalAction action) {
        if (self)
            self->handleGlobalAction(action);
    };
    app.menus().setupMenu();
    app.workspace().applyProductPreferences(WorkspaceController::StatusItemTiming::onceEventLoopRuns);
    app.showHome();
    app.authorization().loginItemMonitor().start([owner = QPointer<AppController>(&app)] {
        if (owner)
            owner->authorization().checkLoginItemAuthorization(false);
    });
    // Posted with no delay, so the check runs once the event loop gets to it and not in the middle
    // of the launch. It passes true, where the monitor's later calls pass false.
    QTimer::singleShot(0, this, [&app] { app.authorization().checkLoginItemAuthorization(true); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [&app](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            app.activation().applicationDidBecomeActive();
    });
    // The failures were gathered before run was called. Each goes to the log with its own cause,
    // while the user sees one toast however many there are.
    if (!app.hotkeys().startupFailures.empty()) {
        for (const auto& [action, error] : app.hotkeys().startupFailures)
            qCWarning(launchLog) << "global shortcut of" << toString(action).data()
                                 << "failed:" << error.what();
        app.presentation().toast(QString::fromLatin1(AppController::failedShortcutsMessage));
    }
    observe(AppController::sceneBudgetNotice,
            [this](const QVariantMap& info) { showSceneBudgetNotice(info); });
    observe(UserDefaults::didChangeNotification,
            [&app](const QVariantMap&) { app.menus().privacySessionMayHaveChanged(); });
    observe(KitKeys::productPreferencesDidChange,
            [&app](const QVariantMap&) { app.workspace().applyProductPreferences(); });
    // Taking the list and testing it in one statement means loadURLs is not called for an ordinary
    // launch without files.
    if (const QStringList urls = app.files().takePendingLaunchURLs(); !urls.isEmpty())
        app.files().loadURLs(urls, false, true);
    QTimer::singleShot(0, this, [&app] { app.captureService().prepareTargets(); });
    QTimer::singleShot(0, this, [&app] { app.captureFlow().prepareOverlayWindows(); });
    // A static hook that captures nothing from this object, so it stays usable after the launch
    // object is destroyed.
    CropControlsView::customRatioEditor = [](const QString& title, std::optional<double> ratio,
                                             std::function<bool(double)> changed) {
        showLiveAspectRatioEditor(title, ratio, false, std::move(changed));
    };
    // The flag is set before the first step starts, so a further run in the same process does not
    // start the preparation twice.
    if (!CaptureInterfacePreparation::scheduled()) {
        CaptureInterfacePreparation::scheduled() = true;
        CaptureInterfacePreparation::prepareNext(0);
    }
    if (services_.arguments.contains(QLatin1String(AppController::smokeArgument)))
        app.help().openPractice();
    app.sessionRegistry().launch();
    ApplicationRegistrationUpkeep::schedule();
    // Sent at the end of run, but it does not wait for the work posted above with zero-delay
    // timers.
    emit app.launchFinished();
}

// Keeps the token for the destructor. The user info is copied into the posted call, which
// therefore does not depend on the notice still existing when the work runs.
void AppLaunch::observe(const char* name, std::function<void(const QVariantMap&)> work) {
    QPointer<AppLaunch> self(this);
    // The work runs after the notice's delivery has returned, as every observer of this object does.
    notificationTokens_.append(app_.notifications().addObserver(
        QString::fromLatin1(name), nullptr, this, [self, work](const Notification& notice) {
            QTimer::singleShot(0, self, [self, work, info = notice.userInfo] {
                if (self)
                    work(info);
            });
        }));
}

// Accepts only the exact types: without a string message nothing is shown, and `isError` counts
// only as a real boolean. An integer 1 there, for example, still gives a plain toast and not a
// warning.
void AppLaunch::showSceneBudgetNotice(const QVariantMap& userInfo) {
    const QVariant message = userInfo.value(QStringLiteral("message"));
    if (message.typeId() != QMetaType::QString)
        return;
    const QVariant isError = userInfo.value(QStringLiteral("isError"));
    const bool error = isError.typeId() == QMetaType::Bool && isError.toBool();
    app_.presentation().toast(message.toString(),
                              error ? std::optional(TransientToastContent::Kind::warning) : std::nullopt);
}

// The switch has no default, so an action added to the enumeration does nothing until it gets a
// case here. The desktop session is used without a test and must exist before shortcuts are
// delivered.
void AppLaunch::handleGlobalAction(GlobalAction action) {
    switch (action) {
    case GlobalAction::region:
        qCInfo(launchLog) << "global action" << toString(action).data() << "requests a capture";
        app_.capture(CaptureKind::region);
        break;
    case GlobalAction::fullScreen:
        qCInfo(launchLog) << "global action" << toString(action).data() << "requests a capture";
        app_.capture(CaptureKind::fullScreen);
        break;
    case GlobalAction::toggleMode:
        qCInfo(launchLog) << "global action" << toString(action).data() << "toggles the desktop session";
        app_.sessions().desktop->toggle();
        break;
    case GlobalAction::hide:
        app_.sessions().desktop->toggleVisibility();
        break;
    case GlobalAction::endSession:
        app_.sessions().desktop->end(true);
        break;
    }
}

// Qt's own texts are renewed first, so that the menus and controls built afterwards find them in
// the new language. The documents are walked through a copy of the list, so a change to the
// registry during a rebuild does not disturb the loop.
void AppLaunch::refreshLanguage() {
    qtTexts_->apply();
    app_.menus().setupMenu();
    app_.workspace().statusItem().setupStatus();
    app_.libraries().refreshLanguage();
    // Every open image document builds its controls again in the new language, in opening order.
    for (ImageDocument* document : QList<ImageDocument*>(app_.documentRegistry().imageDocuments()))
        if (document)
            document->rebuildUI();
}

} // namespace zavo

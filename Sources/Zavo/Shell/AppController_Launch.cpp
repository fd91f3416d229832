#include "Canvas/CropControlsView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Capture/LoginItemMonitor.h"
#include "Foundation/ProgramNames.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "NotificationCenter.h"
#include "Properties/LiveAspectRatioEditor.h"
#include "Region/CaptureInterfacePreparation.h"
#include "Shell/AppActivation.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/DataRoot.h"
#include "Shell/FileOpening.h"
#include "Shell/HelpCommands.h"
#include "UserDefaults.h"
#include "Workspace/WorkspaceController.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

Q_LOGGING_CATEGORY(launchLog, "zavo.launch")

namespace zavo {

const DefaultsValue::Dictionary& AppController::registeredDefaults() {
    static const DefaultsValue::Dictionary defaults{
        {QStringLiteral("includeAnnotations"), true}, {QStringLiteral("includeCursor"), false},
        {preferenceKeys::enableDrafts, true},         {QStringLiteral("captureDelay"), 0},
        {QStringLiteral("historyEnabled"), false},    {QStringLiteral("historyLimitMB"), 200},
        {QStringLiteral("historyDays"), 30},          {QStringLiteral("lastMode"), true},
    };
    return defaults;
}

bool AppController::applicationDidFinishLaunching() {
    if (launched_)
        return true;
    // Nothing may be written before the data root is known to be usable: a relative or missing root
    // would put drafts into the working directory.
    try {
        supportURL_ = DataRoot::resolve(dataLocation_, QString::fromLatin1(dataRootName));
    } catch (const DataRootError& failure) {
        qCCritical(launchLog) << "cannot start:" << failure.what();
        const QString text = localizer_->string(QString::fromStdString(failure.message()));
        if (services_.alert)
            services_.alert(localizer_->string(QStringLiteral("Zavo cannot start")), text);
        else
            ProductNativeModalPresentation::withModal(nullptr, [&] {
                QMessageBox box(QMessageBox::Critical, QStringLiteral("Zavo"),
                                localizer_->string(QStringLiteral("Zavo cannot start")), QMessageBox::Ok);
                box.setInformativeText(text);
                return box.exec();
            });
        return false;
    }

    defaults_->registerDefaults(registeredDefaults());
    launched_ = true;
    localizer_->setOnChange([self = QPointer<AppController>(this)] {
        if (self)
            self->refreshLanguage();
    });
    hotkeys_->onAction = [self = QPointer<AppController>(this)](GlobalAction action) {
        if (self)
            self->handleGlobalAction(action);
    };
    setupMenu();
    workspace_->applyProductPreferences();
    showHome();
    authorization_->loginItemMonitor().start([self = QPointer<AppController>(this)] {
        if (self)
            self->authorization().checkLoginItemAuthorization(false);
    });
    QTimer::singleShot(0, this, [this] { authorization_->checkLoginItemAuthorization(true); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            activation_->applicationDidBecomeActive();
    });
    if (!hotkeys_->startupFailures.empty()) {
        for (const auto& [action, error] : hotkeys_->startupFailures)
            qCWarning(launchLog) << "global shortcut of" << toString(action).data()
                                 << "failed:" << error.what();
        toast(QString::fromLatin1(failedShortcutsMessage));
    }
    observe(sceneBudgetNotice, [this](const QVariantMap& info) { showSceneBudgetNotice(info); });
    observe(UserDefaults::didChangeNotification, [this](const QVariantMap&) { userDefaultsChanged(); });
    observe(KitKeys::productPreferencesDidChange,
            [this](const QVariantMap&) { workspace_->applyProductPreferences(); });
    if (const QStringList urls = files_->takePendingLaunchURLs(); !urls.isEmpty())
        files_->loadURLs(urls, false, true);
    QTimer::singleShot(0, this, [this] { captureService_->prepareTargets(); });
    QTimer::singleShot(0, this, [this] { captureFlow_->prepareOverlayWindows(); });
    CropControlsView::customRatioEditor = [](const QString& title, std::optional<double> ratio,
                                             std::function<bool(double)> changed) {
        showLiveAspectRatioEditor(title, ratio, false, std::move(changed));
    };
    if (!CaptureInterfacePreparation::scheduled()) {
        CaptureInterfacePreparation::scheduled() = true;
        CaptureInterfacePreparation::prepareNext(0);
    }
    if (services_.arguments.contains(QLatin1String(smokeArgument)))
        help_->openPractice();
    sessionRegistry_.launch();
    emit launchFinished();
    return true;
}

void AppController::observe(const char* name, std::function<void(const QVariantMap&)> work) {
    QPointer<AppController> self(this);
    // The work runs after the notice's delivery has returned, as every observer of this object does.
    notificationTokens_.append(center_->addObserver(
        QString::fromLatin1(name), nullptr, this, [self, work](const Notification& notice) {
            QTimer::singleShot(0, self, [self, work, info = notice.userInfo] {
                if (self)
                    work(info);
            });
        }));
}

void AppController::showSceneBudgetNotice(const QVariantMap& userInfo) {
    const QVariant message = userInfo.value(QStringLiteral("message"));
    if (message.typeId() != QMetaType::QString)
        return;
    const QVariant isError = userInfo.value(QStringLiteral("isError"));
    const bool error = isError.typeId() == QMetaType::Bool && isError.toBool();
    toast(message.toString(), error ? std::optional(TransientToastContent::Kind::warning) : std::nullopt);
}

void AppController::userDefaultsChanged() {
    if (defaults_->boolForKey(preferenceKeys::privacySession) != menuPrivacySession_)
        setupMenu();
}

void AppController::handleGlobalAction(GlobalAction action) {
    switch (action) {
    case GlobalAction::region:
        qCInfo(launchLog) << "global action" << toString(action).data() << "requests a capture";
        capture(CaptureKind::region);
        break;
    case GlobalAction::fullScreen:
        qCInfo(launchLog) << "global action" << toString(action).data() << "requests a capture";
        capture(CaptureKind::fullScreen);
        break;
    case GlobalAction::toggleMode:
        qCInfo(launchLog) << "global action" << toString(action).data() << "toggles the desktop session";
        sessions_->desktop->toggle();
        break;
    case GlobalAction::hide:
        sessions_->desktop->toggleVisibility();
        break;
    case GlobalAction::endSession:
        sessions_->desktop->end(true);
        break;
    }
}

} // namespace zavo

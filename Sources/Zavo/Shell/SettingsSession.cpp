#include "Shell/SettingsSession.h"

#include "Canvas/CanvasView.h"
#include "Desktop/AutostartLoginItem.h"
#include "Preferences/UserDefaults.h"
#include "Settings/SettingsController.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppMenus.h"
#include "Shell/CaptureSaves.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/StylePresetManagers.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace zavo {

namespace {

SettingsServices settingsServices(AppController& app) {
    QPointer<AppController> owner(&app);
    SettingsServices services;
    services.defaults = &app.defaults();
    services.center = &app.notifications();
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
    services.showAuthorizationGuide = [owner] {
        if (owner)
            owner->authorization().showAuthorizationGuide();
    };
    services.refreshLanguage = [owner] {
        if (owner)
            owner->launch().refreshLanguage();
    };
    services.refreshToolbarPreferences = [owner] {
        if (owner)
            owner->workspace().refreshToolbarPreferences();
    };
    services.refreshDesktopToolbar = [owner] {
        if (owner && owner->sessions().desktop->active())
            owner->sessions().desktop->syncScreens(true);
    };
    services.loginItemStatus = [owner] {
        return owner ? owner->authorization().loginItemStatus() : platform::LoginItemStatus::notRegistered;
    };
    services.setLoginItemEnabled = [owner](bool enabled) {
        if (owner)
            owner->authorization().setLoginItemEnabled(enabled);
    };
    services.checkLoginItemAuthorization = [owner] {
        if (owner)
            owner->authorization().checkLoginItemAuthorization(false);
    };
    services.openLoginItemsSettings = [] {
        const QString folder =
            QFileInfo(platform::AutostartLoginItem::forThisProgram().entryPath()).absolutePath();
        QDir().mkpath(folder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    const auto history = [owner]() -> ClipboardHistoryService* {
        auto* session = owner
                            ? dynamic_cast<ClipboardHistorySession*>(owner->sessions().clipboardHistory.get())
                            : nullptr;
        return session ? &session->service() : nullptr;
    };
    services.clipboardPreferencesChanged = [history] {
        if (ClipboardHistoryService* service = history())
            service->preferencesChanged();
    };
    services.clipboardCapacity = [history] {
        ClipboardHistoryService* service = history();
        return service ? std::pair<int, int>(service->activeMaximumEntries(), service->activeMaximumMiB())
                       : std::pair<int, int>(ClipboardHistoryService::defaultMaximumEntries,
                                             ClipboardHistoryService::defaultMaximumMiB);
    };
    services.configureClipboardCapacity = [history](int entries, int miB,
                                                    std::function<void(bool)> completion) {
        if (ClipboardHistoryService* service = history())
            service->configureCapacity(entries, miB, std::move(completion));
        else if (completion)
            completion(false);
    };
    services.clipboardLastError = [history]() -> std::optional<QString> {
        ClipboardHistoryService* service = history();
        return service ? service->lastError() : std::nullopt;
    };
    services.showClipboardHistory = [owner] {
        if (owner)
            owner->menus().runCommand(QStringLiteral("clipboard-history"));
    };
    services.clearPrivateData = [owner](bool clearsHistory) {
        if (!owner)
            return;
        if (clearsHistory)
            owner->drafts().clearHistory();
        else
            owner->drafts().clearDrafts();
    };
    services.loadStylePresets = [owner] {
        return owner ? owner->stylePresets().loadPresets() : std::map<QString, InkStyle>();
    };
    services.showAdvertisementSettings = [owner](QWidget* window) {
        if (owner && owner->sessions().advertisements)
            owner->sessions().advertisements->showSettings(window);
    };
    services.showReadingReminderSettings = [owner](QWidget* window) {
        if (owner && owner->sessions().readingReminder)
            owner->sessions().readingReminder->showConfiguration(window);
    };
    services.manageStylePresets = [owner](QWidget* window) {
        if (owner)
            owner->stylePresets().showStylePresets(window);
    };
    services.hasInspectorCanvas = [owner] {
        return owner && owner->inspectors().inspectorCanvas() != nullptr;
    };
    services.inspectCanvas = [owner] {
        if (owner)
            owner->inspectors().inspectCurrentCanvasPixels();
    };
    services.restoreServices = [owner] {
        return owner->preferenceRestoreServices();
    };
    services.restoreClipboard = [history]() -> std::optional<ProductPreferencesRestore::ClipboardCapacity> {
        if (ClipboardHistoryService* service = history())
            return service->capacity();
        return std::nullopt;
    };
    services.outputPreferences = [owner]() -> OutputPreferences* {
        return owner ? &owner->captureSaves().captureOutput() : nullptr;
    };
    services.generalCaptureParameters = [owner] {
        return owner ? owner->generalCaptureCheckpoint().parameters : GeneralCaptureParameters();
    };
    services.applyGeneralCaptureParameters = [owner](const GeneralCaptureParameters& parameters,
                                                     bool selection, bool frame, bool output) {
        return owner && owner->applyGeneralCaptureParameters(parameters, selection, frame, output);
    };
    return services;
}

} // namespace

SettingsSession::SettingsSession(AppController& app) : app_(app) {}

SettingsSession::~SettingsSession() = default;

void SettingsSession::show() {
    if (!controller_)
        controller_ = std::make_unique<SettingsController>(settingsServices(app_));
    WorkspaceController& workspace = app_.workspace();
    QWidget* holder = controller_->makePageHolder();
    if (!workspace.presentWorkspace(ProductNavigationSection::settings, holder))
        return;
    controller_->placePage(holder);
    // The workspace window is a task window: it carries the main menu.
    app_.menus().registerTaskWindow(app_.home());
    controller_->setWindow(app_.home());
    controller_->rebuild();
}

bool SettingsSession::allowsLeave() {
    return !controller_ || controller_->canLeave();
}

void SettingsSession::teardown() {
    if (controller_)
        controller_->stopRecording();
}

} // namespace zavo

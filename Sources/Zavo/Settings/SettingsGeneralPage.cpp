// The General page: language, start mode, login item, the program's entries, capture defaults, the
// entries to the banner and reading reminder settings and the restore.
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Localization/Localizer.h"
#include "Settings/LoginAtLogin.h"
#include "Settings/SettingsController.h"
#include "Settings/SettingsControls.h"

#include <QWidget>

namespace zavo {

namespace {

const QStringList modes{QStringLiteral("annotate"), QStringLiteral("operate"), QStringLiteral("remember")};
const QList<int> delays{0, 3, 5, 10};
const QList<LocaleChoice> languages{LocaleChoice::system, LocaleChoice::chinese, LocaleChoice::english,
                                    LocaleChoice::thai};

std::optional<bool> storedBool(const DefaultsStore& defaults, const char* key) {
    const auto value = defaults.object(QString::fromLatin1(key));
    return value ? value->boolean() : std::nullopt;
}

} // namespace

void SettingsController::buildGeneral() {
    QPointer<SettingsController> self(this);
    DefaultsStore& defaults = *services_.defaults;

    heading(QStringLiteral("General"));
    auto* language = new SettingsPopup([self](int index) {
        if (!self || index < 0 || index >= languages.size() || !self->finishEditing())
            return;
        self->services_.localizer->setChoice(languages[index]);
        if (self->window_) {
            self->window_->raise();
            self->window_->activateWindow();
        }
    });
    language->setObjectName(QStringLiteral("settings-language"));
    language->fill({tr(QStringLiteral("Follow system")), QStringLiteral("简体中文"),
                    QStringLiteral("English"), QStringLiteral("ไทย")},
                   std::max(0, int(languages.indexOf(services_.localizer->choice()))));
    add(SettingsControls::row(QStringLiteral("Language"), language));
    note(QStringLiteral("Changing the interface language never changes annotations or your input method."));
    auto* mode = new SettingsPopup([self](int index) {
        if (self && index >= 0 && index < modes.size())
            self->services_.defaults->set(QStringLiteral("defaultMode"), DefaultsValue(modes[index]));
    });
    mode->setObjectName(QStringLiteral("settings-default-mode"));
    const auto storedMode = defaults.object(QStringLiteral("defaultMode"));
    const QString currentMode = storedMode && storedMode->string() ? *storedMode->string() : QString();
    mode->fill({tr(QStringLiteral("Annotate")), tr(QStringLiteral("Operate")),
                tr(QStringLiteral("Remember last mode"))},
               std::max(0, int(modes.indexOf(currentMode))));
    add(SettingsControls::row(QStringLiteral("Default mode"), mode));

    heading(QStringLiteral("Launch at login"));
    auto* launch = new SettingsToggle(QStringLiteral("Launch at login"), LoginAtLogin::desired(defaults),
                                      [self](bool enabled) {
                                          if (self)
                                              self->setLaunchAtLogin(enabled);
                                      });
    launch->setObjectName(QStringLiteral("settings-launch-at-login"));
    add(launch);
    const platform::LoginItemStatus status =
        services_.loginItemStatus ? services_.loginItemStatus() : platform::LoginItemStatus::notRegistered;
    QLabel* statusNote = wrappingLabel(LoginAtLogin::description(status, *services_.localizer), 12, true);
    statusNote->setObjectName(QStringLiteral("settings-login-status"));
    add(statusNote);
    // The desktop's login items are the entries of its autostart folder.
    action(commandTextButton(QStringLiteral("Open autostart folder"), QStringLiteral("gear"), [self] {
        if (self && self->services_.openLoginItemsSettings)
            self->services_.openLoginItemsSettings();
    }));

    heading(QStringLiteral("App access"));
    const auto entryChanged = [self] {
        if (!self)
            return;
        self->ensureVisibleEntry();
        self->post(KitKeys::productPreferencesDidChange);
    };
    // The taskbar entry stands for the Dock icon, the tray icon for the menu bar icon.
    SettingsToggle* dock = SettingsControls::toggle(this, defaults, QStringLiteral("Show in taskbar"),
                                                    QStringLiteral("showDockIcon"), true, entryChanged);
    dock->setObjectName(QStringLiteral("settings-show-dock-icon"));
    add(dock);
    SettingsToggle* status2 =
        SettingsControls::toggle(this, defaults, QStringLiteral("Show tray icon"),
                                 QStringLiteral("showStatusBarIcon"), true, entryChanged);
    status2->setObjectName(QStringLiteral("settings-show-status-icon"));
    add(status2);
    note(QStringLiteral("Keep at least one app entry visible so you can return to the editor."));
    add(SettingsControls::toggle(this, defaults, QStringLiteral("Enable draft recovery"),
                                 QStringLiteral("enableDrafts"), true));

    heading(QStringLiteral("Screenshot"));
    add(SettingsControls::toggle(this, defaults, QStringLiteral("Include cursor"),
                                 QStringLiteral("includeCursor"), false));
    add(SettingsControls::toggle(this, defaults, QStringLiteral("Include annotations"),
                                 QStringLiteral("includeAnnotations"), true));
    auto* delay = new SettingsPopup([self](int index) {
        if (self && index >= 0 && index < delays.size())
            self->services_.defaults->set(QStringLiteral("captureDelay"),
                                          DefaultsValue(std::int64_t(delays[index])));
    });
    delay->setObjectName(QStringLiteral("settings-capture-delay"));
    QStringList delayTitles{tr(QStringLiteral("No delay"))};
    for (int seconds : delays.mid(1))
        delayTitles << QString::number(seconds) + QLatin1Char(' ') + tr(QStringLiteral("seconds"));
    const auto storedDelay = defaults.object(QStringLiteral("captureDelay"));
    const std::optional<std::int64_t> currentDelay = storedDelay ? storedDelay->integer() : std::nullopt;
    delay->fill(delayTitles, currentDelay ? std::max(0, int(delays.indexOf(int(*currentDelay)))) : 0);
    add(SettingsControls::row(QStringLiteral("Delay"), delay));
    note(QStringLiteral(
        "Window capture contains the window itself. Desktop annotations are included in region and "
        "full-screen captures."));
    // An X11 session gives capture without a permission, so there is no settings pane to send the user to.
    note(QStringLiteral("Screen capture needs no permission in an X11 session."));

    heading(QStringLiteral("General advertisements"));
    note(QStringLiteral("Manage the banner and popup shown on this computer."));
    note(QStringLiteral("Empty advertisement settings display nothing."));
    ActionButton* advertisements =
        commandTextButton(QStringLiteral("Configure advertisements…"), QStringLiteral("megaphone"), [self] {
            if (self && self->finishEditing() && self->services_.showAdvertisementSettings)
                self->services_.showAdvertisementSettings(self->window_);
        });
    advertisements->setObjectName(QStringLiteral("settings-general-advertisements"));
    action(advertisements);

    heading(QStringLiteral("Personal reading reminders"));
    note(QStringLiteral(
        "Configure your own reading topics and content. New copies are processed locally only after "
        "you enable this feature."));
    ActionButton* reading =
        commandTextButton(QStringLiteral("Configure reading reminders…"), QStringLiteral("book"), [self] {
            if (self && self->finishEditing() && self->services_.showReadingReminderSettings)
                self->services_.showReadingReminderSettings(self->window_);
        });
    reading->setObjectName(QStringLiteral("settings-personal-reading"));
    action(reading);

    heading(QStringLiteral("Initialize APP settings"));
    note(QStringLiteral(
        "Choose the categories to restore. Projects, histories, drafts, custom presets and active "
        "tasks are kept."));
    ActionButton* initialize =
        commandTextButton(QStringLiteral("Initialize…"), QStringLiteral("arrow.counterclockwise"), [self] {
            if (self)
                self->confirmInitialization();
        });
    initialize->setObjectName(QStringLiteral("settings-initialize"));
    action(initialize);
}

void SettingsController::setLaunchAtLogin(bool enabled) {
    try {
        if (services_.setLoginItemEnabled)
            services_.setLoginItemEnabled(enabled);
        services_.defaults->set(QString::fromLatin1(LoginAtLogin::desiredKey), DefaultsValue(enabled));
        if (services_.checkLoginItemAuthorization)
            services_.checkLoginItemAuthorization();
    } catch (...) {
        report(std::current_exception());
    }
    rebuild();
}

void SettingsController::ensureVisibleEntry() {
    const DefaultsStore& defaults = *services_.defaults;
    if (storedBool(defaults, "showDockIcon") != std::optional<bool>(false) ||
        storedBool(defaults, "showStatusBarIcon") != std::optional<bool>(false))
        return;
    services_.defaults->set(QStringLiteral("showStatusBarIcon"), DefaultsValue(true));
    toast(QStringLiteral("Keep at least one app entry visible so you can return to the editor."));
    rebuild();
}

} // namespace zavo

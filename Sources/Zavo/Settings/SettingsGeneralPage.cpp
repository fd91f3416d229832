/*
 * Builds the general category of the settings from the stored preferences and carries out the two
 * choices that have consequences beyond their own key. `build` reads each preference once, sets up
 * the control to match and adds it to the sections in the order shown on screen. Most controls
 * then just write their key, while buttons emit a signal or ask the restore object to confirm.
 * Launch at login goes through `setLaunchAtLogin` and the two app entries through
 * `ensureVisibleEntry`; both emit `rebuildRequested` when the controls may no longer match the
 * real state.
 */
#include "Settings/SettingsGeneralPage.h"

#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "Settings/LoginAtLogin.h"
#include "Settings/SettingsControls.h"
#include "Settings/SettingsPageContext.h"
#include "Settings/SettingsRestore.h"
#include "Settings/SettingsSections.h"

#include <QLabel>
#include <QWidget>

namespace zavo {

namespace {

// The values stored under "defaultMode". The index in the pop-up is the index here, so the titles
// in `build` must keep this order, and the first value is the one shown when nothing valid is
// stored.
const QStringList modes{QStringLiteral("annotate"), QStringLiteral("operate"), QStringLiteral("remember")};
// Seconds. Zero has to stay first, because `build` gives the first item the title "No delay" and
// makes the other titles from their numbers.
const QList<int> delays{0, 3, 5, 10};
// In the same order as the names `build` puts in the language pop-up; a change to one list needs
// the same change to the other.
const QList<LocaleChoice> languages{LocaleChoice::system, LocaleChoice::chinese, LocaleChoice::english,
                                    LocaleChoice::thai};

// Keeps three cases apart: true, false, and nothing for a key that is missing or holds no Boolean.
// `ensureVisibleEntry` relies on the difference between false and nothing.
std::optional<bool> storedBool(const DefaultsStore& defaults, const char* key) {
    const auto value = defaults.object(QString::fromLatin1(key));
    return value ? value->boolean() : std::nullopt;
}

} // namespace

// `restore` is kept by reference, so it must exist for as long as this page may build.
SettingsGeneralPage::SettingsGeneralPage(SettingsPageContext& context, SettingsServices::General services,
                                         std::function<void()> checkLoginItemAuthorization,
                                         SettingsRestore& restore, QObject* parent)
    : SettingsPage(context, parent), services_(std::move(services)),
      checkLoginItemAuthorization_(std::move(checkLoginItemAuthorization)), restore_(restore) {}

void SettingsGeneralPage::build(SettingsSections& sections) {
    // The closures below hold the page weakly, so a control that is used after the page is gone
    // does nothing.
    QPointer<SettingsGeneralPage> self(this);
    SettingsPageContext& context = context_;
    DefaultsStore& defaults = context.defaults();

    sections.heading(QStringLiteral("General"));
    // The edit in progress is committed before the language changes. While an input method is
    // composing, `finishEditing` returns false and the language stays as it is.
    auto* language = new SettingsPopup([self](int index) {
        if (!self || index < 0 || index >= languages.size() || !self->context_.finishEditing())
            return;
        self->context_.localizer().setChoice(languages[index]);
        self->context_.bringWindowForward();
    });
    language->setObjectName(QStringLiteral("settings-language"));
    // The language names are not translated, so readers can find their own whatever the interface
    // language is. A choice that is not in the list gives index -1, which is raised to 0, "Follow
    // system".
    language->fill({context.tr(QStringLiteral("Follow system")), QStringLiteral("简体中文"),
                    QStringLiteral("English"), QStringLiteral("ไทย")},
                   std::max(0, int(languages.indexOf(context.localizer().choice()))));
    sections.add(SettingsControls::row(QStringLiteral("Language"), language));
    sections.note(
        QStringLiteral("Changing the interface language never changes annotations or your input method."));
    auto* mode = new SettingsPopup([self](int index) {
        if (self && index >= 0 && index < modes.size())
            self->context_.defaults().set(QStringLiteral("defaultMode"), DefaultsValue(modes[index]));
    });
    mode->setObjectName(QStringLiteral("settings-default-mode"));
    const auto storedMode = defaults.object(QStringLiteral("defaultMode"));
    // A missing value or one that is not a string is handled like an unknown mode: `indexOf` gives
    // -1, raised to 0, so "Annotate" is shown. Nothing is written until the user picks an item.
    const QString currentMode = storedMode && storedMode->string() ? *storedMode->string() : QString();
    mode->fill({context.tr(QStringLiteral("Annotate")), context.tr(QStringLiteral("Operate")),
                context.tr(QStringLiteral("Remember last mode"))},
               std::max(0, int(modes.indexOf(currentMode))));
    sections.add(SettingsControls::row(QStringLiteral("Default mode"), mode));

    buildLaunchAtLogin(sections);
    buildEntries(sections);

    sections.heading(QStringLiteral("Screenshot"));
    // The fallbacks differ: with nothing stored, the cursor is shown as left out and the
    // annotations as included. Neither toggle has a follow-up closure, so a flip only writes its
    // key.
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Include cursor"),
                                          QStringLiteral("includeCursor"), false));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Include annotations"),
                                          QStringLiteral("includeAnnotations"), true));
    // Stores the seconds and not the index: picking the third item writes 5. The list can thus
    // gain entries without changing the meaning of a stored delay.
    auto* delay = new SettingsPopup([self](int index) {
        if (self && index >= 0 && index < delays.size())
            self->context_.defaults().set(QStringLiteral("captureDelay"),
                                          DefaultsValue(std::int64_t(delays[index])));
    });
    delay->setObjectName(QStringLiteral("settings-capture-delay"));
    QStringList delayTitles{context.tr(QStringLiteral("No delay"))};
    for (int seconds : delays.mid(1))
        delayTitles << QString::number(seconds) + QLatin1Char(' ') + context.tr(QStringLiteral("seconds"));
    const auto storedDelay = defaults.object(QStringLiteral("captureDelay"));
    const std::optional<std::int64_t> currentDelay = storedDelay ? storedDelay->integer() : std::nullopt;
    // A stored 5 selects index 2. A stored 7 is not in the list, so -1 becomes 0 and "No delay" is
    // shown, while the store keeps 7 until the user picks an item.
    delay->fill(delayTitles, currentDelay ? std::max(0, int(delays.indexOf(int(*currentDelay)))) : 0);
    sections.add(SettingsControls::row(QStringLiteral("Delay"), delay));
    sections.note(QStringLiteral(
        "Window capture contains the window itself. Desktop annotations are included in region and "
        "full-screen captures."));
    // An X11 session gives capture without a permission, so there is no settings pane to send the user to.
    sections.note(QStringLiteral("Screen capture needs no permission in an X11 session."));

    sections.heading(QStringLiteral("General advertisements"));
    sections.note(QStringLiteral("Manage the banner and popup shown on this computer."));
    sections.note(QStringLiteral("Empty advertisement settings display nothing."));
    ActionButton* advertisements =
        commandTextButton(QStringLiteral("Configure advertisements…"), QStringLiteral("megaphone"), [self] {
            // A pending edit is committed before the request goes out; if an input method is
            // composing, no request is sent. The page only announces the wish, along with the
            // window it concerns.
            if (self && self->context_.finishEditing())
                emit self->advertisementSettingsRequested(self->context_.window());
        });
    advertisements->setObjectName(QStringLiteral("settings-general-advertisements"));
    sections.action(advertisements);

    sections.heading(QStringLiteral("Personal reading reminders"));
    sections.note(QStringLiteral(
        "Configure your own reading topics and content. New copies are processed locally only after "
        "you enable this feature."));
    ActionButton* reading =
        commandTextButton(QStringLiteral("Configure reading reminders…"), QStringLiteral("book"), [self] {
            if (self && self->context_.finishEditing())
                emit self->readingReminderSettingsRequested(self->context_.window());
        });
    reading->setObjectName(QStringLiteral("settings-personal-reading"));
    sections.action(reading);

    sections.heading(QStringLiteral("Initialize app settings"));
    sections.note(QStringLiteral(
        "Choose the categories to restore. Projects, histories, drafts, custom presets and active "
        "tasks are kept."));
    // This button depends on the restore object and not on the page, so that object is what the
    // closure holds weakly.
    QPointer<SettingsRestore> restore(&restore_);
    ActionButton* initialize =
        commandTextButton(QStringLiteral("Initialize…"), QStringLiteral("arrow.counterclockwise"), [restore] {
            if (restore)
                restore->confirm();
        });
    initialize->setObjectName(QStringLiteral("settings-initialize"));
    sections.action(initialize);
}

// Shows the state of the login item as the service reports it at this moment. A click goes to
// `setLaunchAtLogin`, whose rebuild request has the state read again.
void SettingsGeneralPage::buildLaunchAtLogin(SettingsSections& sections) {
    QPointer<SettingsGeneralPage> self(this);
    sections.heading(QStringLiteral("Launch at login"));
    // The box and the sentence beside it both tell what the autostart entry does, never the stored wish
    // alone.
    const platform::LoginItemStatus status =
        services_.loginItemStatus ? services_.loginItemStatus() : platform::LoginItemStatus::notRegistered;
    // Without a service to ask, the program counts as installed; likewise, a missing status
    // service above counts as not registered.
    const bool installed = !services_.installedProgram || services_.installedProgram();
    auto* launch = new SettingsToggle(QStringLiteral("Launch at login"), LoginAtLogin::inPlace(status),
                                      [self](bool enabled) {
                                          if (self)
                                              self->setLaunchAtLogin(enabled);
                                      });
    launch->setObjectName(QStringLiteral("settings-launch-at-login"));
    // The sentence beside it says why a copy that is not installed cannot be ticked.
    launch->setEnabled(installed || LoginAtLogin::inPlace(status));
    sections.add(launch);
    QLabel* statusNote = SettingsSections::wrappingLabel(
        LoginAtLogin::description(status, context_.localizer(), installed), 12, true);
    statusNote->setObjectName(QStringLiteral("settings-login-status"));
    sections.add(statusNote);
    // The desktop's login items are the entries of its autostart folder.
    sections.action(
        commandTextButton(QStringLiteral("Open autostart folder"), QStringLiteral("gear"), [self] {
            if (self)
                emit self->loginItemsFolderRequested();
        }));
}

void SettingsGeneralPage::buildEntries(SettingsSections& sections) {
    QPointer<SettingsGeneralPage> self(this);
    DefaultsStore& defaults = context_.defaults();
    sections.heading(QStringLiteral("App access"));
    // Shared by both entry toggles, which store the new state before calling it. The check runs
    // before the notice, so those who react to the notice read a store in which at least one entry
    // is on.
    const auto entryChanged = [self] {
        if (!self)
            return;
        self->ensureVisibleEntry();
        self->context_.post(KitKeys::productPreferencesDidChange);
    };
    // The taskbar entry stands for the Dock icon, the tray icon for the menu bar icon.
    SettingsToggle* dock = SettingsControls::toggle(this, defaults, QStringLiteral("Show in taskbar"),
                                                    QStringLiteral("showDockIcon"), true, entryChanged);
    dock->setObjectName(QStringLiteral("settings-show-dock-icon"));
    sections.add(dock);
    SettingsToggle* status =
        SettingsControls::toggle(this, defaults, QStringLiteral("Show tray icon"),
                                 QStringLiteral("showStatusBarIcon"), true, entryChanged);
    status->setObjectName(QStringLiteral("settings-show-status-icon"));
    sections.add(status);
    sections.note(QStringLiteral("Keep at least one app entry visible so you can return to the editor."));
    // Independent of the entry rule above, so it has no follow-up closure.
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Enable draft recovery"),
                                          QStringLiteral("enableDrafts"), true));
}

// Changes the login item first and records the wish afterwards. If the service throws, the wish is
// not stored and the authorization check is not run.
void SettingsGeneralPage::setLaunchAtLogin(bool enabled) {
    try {
        if (services_.setLoginItemEnabled)
            services_.setLoginItemEnabled(enabled);
        context_.defaults().set(QString::fromLatin1(LoginAtLogin::desiredKey), DefaultsValue(enabled));
        if (checkLoginItemAuthorization_)
            checkLoginItemAuthorization_();
    } catch (...) {
        // Catches everything, so that no exception escapes into the Qt signal that led here; the
        // user gets it as a report.
        context_.report(std::current_exception());
    }
    // Sent after success and failure alike. The box already shows what the user clicked, and only
    // a rebuild from the real status puts it right when the change did not take effect.
    emit rebuildRequested();
}

// Keeps the rule that the taskbar entry and the tray icon are not both switched off.
void SettingsGeneralPage::ensureVisibleEntry() {
    DefaultsStore& defaults = context_.defaults();
    // Only a stored false counts as hidden. A missing key differs from false and so counts as
    // visible, in line with the toggles' fallback of true: taskbar false with no tray value
    // returns here, and only false for both goes on.
    if (storedBool(defaults, "showDockIcon") != std::optional<bool>(false) ||
        storedBool(defaults, "showStatusBarIcon") != std::optional<bool>(false))
        return;
    // It is the tray icon that comes back, whichever of the two was switched off last. Turning off
    // the taskbar entry while the tray icon is already off therefore leaves the taskbar entry off
    // and the tray icon on.
    defaults.set(QStringLiteral("showStatusBarIcon"), DefaultsValue(true));
    context_.toast(QStringLiteral("Keep at least one app entry visible so you can return to the editor."));
    // Writing to the store does not move the check box, so the page has to be built again to show
    // the tray icon as on.
    emit rebuildRequested();
}

} // namespace zavo

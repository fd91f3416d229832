/*
 * Builds a setup window whose cards report on screen capture, clipboard history and launch at
 * login, with one more card when shortcuts failed to register. A refresh reads the state through
 * the peers, reduces it to a string key and rebuilds the page only if that key differs from the
 * last. Refreshes come from a timer that runs while the window is shown, from the application
 * becoming active, from two notifications and from the buttons. Buttons that change a setting
 * write it first and refresh afterwards, so the cards follow the stored state. Work on the peers
 * depends on the application object still being there.
 */
#include "Shell/AuthorizationGuide.h"

#include "Application/NotificationCenter.h"
#include "Capture/CaptureService.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Settings/HotKeyManager.h"
#include "Settings/LoginAtLogin.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/TaskAuxiliaries.h"
#include "Workspace/WorkspaceWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace zavo {

namespace {

using platform::LoginItemStatus;

QString yes(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The text is shown as given, so callers localize it first. The label has no parent until a layout
// takes it in.
QLabel* detailLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Closing the window only hides it; the refresh timer runs while it is shown.
class GuideWindow : public QWidget {
public:
    explicit GuideWindow(QTimer& timer) : timer_(timer) {}

protected:
    // Closing a window hides it, so the buttons that call close() need not stop the timer
    // themselves. Starting it again is left to show().
    void hideEvent(QHideEvent* event) override {
        timer_.stop();
        QWidget::hideEvent(event);
    }

private:
    QTimer& timer_;
};

} // namespace

// Shortcut failures enter only as a number: if one failing shortcut is replaced by another, the
// count stays 1, the key is the same and the page is kept.
QString AuthorizationState::key() const {
    return QStringList{yes(screenRecording),
                       QString::number(int(loginItem)),
                       yes(launchAtLoginDesired),
                       yes(clipboardRecording),
                       yes(clipboardPaused),
                       clipboardAccess,
                       QString::number(shortcutFailures),
                       languageCode}
        .join(QLatin1Char('|'));
}

bool AuthorizationState::clipboardAccessPermitsMonitoring() const {
    return clipboardAccess == QLatin1String("unrestricted") || clipboardAccess == QLatin1String("authorized");
}

// A clipboard history that is switched off or paused counts as settled, so access matters only
// while it really records. With recording on, not paused and access "denied", the result is false;
// pause it and that clause is true again.
bool AuthorizationState::isReady() const {
    return screenRecording && !LoginAtLogin::needsAttention(loginItem, launchAtLoginDesired, installed) &&
           (!clipboardRecording || clipboardPaused || clipboardAccessPermitsMonitoring()) &&
           shortcutFailures == 0;
}

QString AuthorizationState::screenStatus() const {
    // An X11 session lets every client read the screen: with capture available the step is done.
    return screenRecording ? QStringLiteral("No permission needed") : QStringLiteral("Needs authorization");
}

// The switch is tested before the pause: with recording off and the pause flag still set, the card
// says "Disabled by you", not "Paused". The button title in rebuild() follows the same order.
QString AuthorizationState::clipboardStatus() const {
    if (!clipboardRecording)
        return QStringLiteral("Disabled by you");
    if (clipboardPaused)
        return QStringLiteral("Paused");
    return clipboardAccessPermitsMonitoring() ? QStringLiteral("Enabled")
                                              : QStringLiteral("Needs authorization");
}

// The order of the tests matters. An enabled entry is reported as such even for a copy that is not
// installed, and such a copy without an entry reads "Not installed" whatever the stored wish is.
// The wish decides the text only after both tests fail.
QString AuthorizationState::loginStatus() const {
    if (loginItem == LoginItemStatus::enabled)
        return QStringLiteral("Enabled");
    if (!installed && !LoginAtLogin::inPlace(loginItem))
        return QStringLiteral("Not installed");
    return launchAtLoginDesired ? QStringLiteral("Not enabled") : QStringLiteral("Disabled by you");
}

AuthorizationGuide::AuthorizationGuide(const Peers& peers) : peers_(peers), app_(&peers.context) {
    window_ = std::make_unique<GuideWindow>(timer_);
    window_->setWindowFlag(Qt::Window);
    window_->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    window_->setObjectName(QStringLiteral("authorization-guide-window"));
    window_->resize(660, 680);
    window_->setMinimumSize(560, 460);
    window_->setWindowTitle(peers.localizer.string(QStringLiteral("Permissions and setup")));
    new QVBoxLayout(window_.get());
    window_->layout()->setContentsMargins(0, 0, 0, 0);
    timer_.setInterval(refreshIntervalMs);
    timer_.setTimerType(Qt::CoarseTimer);
    // The refresh is put off to the next pass of the event loop, so a rebuild does not run inside
    // the timer's own signal. The guide is the context of the single shot, which is dropped if the
    // guide is destroyed in between.
    connect(&timer_, &QTimer::timeout, this,
            [self = QPointer(this)] { QTimer::singleShot(0, self, [self] { self->refresh(); }); });
    // Coming back from another program refreshes at once instead of waiting up to three seconds
    // for the timer. It also works while the window is hidden and the timer stands still.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
    // The callbacks capture this guide, so their tokens are kept and the destructor removes them.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    observers_.append(center.addObserver(QString::fromLatin1(KitKeys::productPreferencesDidChange), nullptr,
                                         this, [this](const Notification&) { refresh(); }));
    observers_.append(center.addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr,
                                         this, [this](const Notification&) { languageChanged(); }));
    // The snapshot is still empty here and equals no key, so this first call builds the page
    // before the window is ever shown.
    refresh();
}

AuthorizationGuide::~AuthorizationGuide() {
    timer_.stop();
    for (const QUuid& token : observers_)
        NotificationCenter::defaultCenter().removeObserver(token);
}

// Once the application object has gone, the default state is returned and the references in the
// peers are not touched.
AuthorizationState AuthorizationGuide::readState() const {
    AuthorizationState state;
    if (!app_)
        return state;
    const UserDefaults& defaults = peers_.defaults;
    state.screenRecording = peers_.captureService.hasPermission();
    // Without a reader the default stays, which is "not registered".
    state.loginItem = peers_.loginItemStatus ? peers_.loginItemStatus() : state.loginItem;
    state.launchAtLoginDesired = LoginAtLogin::desired(defaults);
    // An empty function counts as installed; otherwise its answer is taken.
    state.installed = !peers_.installedProgram || peers_.installedProgram();
    // Clipboard history records from the start unless the user turned it off.
    const auto recording = defaults.object(QStringLiteral("clipboardRecordingEnabled"));
    state.clipboardRecording = recording ? recording->toBool() : true;
    state.clipboardPaused = defaults.boolForKey(QStringLiteral("clipboardPrivacyPaused"));
    // An X11 clipboard can be read by every client of the display: there is nothing to authorize.
    state.clipboardAccess = QStringLiteral("unrestricted");
    state.shortcutFailures = int(peers_.hotkeys.startupFailures.size());
    state.languageCode = peers_.localizer.languageCode();
    return state;
}

// Rebuilding replaces every widget of the page, so an unchanged key leaves the page alone,
// including the button that has the focus. With the timer running, most calls can end at this
// comparison.
void AuthorizationGuide::refresh() {
    if (!app_)
        return;
    const AuthorizationState state = readState();
    const QString key = state.key();
    if (snapshot_ == key)
        return;
    snapshot_ = key;
    rebuild(state);
}

// The title and status are passed in English and localized here, while the detail must arrive
// already localized. The identifier names the card, and its status label gets the same name with a
// suffix, as in "authorization-screen-status". The card is returned without a parent; the caller
// has to place it.
QWidget* AuthorizationGuide::card(const QString& title, const QString& identifier, const QString& status,
                                  const QString& detail, const QList<QWidget*>& buttons) const {
    const Localizer& localizer = peers_.localizer;
    auto* heading = new QLabel(localizer.string(title));
    QFont headingFont = heading->font();
    headingFont.setPointSize(16);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    auto* statusLabel = new QLabel(localizer.string(status));
    statusLabel->setObjectName(identifier + QStringLiteral("-status"));
    QFont statusFont = statusLabel->font();
    statusFont.setPointSize(12);
    statusFont.setWeight(QFont::DemiBold);
    statusLabel->setFont(statusFont);
    auto* header = new QWidget();
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(heading);
    headerLayout->addStretch();
    headerLayout->addWidget(statusLabel);
    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);
    columnLayout->addWidget(header);
    columnLayout->addWidget(detailLabel(detail));
    columnLayout->addWidget(annotationRow(buttons, 0, false));
    auto* surface = new ProductSurfaceView();
    surface->setObjectName(identifier);
    pin(column, surface, 16);
    return surface;
}

// The new state is stored in shown_ before the buttons are made, since their handlers act on it
// later. All new widgets are built first, and only then is the old page taken out of the layout.
void AuthorizationGuide::rebuild(const AuthorizationState& state) {
    ++rebuilds_;
    shown_ = state;
    const Localizer& localizer = peers_.localizer;
    // The buttons hold a weak pointer, so a click that arrives after the guide is gone does
    // nothing. Handlers that use the peers also test app_, because the peers are plain references.
    QPointer self(this);
    const auto act = [self](void (AuthorizationGuide::*work)()) {
        return [self, work] {
            if (self && self->app_)
                (self.data()->*work)();
        };
    };

    ActionButton* tryScreenshot =
        commandTextButton(QStringLiteral("Try screenshot"), QStringLiteral("viewfinder"), [self] {
            if (!self || !self->app_)
                return;
            // Permission is asked again at the click, as the page may show a state read some
            // seconds earlier.
            if (!self->peers_.captureService.hasPermission()) {
                self->peers_.presentation->toast(QStringLiteral("Screen capture unavailable"));
                return;
            }
            // The window is closed before the capture starts, so that the guide is not left open
            // over the screen to be captured.
            self->window_->close();
            if (self->peers_.tryScreenshot)
                self->peers_.tryScreenshot();
        });
    tryScreenshot->setCommandEnabled(state.screenRecording);
    tryScreenshot->setToolTip(localizer.string(state.screenRecording
                                                   ? QStringLiteral("Try screenshot")
                                                   : QStringLiteral("Screen capture unavailable")));

    const QString recordingTitle = !state.clipboardRecording ? QStringLiteral("Enable clipboard history")
                                   : state.clipboardPaused   ? QStringLiteral("Resume clipboard history")
                                                             : QStringLiteral("Stop clipboard history");
    ActionButton* recording = commandTextButton(recordingTitle, QStringLiteral("doc.on.clipboard"),
                                                act(&AuthorizationGuide::toggleClipboardRecording));
    // An X11 clipboard is readable by every client of the display: there is no access to grant and no
    // settings pane to open, so the card offers only the user's own switch.
    // The switch offers what the autostart entry is not: the entry, not the stored wish, says whether the
    // program starts at login.
    ActionButton* loginToggle =
        commandTextButton(LoginAtLogin::inPlace(state.loginItem) ? QStringLiteral("Disable launch at login")
                                                                 : QStringLiteral("Enable launch at login"),
                          QStringLiteral("power"), [self] {
                              if (self && self->app_)
                                  self->setLaunchAtLogin(!LoginAtLogin::inPlace(self->shown_.loginItem));
                          });
    // A copy that is not installed gets no entry; one it left behind can still be taken away.
    loginToggle->setCommandEnabled(state.installed || LoginAtLogin::inPlace(state.loginItem));
    // Retry is for a wish that was stored but has no entry to match: launch at login desired,
    // entry not in place. For a copy that is not installed it stays disabled.
    ActionButton* retry =
        commandTextButton(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"), [self] {
            if (self && self->app_)
                self->setLaunchAtLogin(true);
        });
    retry->setCommandEnabled(state.installed && state.launchAtLoginDesired &&
                             !LoginAtLogin::inPlace(state.loginItem));
    ActionButton* loginSettings =
        commandTextButton(QStringLiteral("Open autostart folder"), QStringLiteral("gear"), [self] {
            if (!self || !self->app_)
                return;
            // The desktop's login items are the entries of the autostart folder.
            const QString folder =
                QFileInfo(platform::AutostartLoginItem::forThisProgram().entryPath()).absolutePath();
            // The folder may not exist before a first entry is written, so it is created before it
            // is opened; an existing one is left as it is.
            QDir().mkpath(folder);
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        });

    QList<QWidget*> sections{
        detailLabel(localizer.string(QStringLiteral("Review setup here. Status refreshes automatically "
                                                    "when you return to Zavo."))),
        card(QStringLiteral("Screenshots"), QStringLiteral("authorization-screen"), state.screenStatus(),
             localizer.string(QStringLiteral("Screen capture needs no permission in an X11 session. Local "
                                             "image editing works without it too.")),
             {tryScreenshot}),
        card(QStringLiteral("Clipboard"), QStringLiteral("authorization-clipboard"), state.clipboardStatus(),
             localizer.string(
                 QStringLiteral("Clipboard history is on by default and records copied text and images on "
                                "this computer. You can stop "
                                "or pause it.")),
             {recording}),
        card(QStringLiteral("Launch at login"), QStringLiteral("authorization-login"), state.loginStatus(),
             LoginAtLogin::description(state.loginItem, localizer, state.installed),
             {loginToggle, retry, loginSettings}),
    };
    // This card appears only with failures, so a state without them yields one introduction and
    // three cards.
    if (state.shortcutFailures > 0) {
        ActionButton* settings =
            commandTextButton(QStringLiteral("Settings"), QStringLiteral("keyboard"), [self] {
                if (!self || !self->app_)
                    return;
                self->window_->close();
                self->peers_.sessions.settings->show();
            });
        sections.append(
            card(QStringLiteral("Shortcuts"), QStringLiteral("authorization-shortcuts"),
                 QStringLiteral("Needs attention"),
                 localizer.string(QStringLiteral("Some global shortcuts could not be registered. Open "
                                                 "Settings to choose different keys.")),
                 {settings}));
    }

    QLabel* summary = detailLabel(localizer.string(
        state.isReady() ? QStringLiteral("Setup is ready. Your recording and startup choices are respected.")
                        : QStringLiteral("Some permissions need attention. You can finish later and continue "
                                         "editing local images.")));
    summary->setObjectName(QStringLiteral("authorization-summary"));
    auto* footer = new QWidget();
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(10);
    footerLayout->addWidget(summary, 1);
    footerLayout->addWidget(
        commandIconButton(QStringLiteral("Refresh status"), QStringLiteral("arrow.clockwise"), [self] {
            if (!self)
                return;
            // Dropping the snapshot makes the next comparison fail, so this button rebuilds the
            // page even when nothing has changed.
            self->snapshot_.reset();
            self->refresh();
        }));
    footerLayout->addWidget(commandPrimaryButton(QStringLiteral("Done"), QStringLiteral("checkmark"), [self] {
        if (self)
            self->window_->close();
    }));

    QLayout* layout = window_->layout();
    // A rebuild can start from a click on a button of the very page being replaced, for example
    // through toggleClipboardRecording(). The old page is therefore deleted later, once that click
    // has been handled. The layout item does not own its widget and is deleted separately.
    while (QLayoutItem* old = layout->takeAt(0)) {
        if (QWidget* widget = old->widget())
            widget->deleteLater();
        delete old;
    }
    QWidget* page = productSettingsPanel(QStringLiteral("Permissions and setup"), sections, footer);
    page->setObjectName(QStringLiteral("authorization-page"));
    layout->addWidget(page);
}

// Acts on the values the user saw, matching the button's title. Recording on and paused means
// "Resume", which clears only the pause. Recording off with the pause still set means "Enable",
// which sets recording to true and leaves the pause, so the card then reads "Paused" and offers
// "Resume".
void AuthorizationGuide::toggleClipboardRecording() {
    UserDefaults& defaults = peers_.defaults;
    if (shown_.clipboardRecording && shown_.clipboardPaused)
        defaults.set(QStringLiteral("clipboardPrivacyPaused"), false);
    else
        defaults.set(QStringLiteral("clipboardRecordingEnabled"), !shown_.clipboardRecording);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(KitKeys::productPreferencesDidChange));
    // If the notice has already led to a refresh, this one finds the same key and returns without
    // a second rebuild.
    refresh();
}

// The entry is changed first and the wish stored only if that did not throw. After a failure the
// error is shown, the stored wish keeps its old value and no notice is posted.
void AuthorizationGuide::setLaunchAtLogin(bool enabled) {
    try {
        if (peers_.setLoginItemEnabled)
            peers_.setLoginItemEnabled(enabled);
    } catch (...) {
        peers_.presentation->error(std::current_exception());
        return;
    }
    peers_.defaults.set(QString::fromLatin1(LoginAtLogin::desiredKey), enabled);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(KitKeys::productPreferencesDidChange));
    refresh();
}

void AuthorizationGuide::show(CanvasView* canvas, QWidget* sourceWindow) {
    // Brings the page up to date before it is seen, since the timer does not run while the window
    // is hidden.
    refresh();
    if (!app_)
        return;
    // A refused presentation leaves the timer stopped, as no hide event would follow to stop it.
    if (!peers_.auxiliaries->presentTaskAuxiliary(window_.get(), canvas, sourceWindow, false))
        return;
    // Showing an already open window keeps the running interval; another start() would begin the
    // three seconds anew.
    if (!timer_.isActive())
        timer_.start();
}

// The window title is not part of the page that rebuild() makes, so it is set here. The snapshot
// is dropped so that the page's texts are made again even if the language code reads the same as
// before.
void AuthorizationGuide::languageChanged() {
    snapshot_.reset();
    if (app_)
        window_->setWindowTitle(peers_.localizer.string(QStringLiteral("Permissions and setup")));
    refresh();
}

} // namespace zavo

/*
 * Connects the reading reminder's controller to the rest of the program and shows its two windows,
 * the prompt and the settings. Outside events, such as new clipboard text or a capture, are passed
 * straight to the controller. The controller in turn uses this object as its host, to learn
 * whether the clipboard is recorded and whether the moment suits a prompt, and to show or close
 * the panel. The prompt's buttons lead back to the controller, and one goes on to the settings.
 * Both windows are held by pointers that empty themselves when the window is destroyed, so null
 * means there is none.
 */
#include "Shell/AppReadingReminder.h"

#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureFlow.h"
#include "Kit/KitClock.h"
#include "Kit/TransientToast.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Reading/PersonalReadingPrompt.h"
#include "Reading/PersonalReadingSettingsView.h"
#include "Settings/SettingsControls.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppQuit.h"
#include "Shell/AppSessions.h"
#include "Shell/ClipboardHistorySession.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace zavo {

namespace {

// An input method composes in the focus field of one of the program's windows.
bool anyWindowComposes(const AppHost& app) {
    // The home window counts even while it is hidden. The loop below looks at visible windows
    // only, and in each at the one widget that has its focus.
    if (app.home() && app.home()->hasMarkedText())
        return true;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && fieldHasMarkedText(window->focusWidget()))
            return true;
    return false;
}

// A window the user must answer first: a modal dialog, or one attached to another window.
bool anyModalWindow() {
    if (QApplication::activeModalWidget())
        return true;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowModality() != Qt::NonModal)
            return true;
    return false;
}

// A null source, or one without a screen, falls back to the toast's current screen. The callers
// still test the result for null.
QScreen* promptScreen(QWidget* sourceWindow) {
    return sourceWindow && sourceWindow->screen() ? sourceWindow->screen() : TransientToast::currentScreen();
}

} // namespace

// The settings window keeps an input-method composition: it refuses to close while one is open.
bool AppReadingReminder::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the close event from the window. An accepted close would delete the
    // window, because of WA_DeleteOnClose, and the half-composed text with it.
    if (event->type() == QEvent::Close && watched == settingsWindow_.data() &&
        fieldHasMarkedText(settingsWindow_->focusWidget())) {
        event->ignore();
        presentation_->toast(QString::fromLatin1(PersonalReadingSettingsView::composingMessage));
        return true;
    }
    return false;
}

AppReadingReminder::AppReadingReminder(AppHost& host, AppSessions& sessions, UserDefaults& defaults,
                                       const Localizer& localizer, NotificationCenter& center,
                                       Peer<AppPresentation> presentation, Peer<AppQuit> quit,
                                       Peer<WorkspaceController> workspace, Peer<AppCapture> capture)
    : host_(host), sessions_(sessions), defaults_(defaults), localizer_(localizer), center_(center),
      presentation_(presentation), quit_(quit), workspace_(workspace), capture_(capture) {
    // Built in the body, once the references and peers are set, because the controller is handed
    // this object itself. The host base is private, so the conversion to it compiles only inside
    // the class.
    controller_ = std::make_unique<PersonalReadingReminderController>(
        static_cast<PersonalReadingReminderHost&>(*this), defaults, center,
        static_cast<const ReadingReminderControl*>(this), KitClock::system());
    connect(controller_.get(), &PersonalReadingReminderController::configurationRequested, this,
            [this](QWidget* sourceWindow) { showConfiguration(sourceWindow); });
}

// Members are destroyed after this body, so the controller is still alive while both windows go.
// Deleting through an empty pointer does nothing.
AppReadingReminder::~AppReadingReminder() {
    // Neither window may outlive the controller and notification center they refer to.
    delete settingsWindow_.data();
    delete prompt_.data();
}

void AppReadingReminder::receiveClipboardText(const QString& text) {
    controller_->receiveClipboardText(text);
}

void AppReadingReminder::clipboardAvailabilityChanged() {
    controller_->clipboardAvailabilityChanged();
}

void AppReadingReminder::resetCurrentEvent() {
    controller_->resetCurrentEvent();
}

// Goes through close(), so the event filter can refuse it: after this call the window may still be
// open with a composition in it.
void AppReadingReminder::closeSettingsWindow() {
    if (settingsWindow_)
        settingsWindow_->close();
}

void AppReadingReminder::interruptForCapture() {
    controller_->interruptForCapture();
}

QString AppReadingReminder::statusCaption() const {
    return localizer_.string(controller_->statusCaption());
}

bool AppReadingReminder::enabled() const {
    return controller_->configuration().enabled;
}

bool AppReadingReminder::paused() const {
    return controller_->configuration().paused;
}

bool AppReadingReminder::hasCurrentMatch() const {
    return controller_->currentMatch().has_value();
}

// Changes a copy and hands the whole configuration back, so the other settings survive. Switching
// either way also lifts a pause: enabled and paused, then setEnabled(false), gives disabled and
// not paused, and a later setEnabled(true) starts unpaused.
void AppReadingReminder::setEnabled(bool enabled) {
    ReadingReminderConfiguration configuration = controller_->configuration();
    configuration.enabled = enabled;
    configuration.paused = false;
    controller_->updateConfiguration(configuration);
}

// Leaves the enabled flag alone, so a pause can be set and lifted without switching the reminder
// off.
void AppReadingReminder::setPaused(bool paused) {
    ReadingReminderConfiguration configuration = controller_->configuration();
    configuration.paused = paused;
    controller_->updateConfiguration(configuration);
}

// Looks for a window to stand above, in this order: the source's top-level window, the home
// window, then the clipboard history's own window. The first that is visible and not minimized
// wins; without one, only a toast appears and no settings window is made.
void AppReadingReminder::showConfiguration(QWidget* sourceWindow) {
    const auto usable = [](const QWidget* window) {
        return window && window->isVisible() && !window->isMinimized();
    };
    // Asked from its own window, the settings come back above the window they were shown for.
    QWidget* anchor = sourceWindow ? sourceWindow->window() : nullptr;
    if (anchor && anchor == settingsWindow_.data()) {
        const EditingAuxiliaryPresentation* presentation = EditingAuxiliaryPresentation::binding(anchor);
        anchor = presentation ? presentation->owner() : nullptr;
    }
    if (!usable(anchor)) {
        // A minimized home window still counts as visible to Qt, so the history is not asked to
        // show then; the home window fails the stricter test below and the history's window is
        // tried.
        if (!host_.home() || !host_.home()->isVisible())
            sessions_.clipboardHistory->showWindow();
        anchor = host_.home();
        // The history just asked for may show in a window of its own: the settings stand above that
        // one, rather than above a home window the user had closed.
        if (!usable(anchor))
            if (auto* session = dynamic_cast<ClipboardHistorySession*>(sessions_.clipboardHistory.get());
                session && session->window())
                anchor = session->window()->window();
        if (!usable(anchor)) {
            presentation_->toast(QString::fromLatin1(PersonalReadingSettingsView::composingMessage));
            return;
        }
    }
    // One settings window serves all requests: while it exists it is only presented again, above
    // the new anchor.
    if (!settingsWindow_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("personal-reading-settings"));
        window->setWindowTitle(localizer_.string(QStringLiteral("Personal reading reminders")));
        window->setMinimumSize(520, 440);
        window->resize(620, 720);
        // Closing destroys the window, which empties settingsWindow_, so the next request builds a
        // fresh one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Without this filter a close during a composition would go through.
        window->installEventFilter(this);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PersonalReadingSettingsView(*controller_, localizer_, center_,
                                                          static_cast<const ReadingReminderControl*>(this)));
        settingsWindow_ = window;
    }
    EditingAuxiliaryPresentation::present(settingsWindow_, anchor, nullptr, false);
}

void AppReadingReminder::showCurrentPrompt(QWidget* sourceWindow) {
    controller_->showCurrentPrompt(sourceWindow);
}

// True only when recording is enabled, saving is not paused and the access status permits
// monitoring. A clipboard history of another type than ClipboardHistorySession fails the cast and
// counts as not recording.
bool AppReadingReminder::clipboardRecords() const {
    auto* session = dynamic_cast<ClipboardHistorySession*>(sessions_.clipboardHistory.get());
    if (!session)
        return false;
    const ClipboardHistoryService& service = session->service();
    return service.recordingIsEnabled() && !service.savingIsPaused() &&
           ClipboardHistoryService::permitsMonitoring(service.accessStatus());
}

// The strict test, for a prompt nobody asked for: one reason against is enough. Quitting, a
// workspace being presented, a held-back or running capture, a long screenshot, a hidden program,
// a modal window or a composition each refuse it.
bool AppReadingReminder::safeForAutomaticPresentation() const {
    if (quit_->quitting() || quit_->isReviewingTermination() || workspace_->isPresentingWorkspace())
        return false;
    if (workspace_->capturePause().holdsBack())
        return false;
    if (capture_->flow().captureID())
        return false;
    if (sessions_.longCapture && sessions_.longCapture->active())
        return false;
    if (workspace_->programHidden())
        return false;
    if (anyModalWindow() || anyWindowComposes(host_))
        return false;
    // A canvas in the middle of an interaction refuses too: a selection mode, a text session, a
    // gesture, composed text or a property field still pending. Null entries are skipped.
    for (const CanvasView* canvas : host_.generalCaptureCanvases()) {
        if (!canvas)
            continue;
        if (canvas->selectionMode() || canvas->textSession() || canvas->gestureInProgress() ||
            canvas->hasMarkedText() || canvas->hasMarkedFieldText() || canvas->hasPendingPropertyField())
            return false;
    }
    return true;
}

void AppReadingReminder::toast(const QString& message) {
    presentation_->toast(message);
}

// Weaker than safeForAutomaticPresentation(): it needs only a screen and no composition, so a
// running capture or an open modal window does not make it false.
bool AppReadingReminder::promptPossible(QWidget* sourceWindow) const {
    if (!promptScreen(sourceWindow))
        return false;
    // Not even on request while an input method composes somewhere: the prompt would break into it.
    if (anyWindowComposes(host_))
        return false;
    for (const CanvasView* canvas : host_.generalCaptureCanvases())
        if (canvas && (canvas->hasMarkedText() || canvas->hasMarkedFieldText()))
            return false;
    return true;
}

bool AppReadingReminder::showPrompt(ReadingTopic topic, const ReadingReminderContent& content, bool manual,
                                    QWidget* sourceWindow) {
    QScreen* screen = promptScreen(sourceWindow);
    if (!screen)
        return false;
    const Localizer& localizer = localizer_;
    PersonalReadingPromptPanel::Texts texts;
    texts.title = localizer.string(PersonalReadingReminderController::displayTitle(content.title, topic));
    // The manual flag is tested first, so a manual prompt on the bible topic reads "Manual
    // preview" and not the keyword line.
    texts.subtitle = localizer.string(manual ? QStringLiteral("Manual preview")
                                      : topic == ReadingTopic::bible
                                          ? QStringLiteral("Your configured topic keywords matched.")
                                          : QStringLiteral("No configured topic keyword matched."));
    // A body that trims to nothing gets the localized notice. Any other body is shown as
    // configured, untrimmed and not passed through the localizer.
    texts.body = GeneralAdvertisementConfiguration::trimmed(content.body).isEmpty()
                     ? localizer.string(QStringLiteral("No reading content has been configured yet."))
                     : content.body;
    const QRect visible = screen->availableGeometry();
    // The layout measures the subtitle and body, so both must be final by here. Its frame is later
    // placed in the same available area whose width it was given.
    const ReadingPromptLayout layout = ReadingPromptLayout::make(
        visible.width(), texts.subtitle, PersonalReadingPromptPanel::subtitleFont(), texts.body,
        PersonalReadingPromptPanel::bodyFont(), defaults_.boolForKey(QStringLiteral("largeControls")));

    // The panel's buttons are clicked after this function has returned, so their handlers hold
    // guarded pointers and a copy of the content, not the reference parameters.
    QPointer<PersonalReadingReminderController> controller(controller_.get());
    QPointer<QWidget> source(sourceWindow);
    const QUuid epoch = controller_->promptEpoch();
    auto* panel = new PersonalReadingPromptPanel(
        texts, layout, content.url().has_value(),
        [controller] {
            if (controller)
                controller->dismissPrompt();
        },
        [controller, epoch, content] {
            // A click on a panel from an earlier prompt epoch does nothing: if the epoch was 4
            // when the panel was made and is 5 now, neither the link nor the newer prompt is
            // touched.
            if (!controller || controller->promptEpoch() != epoch)
                return;
            if (const std::optional<QUrl> url = content.url()) {
                QDesktopServices::openUrl(*url);
                controller->dismissPrompt();
            }
        },
        [this, controller, source] {
            // This object owns the controller, so the check also covers the use of `this` below.
            // If the source window has gone meanwhile, its pointer is null and showConfiguration()
            // picks another anchor.
            if (!controller)
                return;
            controller->dismissPrompt();
            showConfiguration(source.data());
        });
    panel->setGeometry(layout.frame(visible));
    prompt_ = panel;
    panel->show();
    return true;
}

void AppReadingReminder::closePrompt() {
    // Closed from its own buttons too: the panel goes once their click has returned.
    if (QWidget* panel = prompt_.data()) {
        // Hidden at once, destroyed from the event loop. Deleting it here could destroy the button
        // whose click handler is still running.
        panel->hide();
        panel->deleteLater();
    }
    // Cleared without waiting for the deletion, so a second call does nothing and a panel shown
    // next is not mistaken for the old one.
    prompt_.clear();
}

} // namespace zavo

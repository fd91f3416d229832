#include "Shell/AppReadingReminder.h"

#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Kit/KitClock.h"
#include "Kit/UnavailableCommand.h"
#include "Localization/Localizer.h"
#include "Shell/AppController.h"
#include "Shell/AppQuit.h"
#include "Shell/ClipboardHistorySession.h"
#include "UserDefaults.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"

#include <QApplication>

namespace zavo {

AppReadingReminder::AppReadingReminder(AppController& app) : app_(app) {
    controller_ = std::make_unique<PersonalReadingReminderController>(
        static_cast<PersonalReadingReminderHost&>(*this), app.defaults(), app.notifications(),
        static_cast<const ReadingReminderControl*>(this), KitClock::system());
    controller_->onShowConfiguration = [this](QWidget* sourceWindow) {
        showConfiguration(sourceWindow);
    };
}

AppReadingReminder::~AppReadingReminder() = default;

void AppReadingReminder::receiveClipboardText(const QString& text) {
    controller_->receiveClipboardText(text);
}

void AppReadingReminder::clipboardAvailabilityChanged() {
    controller_->clipboardAvailabilityChanged();
}

void AppReadingReminder::resetCurrentEvent() {
    controller_->resetCurrentEvent();
}

void AppReadingReminder::closeSettingsWindow() {}

void AppReadingReminder::interruptForCapture() {
    controller_->interruptForCapture();
}

QString AppReadingReminder::statusCaption() const {
    return app_.localizer().string(controller_->statusCaption());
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

void AppReadingReminder::setEnabled(bool enabled) {
    ReadingReminderConfiguration configuration = controller_->configuration();
    configuration.enabled = enabled;
    configuration.paused = false;
    controller_->updateConfiguration(configuration);
}

void AppReadingReminder::setPaused(bool paused) {
    ReadingReminderConfiguration configuration = controller_->configuration();
    configuration.paused = paused;
    controller_->updateConfiguration(configuration);
}

void AppReadingReminder::showConfiguration(QWidget* /*sourceWindow*/) {
    // The settings window is still to come.
    app_.toast(
        unavailableCommandMessage(app_.localizer().string(QStringLiteral("Configure reading reminders…"))));
}

void AppReadingReminder::showCurrentPrompt(QWidget* sourceWindow) {
    controller_->showCurrentPrompt(sourceWindow);
}

bool AppReadingReminder::clipboardRecords() const {
    auto* session = dynamic_cast<ClipboardHistorySession*>(app_.sessions().clipboardHistory.get());
    if (!session)
        return false;
    const ClipboardHistoryService& service = session->service();
    return service.recordingIsEnabled() && !service.savingIsPaused() &&
           ClipboardHistoryService::permitsMonitoring(service.accessStatus());
}

bool AppReadingReminder::safeForAutomaticPresentation() const {
    if (app_.quit().quitting() || app_.quit().isReviewingTermination())
        return false;
    if (app_.workspace().capturePause().pending())
        return false;
    if (app_.captureFlow().captureID())
        return false;
    if (app_.sessions().longCapture && app_.sessions().longCapture->active())
        return false;
    if (QApplication::activeModalWidget())
        return false;
    for (const CanvasView* canvas : app_.generalCaptureCanvases()) {
        if (!canvas)
            continue;
        if (canvas->selectionMode() || canvas->textSession() || canvas->gestureInProgress() ||
            canvas->hasMarkedText() || canvas->hasMarkedFieldText() || canvas->hasPendingPropertyField())
            return false;
    }
    return true;
}

void AppReadingReminder::toast(const QString& message) {
    app_.toast(message);
}

bool AppReadingReminder::showPrompt(ReadingTopic /*topic*/, const ReadingReminderContent& /*content*/,
                                    bool /*manual*/, QWidget* /*sourceWindow*/) {
    return false;
}

void AppReadingReminder::closePrompt() {}

} // namespace zavo

/*
 * Declares one object with two faces: a public control that the rest of the program calls, and a
 * private host that only its own controller is given. Calls come in through the control and reach
 * the controller, which answers through the host side by testing the moment and showing or closing
 * the prompt.
 */
#pragma once

#include "Reading/PersonalReadingReminderController.h"
#include "Shell/AppSessions.h"
#include "Shell/Peer.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace zavo {

class AppCapture;
class AppHost;
class AppPresentation;
class AppQuit;
struct AppSessions;
class Localizer;
class NotificationCenter;
class UserDefaults;
class WorkspaceController;

// The personal reading reminder as the application runs it: the one controller, fed by the clipboard
// history's new text copies and told of captures, hides and the quit; its safety test reads the
// program's captures, long screenshot, modal windows and canvases.
class AppReadingReminder : public QObject,
                           public ReadingReminderControl,
                           private PersonalReadingReminderHost {
public:
    // The referenced objects are kept by reference, not copied, so they must outlive this one.
    AppReadingReminder(AppHost& host, AppSessions& sessions, UserDefaults& defaults,
                       const Localizer& localizer, NotificationCenter& center,
                       Peer<AppPresentation> presentation, Peer<AppQuit> quit,
                       Peer<WorkspaceController> workspace, Peer<AppCapture> capture);
    ~AppReadingReminder() override;

    // The reference is valid only as long as this object, which owns the controller.
    PersonalReadingReminderController& controller() const { return *controller_; }

    void receiveClipboardText(const QString& text) override;
    void clipboardAvailabilityChanged() override;
    void resetCurrentEvent() override;
    void closeSettingsWindow() override;
    void interruptForCapture() override;
    bool available() const override { return true; }
    QString statusCaption() const override;
    bool enabled() const override;
    bool paused() const override;
    bool hasCurrentMatch() const override;
    void setEnabled(bool enabled) override;
    void setPaused(bool paused) override;
    void showConfiguration(QWidget* sourceWindow) override;
    void showCurrentPrompt(QWidget* sourceWindow) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Private here, yet the controller can call these through the host interface it receives in
    // the constructor.
    bool clipboardRecords() const override;
    bool safeForAutomaticPresentation() const override;
    void toast(const QString& message) override;
    bool promptPossible(QWidget* sourceWindow) const override;
    bool showPrompt(ReadingTopic topic, const ReadingReminderContent& content, bool manual,
                    QWidget* sourceWindow) override;
    void closePrompt() override;

    AppHost& host_;
    AppSessions& sessions_;
    UserDefaults& defaults_;
    const Localizer& localizer_;
    NotificationCenter& center_;
    Peer<AppPresentation> presentation_;
    Peer<AppQuit> quit_;
    Peer<WorkspaceController> workspace_;
    Peer<AppCapture> capture_;
    std::unique_ptr<PersonalReadingReminderController> controller_;
    // Set by showPrompt() and emptied by closePrompt(), before the hidden panel is really deleted.
    QPointer<QWidget> prompt_;
    // Empties itself once the closed window is deleted; showConfiguration() takes null as the sign
    // to build a new one.
    QPointer<QWidget> settingsWindow_;
};

} // namespace zavo

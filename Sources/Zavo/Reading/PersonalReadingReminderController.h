#pragma once

#include "Reading/ReadingReminder.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class DefaultsStore;
class JobScheduler;
class KitClock;
class NotificationCenter;
class OperationCancellation;
class ScheduledTask;

// What the reminder asks of the program around it. The application answers over its own state; tests
// answer with fakes.
class PersonalReadingReminderHost {
public:
    virtual ~PersonalReadingReminderHost() = default;
    // Clipboard history records copies: recording on, privacy pause off, monitoring permitted.
    virtual bool clipboardRecords() const = 0;
    // Nothing the user is doing would be disturbed by a prompt appearing on its own: no capture, long
    // screenshot, modal window, sheet, input-method composition or canvas gesture.
    virtual bool safeForAutomaticPresentation() const = 0;
    // Shows an English message (the host translates it) as a toast.
    virtual void toast(const QString& message) = 0;
    // Whether a prompt could be shown now: there is a screen for it and no input method composes in a
    // window of the program. Asked before the shown prompt closes, so a refused request changes nothing.
    virtual bool promptPossible(QWidget* sourceWindow) const = 0;
    // Shows the reading prompt, or closes the one shown.
    // False when no prompt could be shown after all.
    virtual bool showPrompt(ReadingTopic topic, const ReadingReminderContent& content, bool manual,
                            QWidget* sourceWindow) = 0;
    virtual void closePrompt() = 0;
};

// The one personal reading reminder: classifies each new clipboard text copy on a worker with a copy of
// the matcher, keeps the latest topic, and offers the user's content for it at a safe moment once the
// cooldown has passed. It owns the stored configuration. The copied text is never kept or logged. Main
// thread only.
class PersonalReadingReminderController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* didChangeNotification = "zavo.personalReadingReminderDidChange";
    static constexpr const char* invalidLinkMessage =
        "Use a valid http or https reading link, or leave it empty.";
    // A prompt leaves by itself after this long.
    static constexpr double promptLifetimeSeconds = 8;

    // `sender` is what the change notice is posted with; `clock` measures cooldowns (monotonic, stopped
    // while the machine sleeps).
    PersonalReadingReminderController(PersonalReadingReminderHost& host, DefaultsStore& defaults,
                                      NotificationCenter& center, const void* sender, KitClock& clock);
    ~PersonalReadingReminderController() override;

    const ReadingReminderConfiguration& configuration() const { return configuration_; }
    const std::optional<ReadingTopicMatch>& currentMatch() const { return currentMatch_; }
    // Made at its first use, not with the program: compiling the keywords' expressions would only delay
    // the first window.
    const ReadingTopicMatcher& matcher() const;

    void receiveClipboardText(const QString& text);
    void clipboardAvailabilityChanged();
    // A capture or long screenshot starts, or the program hid itself: the job ends and the prompt
    // closes; the current topic stays.
    void interruptForCapture();
    // Forgets the current event and topic; announces nothing.
    void resetCurrentEvent();
    void dismissPrompt();

    bool acceptsClipboardEvents() const;
    bool safeForAutomaticPresentation() const { return host_.safeForAutomaticPresentation(); }
    // Normalises and stores; false, with a toast, for a non-empty link that is no web link, and false
    // without one when the configuration cannot be encoded or kept.
    bool updateConfiguration(const ReadingReminderConfiguration& configuration);
    // The English status of the clipboard page's reading card.
    QString statusCaption() const;
    static QString displayTitle(const QString& title, ReadingTopic topic);
    // The prompt for the current topic, shown on request whatever the cooldown.
    void showCurrentPrompt(QWidget* sourceWindow);
    // A request of its own (not `manual`) is dropped unless the reminder accepts copies, the moment is
    // safe and the content is there; a shown prompt closes after `promptLifetimeSeconds` unless a newer
    // one replaced it.
    void presentPrompt(ReadingTopic topic, const ReadingReminderContent& content, bool manual,
                       QWidget* sourceWindow);
    // Names the prompt on show; every dismissal and presentation renews it.
    const QUuid& promptEpoch() const { return promptEpoch_; }

    // Called after each announced change, before the notice is posted.
    std::function<void()> onChange;
signals:
    // Asks for the settings: `showCurrentPrompt` without a topic goes there.
    void configurationRequested(QWidget* sourceWindow);

private:
    void cancelJob();
    void announce();
    void apply(const QUuid& epoch, bool safeAtCopy, const ReadingTopicMatch& match);

    PersonalReadingReminderHost& host_;
    DefaultsStore& defaults_;
    NotificationCenter& center_;
    const void* sender_;
    KitClock& clock_;
    std::shared_ptr<JobScheduler> worker_;
    ReadingReminderConfiguration configuration_;
    mutable std::optional<ReadingTopicMatcher> matcher_;
    std::shared_ptr<OperationCancellation> matchingTask_;
    QUuid eventEpoch_ = QUuid::createUuid();
    QUuid promptEpoch_ = QUuid::createUuid();
    std::optional<double> lastAutomaticPrompt_;
    std::optional<ReadingTopicMatch> currentMatch_;
    bool promptShown_ = false;
    std::shared_ptr<ScheduledTask> dismissWork_;
};

} // namespace zavo

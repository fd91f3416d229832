/*
 * Turns clipboard copies into a reading topic and, when conditions allow, a prompt. A copy starts
 * a new event on the main thread, the worker matches the text, and the result is queued back to
 * apply(), which records the topic and may call presentPrompt(). Two identifiers guard against
 * late arrivals: eventEpoch_ for match results and promptEpoch_ for closing timers. A new
 * configuration drops the cached matcher and the current event, since both rest on the old
 * keywords.
 */
#include "Reading/PersonalReadingReminderController.h"

#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/JobScheduler.h"
#include "Foundation/OperationCancellation.h"
#include "Kit/KitClock.h"

#include <QMetaObject>
#include <QPointer>

namespace zavo {

PersonalReadingReminderController::PersonalReadingReminderController(PersonalReadingReminderHost& host,
                                                                     DefaultsStore& defaults,
                                                                     NotificationCenter& center,
                                                                     const void* sender, KitClock& clock)
    : host_(host), defaults_(defaults), center_(center), sender_(sender), clock_(clock),
      worker_(JobScheduler::make(1)) {
    // Missing or damaged data means the factory configuration, silently, and nothing is written back.
    const auto stored = defaults_.object(QString::fromLatin1(ReadingReminderConfiguration::storageKey));
    const std::optional<QByteArray> bytes = stored ? stored->data() : std::nullopt;
    const auto read = bytes ? ReadingReminderConfiguration::fromBytes(*bytes) : std::nullopt;
    configuration_ = read.value_or(ReadingReminderConfiguration()).normalized();
}

// The returned reference holds only until updateConfiguration() resets the cache; the worker is
// therefore handed a copy.
const ReadingTopicMatcher& PersonalReadingReminderController::matcher() const {
    if (!matcher_)
        matcher_.emplace(configuration_.keywords);
    return *matcher_;
}

PersonalReadingReminderController::~PersonalReadingReminderController() {
    cancelJob();
    if (dismissWork_)
        dismissWork_->cancel();
}

bool PersonalReadingReminderController::acceptsClipboardEvents() const {
    return configuration_.enabled && !configuration_.paused && host_.clipboardRecords();
}

void PersonalReadingReminderController::cancelJob() {
    // The worker holds its own share of the token, so letting go of this one without cancelling
    // would leave the job running.
    if (matchingTask_)
        matchingTask_->cancel();
    matchingTask_.reset();
}

void PersonalReadingReminderController::announce() {
    if (onChange)
        onChange();
    center_.post(QString::fromLatin1(didChangeNotification), sender_);
}

void PersonalReadingReminderController::receiveClipboardText(const QString& text) {
    // The old event ends before the new text is examined, so even a blank or refused copy stops
    // the running match and closes the prompt.
    eventEpoch_ = QUuid::createUuid();
    cancelJob();
    dismissPrompt();
    if (!acceptsClipboardEvents() || GeneralAdvertisementConfiguration::trimmed(text).isEmpty()) {
        currentMatch_.reset();
        announce();
        return;
    }
    const QUuid epoch = eventEpoch_;
    // Sampled now and checked again in apply(): an automatic prompt needs a suitable moment both
    // at the copy and when its match arrives.
    const bool safeAtCopy = safeForAutomaticPresentation();
    auto token = OperationCancellation::make();
    matchingTask_ = token;
    QPointer<PersonalReadingReminderController> self(this);
    // The worker gets its own copies; the main thread never waits for the match.
    worker_->submit(
        token,
        [self, token, epoch, safeAtCopy, topics = matcher(), text] {
            const ReadingTopicMatch match = topics.match(text);
            if (token->isCancelled())
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, token, epoch, safeAtCopy, match] {
                    // Repeated on the main thread, because a newer copy may have cancelled the job
                    // after this call was queued.
                    if (self && !token->isCancelled())
                        self->apply(epoch, safeAtCopy, match);
                },
                Qt::QueuedConnection);
        },
        [] {});
}

void PersonalReadingReminderController::apply(const QUuid& epoch, bool safeAtCopy,
                                              const ReadingTopicMatch& match) {
    // If B is copied while A is being matched, A's result carries the old epoch and ends here. The
    // settings may also have changed in the meantime.
    if (epoch != eventEpoch_ || !acceptsClipboardEvents())
        return;
    matchingTask_.reset();
    currentMatch_ = match;
    // The topic is published before the prompt conditions are tested, so the status shows it even
    // when no prompt follows.
    announce();
    const ReadingReminderContent content = configuration_.content(match.topic);
    if (!safeAtCopy || !content.hasContent() || !safeForAutomaticPresentation())
        return;
    const double now = clock_.now();
    // With a cooldown of 600 and a prompt requested at 1000, a match at 1599 is refused and one at
    // 1600 passes. Refused matches do not move the mark, and the first request after start has
    // none to wait for.
    if (lastAutomaticPrompt_ && now - *lastAutomaticPrompt_ < configuration_.cooldownSeconds)
        return;
    // The cooldown counts from the request, even when the prompt then declines to appear.
    lastAutomaticPrompt_ = now;
    presentPrompt(match.topic, content, false, nullptr);
}

void PersonalReadingReminderController::clipboardAvailabilityChanged() {
    // Becoming available needs no work: earlier copies are not replayed.
    if (acceptsClipboardEvents())
        return;
    resetCurrentEvent();
    announce();
}

void PersonalReadingReminderController::interruptForCapture() {
    // The new epoch also discards a result already queued. The interrupted copy is not matched
    // again, so the topic that stays is that of an earlier one.
    eventEpoch_ = QUuid::createUuid();
    cancelJob();
    dismissPrompt();
}

// Callers announce afterwards, once their own changes are complete.
void PersonalReadingReminderController::resetCurrentEvent() {
    eventEpoch_ = QUuid::createUuid();
    cancelJob();
    currentMatch_.reset();
    dismissPrompt();
}

void PersonalReadingReminderController::dismissPrompt() {
    promptEpoch_ = QUuid::createUuid();
    // Both members are cleared before calling out, so a nested dismissal neither cancels nor
    // closes a second time.
    if (auto work = std::exchange(dismissWork_, nullptr))
        work->cancel();
    if (std::exchange(promptShown_, false))
        host_.closePrompt();
}

bool PersonalReadingReminderController::updateConfiguration(
    const ReadingReminderConfiguration& configuration) {
    // Checks, encoding and storing all come before configuration_ is replaced, so a failure at any
    // step leaves the old settings in force.
    const ReadingReminderConfiguration candidate = configuration.normalized();
    for (const ReadingTopic topic : {ReadingTopic::bible, ReadingTopic::gospel}) {
        const ReadingReminderContent& content = candidate.content(topic);
        if (!content.link.isEmpty() && !content.url()) {
            host_.toast(QString::fromLatin1(invalidLinkMessage));
            return false;
        }
    }
    QByteArray bytes;
    try {
        bytes = candidate.toBytes();
    } catch (const std::exception&) {
        return false;
    }
    if (!defaults_.set(QString::fromLatin1(ReadingReminderConfiguration::storageKey), DefaultsValue(bytes)))
        return false;
    configuration_ = candidate;
    matcher_.reset();
    // The current topic was found with the old keywords.
    resetCurrentEvent();
    announce();
    return true;
}

QString PersonalReadingReminderController::statusCaption() const {
    if (!configuration_.enabled)
        return QStringLiteral("Disabled");
    if (configuration_.paused)
        return QStringLiteral("Paused");
    // The empty title selects the topic's standard wording, not the user's own title.
    if (currentMatch_)
        return displayTitle({}, currentMatch_->topic);
    return QStringLiteral("Waiting for a new text copy");
}

QString PersonalReadingReminderController::displayTitle(const QString& title, ReadingTopic topic) {
    if (!title.isEmpty())
        return title;
    return topic == ReadingTopic::bible ? QStringLiteral("Read the Bible")
                                        : QStringLiteral("Read Gospel content");
}

void PersonalReadingReminderController::showCurrentPrompt(QWidget* sourceWindow) {
    if (!currentMatch_) {
        emit configurationRequested(sourceWindow);
        return;
    }
    presentPrompt(currentMatch_->topic, configuration_.content(currentMatch_->topic), true, sourceWindow);
}

void PersonalReadingReminderController::presentPrompt(ReadingTopic topic,
                                                      const ReadingReminderContent& content, bool manual,
                                                      QWidget* sourceWindow) {
    if (!manual && (!acceptsClipboardEvents() || !safeForAutomaticPresentation() || !content.hasContent()))
        return;
    if (!host_.promptPossible(sourceWindow))
        return;
    dismissPrompt();
    // The earlier prompt is already closed here; on failure promptShown_ stays false and no timer
    // starts.
    if (!host_.showPrompt(topic, content, manual, sourceWindow))
        return;
    promptShown_ = true;
    // Taken after dismissPrompt() renewed it, so the timer can close only this prompt. If A
    // appears at 0 and B at 5, A's timer is cancelled and B leaves at 13.
    const QUuid epoch = promptEpoch_;
    QPointer<PersonalReadingReminderController> self(this);
    dismissWork_ = clock_.schedule(promptLifetimeSeconds, [self, epoch] {
        if (self && self->promptEpoch_ == epoch)
            self->dismissPrompt();
    });
}

} // namespace zavo

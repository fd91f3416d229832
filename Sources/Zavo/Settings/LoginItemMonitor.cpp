/*
 * Polls the login item's status on a timer, announces changes and asks for guidance when the
 * wished-for entry does not work. A check first tries a missing registration, then reads the
 * status, and only then decides whether to present, so it judges the state the attempt left
 * behind.
 */
#include "Settings/LoginItemMonitor.h"

#include "Application/NotificationCenter.h"
#include "Settings/LoginAtLogin.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(loginItemLog, "zavo.login-item")

namespace zavo {

LoginItemAuthorizationMonitor::LoginItemAuthorizationMonitor(std::function<Status()> status,
                                                             std::function<void()> registerItem,
                                                             NotificationCenter* center, QObject* parent)
    : QObject(parent), status_(std::move(status)), register_(std::move(registerItem)),
      center_(center ? center : &NotificationCenter::defaultCenter()) {
    if (!status_)
        status_ = [] {
            return platform::AutostartLoginItem::forThisProgram().status();
        };
    if (!register_)
        register_ = [] {
            LoginAtLogin::setEnabled(true, platform::AutostartLoginItem::forThisProgram());
        };
}

LoginItemAuthorizationMonitor::~LoginItemAuthorizationMonitor() = default;

void LoginItemAuthorizationMonitor::start(std::function<void()> check) {
    if (timer_)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(checkIntervalMs);
    // The check need not be punctual; a coarse timer lets the system batch its wake-ups.
    timer_->setTimerType(Qt::CoarseTimer);
    // The timeout only queues the check, which runs once the timer's handler has returned; with
    // the monitor as context, a queued check is dropped if the monitor goes first.
    QObject::connect(timer_.get(), &QTimer::timeout, this, [self = QPointer(this), check = std::move(check)] {
        QTimer::singleShot(0, self, [check] { check(); });
    });
    timer_->start();
}

void LoginItemAuthorizationMonitor::noteStatus() {
    const Status current = status_();
    // The first reading is announced too, because an empty optional equals no status.
    if (previousStatus_ == current)
        return;
    previousStatus_ = current;
    center_->post(QString::fromLatin1(didChangeNotification));
}

void LoginItemAuthorizationMonitor::check(bool desired, bool registerDefault, bool canPresent,
                                          const std::function<void(Status)>& present) {
    if (desired && registerDefault && !attemptedRegistration_) {
        // Set before the attempt, so a failure is not retried at each check.
        attemptedRegistration_ = true;
        if (status_() == Status::notRegistered || status_() == Status::notFound) {
            try {
                register_();
            } catch (const std::exception& failure) {
                qCInfo(loginItemLog) << "the login item could not be registered:" << failure.what();
            }
        }
    }
    noteStatus();
    // noteStatus has just filled this, so it holds a value.
    const Status current = *previousStatus_;
    if (!desired || current == Status::enabled) {
        // Forgetting the status lets the same trouble be presented again if it returns.
        notifiedStatus_.reset();
        return;
    }
    // While presenting is not allowed, nothing is marked as notified, so a later check can still
    // present it. The showing flag stops a check that arrives during the call.
    if (canPresent && !showing_ && notifiedStatus_ != current) {
        showing_ = true;
        notifiedStatus_ = current;
        present(current);
        showing_ = false;
    }
}

} // namespace zavo

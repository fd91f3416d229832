/*
 * Settles the race between cancelling an operation and making its result visible, and carries the
 * outcome back to the caller. Cancelling and beginning a commit both have to leave `preparing`
 * under the same mutex, so whichever comes first wins and the other is refused. A failed commit
 * returns to `preparing`, where either may be tried again. ReplyChannel links the token to a
 * context object, whose destruction cancels the operation until a reply is sent or the channel
 * goes away.
 */
#include "Foundation/OperationCancellation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <vector>

namespace zavo {

void OperationCancellation::check() const {
    if (isCancelled())
        throw CancellationError();
}

bool OperationCancellation::cancel() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard guard(lock_);
        if (state_ == State::cancelled)
            return true;
        if (state_ != State::preparing)
            return false;
        state_ = State::cancelled;
        callbacks.reserve(observers_.size());
        for (auto& callback : observers_)
            callbacks.push_back(std::move(callback));
        observers_.clear();
    }
    // Run with the lock released, because the mutex is not recursive and a callback may query this
    // token or remove an observer.
    for (auto& callback : callbacks)
        callback();
    return true;
}

QUuid OperationCancellation::observeCancellation(std::function<void()> callback) {
    const QUuid id = QUuid::createUuid();
    {
        std::lock_guard guard(lock_);
        if (state_ != State::cancelled) {
            observers_.insert(id, std::move(callback));
            return id;
        }
    }
    // Reached only on a cancelled token; the id returned matches no stored entry, so removing it
    // later does nothing.
    callback();
    return id;
}

void OperationCancellation::removeCancellationObserver(const QUuid& id) {
    std::function<void()> removed;
    std::lock_guard guard(lock_);
    // The callback is destroyed after the lock is released: it may hold the last reference to
    // something whose destruction calls back into this token.
    removed = observers_.take(id);
}

bool OperationCancellation::hasStartedCommit() const {
    std::lock_guard guard(lock_);
    return beganCommit_;
}

bool OperationCancellation::cancelledBeforeCommit() const {
    std::lock_guard guard(lock_);
    // `beganCommit_` is never reset: after a commit begins, fails and is followed by a cancel, the
    // state is `cancelled` but this is still false.
    return !beganCommit_ && state_ == State::cancelled;
}

OperationCancellation::State OperationCancellation::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

bool OperationCancellation::beginCommit() {
    std::lock_guard guard(lock_);
    if (state_ != State::preparing)
        return false;
    state_ = State::committing;
    beganCommit_ = true;
    return true;
}

void OperationCancellation::endCommit(bool succeeded) {
    std::lock_guard guard(lock_);
    state_ = succeeded ? State::committed : State::preparing;
}

int OperationCancellation::observerCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(observers_.size());
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error)
        return false;
    // An exception_ptr does not expose its type, so the error is rethrown here and sorted by the
    // catch clauses.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

namespace detail {

struct ReplyChannel::State {
    std::mutex lock;
    bool sent = false;
    bool hasContext = false;
    QPointer<QObject> context;
    QMetaObject::Connection destroyed;
};

ReplyChannel::ReplyChannel(QObject* context, const std::shared_ptr<OperationCancellation>& token)
    : state_(std::make_unique<State>()) {
    if (!context)
        return;
    state_->hasContext = true;
    state_->context = context;
    // The token is held weakly: the connection must not keep a finished operation alive.
    std::weak_ptr<OperationCancellation> weakToken = token;
    state_->destroyed = QObject::connect(context, &QObject::destroyed, [weakToken] {
        if (auto strong = weakToken.lock())
            strong->cancel();
    });
}

ReplyChannel::~ReplyChannel() {
    QObject::disconnect(state_->destroyed);
}

void ReplyChannel::send(std::function<void()> deliver) {
    {
        std::lock_guard guard(state_->lock);
        if (state_->sent)
            return;
        // Set under the lock, so of two racing calls only one goes on to deliver.
        state_->sent = true;
    }
    QObject::disconnect(state_->destroyed);
    // A flag is needed because a null QPointer alone cannot tell a context that was never given
    // from one since destroyed.
    if (!state_->hasContext) {
        deliver();
        return;
    }
    // Posted to the application object and checked there, on the main thread, so a context destroyed
    // in the meantime is seen as gone rather than touched.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [context = state_->context, deliver = std::move(deliver)] {
            if (context)
                deliver();
        },
        Qt::QueuedConnection);
}

} // namespace detail

} // namespace zavo

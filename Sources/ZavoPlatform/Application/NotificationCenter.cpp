/*
 * Keeps a table of observers and passes each posted notice to those whose name and sender filters
 * match. `post` chooses the thread and `deliver` does the matching, first copying the handlers
 * under the lock and then calling them without it. `observers_` and `order_` must hold the same
 * tokens, so both change together under `mutex_`.
 */
#include "Application/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

namespace zavo {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so code that runs during static destruction can still reach it.
    static auto* center = new NotificationCenter;
    return *center;
}

QUuid NotificationCenter::addObserver(const QString& name, const void* sender, QObject* context,
                                      Handler handler) {
    const QUuid token = QUuid::createUuid();
    std::lock_guard lock(mutex_);
    // A `QPointer` is null both when no context was given and when the context was destroyed. The
    // separate flag tells the two apart, so observers without a context are not dropped.
    observers_.insert(token, Observer{name, sender, context, context != nullptr, std::move(handler)});
    order_.append(token);
    return token;
}

void NotificationCenter::removeObserver(const QUuid& token) {
    std::lock_guard lock(mutex_);
    if (observers_.remove(token))
        order_.removeOne(token);
}

void NotificationCenter::post(const QString& name, const void* sender, const QVariantMap& userInfo) {
    Notification notification{name, sender, userInfo};
    auto* app = QCoreApplication::instance();
    // Without an application object there is no main thread to queue to, and the notice is
    // delivered on the calling thread.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
        return;
    }
    deliver(notification);
}

void NotificationCenter::deliver(const Notification& notification) {
    // Handlers run without the lock: they may add or remove observers, or post again.
    QList<std::pair<QUuid, Handler>> matching;
    {
        std::lock_guard lock(mutex_);
        // `operator[]` would insert an empty observer for a token missing from the table, so this
        // loop relies on both containers agreeing.
        for (const QUuid& token : std::as_const(order_)) {
            const Observer& observer = observers_[token];
            if (observer.hasContext && observer.context.isNull())
                continue;
            if (!observer.name.isEmpty() && observer.name != notification.name)
                continue;
            if (observer.sender && observer.sender != notification.sender)
                continue;
            // The handler is copied, so it stays alive even if it removes its own observer while
            // running. Observers added by a handler do not get this notice.
            matching.append({token, observer.handler});
        }
        // Observers whose context is gone are dropped for good.
        for (auto it = order_.begin(); it != order_.end();) {
            const Observer& observer = observers_[*it];
            if (observer.hasContext && observer.context.isNull()) {
                observers_.remove(*it);
                it = order_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [token, handler] : matching) {
        {
            // An earlier handler of this notice may have removed this observer.
            std::lock_guard lock(mutex_);
            if (!observers_.contains(token))
                continue;
        }
        handler(notification);
    }
}

} // namespace zavo

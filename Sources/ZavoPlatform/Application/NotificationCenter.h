#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <mutex>

namespace zavo {

// One notice: its name ("zavo.taskSceneDidChange"), the object that posted it (compared by identity
// only, never dereferenced) and its details.
struct Notification {
    QString name;
    const void* sender = nullptr;
    QVariantMap userInfo;
};

// Named notices between parts of the program that do not know each other. Observers run on the main
// thread: a post from the main thread is delivered before `post` returns, a post from another thread is
// queued to the main thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;

    // The center of the whole program. Created on first use, lives as long as the process.
    static NotificationCenter& defaultCenter();

    // Calls `handler` for every notice named `name` (any name when empty) from `sender` (any sender when
    // null). The observation ends with `removeObserver`, or when `context` is destroyed.
    QUuid addObserver(const QString& name, const void* sender, QObject* context, Handler handler);
    void removeObserver(const QUuid& token);

    void post(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});

private:
    struct Observer {
        QString name;
        const void* sender = nullptr;
        QPointer<QObject> context;
        bool hasContext = false;
        Handler handler;
    };

    void deliver(const Notification& notification);

    std::mutex mutex_;
    QHash<QUuid, Observer> observers_;
    // Registration order, so observers are called in the order they were added.
    QList<QUuid> order_;
};

} // namespace zavo

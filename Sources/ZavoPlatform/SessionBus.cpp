/*
 * Opens Qt's shared session bus connection from a thread-pool task, without waiting.
 */
#include "SessionBus.h"

#include <QDBusConnection>
#include <QThreadPool>

namespace zavo::platform {

void connectSessionBusInBackground() {
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}

} // namespace zavo::platform

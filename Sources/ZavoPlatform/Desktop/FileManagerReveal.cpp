/*
 * Shows a saved file to the user through other programs on the desktop. Revealing first looks for
 * the file manager's service on the session bus and sends it one message; when the service is
 * absent or the message can't be sent, the containing folder is opened instead. Nothing is kept
 * between calls.
 */
#include "Desktop/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace zavo::platform {

namespace {

constexpr const char* service = "org.freedesktop.FileManager1";
constexpr const char* objectPath = "/org/freedesktop/FileManager1";

} // namespace

bool fileManagerServiceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto reply = bus.interface()->isServiceRegistered(QString::fromLatin1(service));
    // A service that is only activatable (not yet running) counts too: the bus starts it on demand.
    if (reply.isValid() && reply.value())
        return true;
    const auto activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(service));
}

bool revealInFileManager(const QString& path) {
    const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (fileManagerServiceAvailable()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                           QString::fromLatin1(service), QStringLiteral("ShowItems"));
        // The call takes URIs, so spaces and non-ASCII letters are percent-encoded; the second
        // argument is a startup id, new for each request.
        call << QStringList{file.toString(QUrl::FullyEncoded)}
             << QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Sending only queues the message and awaits no reply, so true means asked, not shown.
        if (QDBusConnection::sessionBus().send(call))
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool openWithDefaultApplication(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace zavo::platform

/*
 * Lets one copy of the program pass a list of files to another copy of the same user over a local
 * socket. The sender goes through `handOver`; the receiver calls `listen`, and `accept` then reads
 * each message and emits `filesReceived`. Both sides share the one-line format of `encode` and
 * `decode`, and both ask the kernel who is at the other end. `handOver` has to be tried before
 * `listen`, because `listen` removes whatever socket is at the path, even that of a living copy.
 */
#include "Application/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(singleInstanceLog, "zavo.single-instance")

namespace zavo::platform {

namespace {

constexpr const char* acknowledgement = "ok\n";

// The uid of the process on the other end of a connected local socket, when the kernel tells it.
std::optional<uid_t> peerUid(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    // Takes effect only when set before the server starts to listen.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    server_.close();
}

QString SingleInstance::defaultFolder() {
    // Qt's runtime location is $XDG_RUNTIME_DIR, checked by Qt to be the user's own 0700 folder.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/zavo.orvik.app");
}

QString SingleInstance::socketPath() const {
    return folder_ + QLatin1Char('/') + QLatin1String(socketName);
}

bool SingleInstance::isListening() const {
    return server_.isListening();
}

// Makes sure the socket's folder exists, belongs to this user and is closed to others, or throws.
// Both `handOver` and `listen` call it before they touch the socket path.
void SingleInstance::ensurePrivateFolder() const {
    if (folder_.isEmpty() || QDir::isRelativePath(folder_))
        throw SingleInstanceError("The folder for the program's socket is not an absolute path.");
    const QByteArray path = QFile::encodeName(folder_);
    // Only the last level is created, so the parent must exist. EEXIST is the usual case after the
    // first start, and whatever is there is examined below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw SingleInstanceError("The folder for the program's socket cannot be created: " +
                                  std::string(std::strerror(errno)));
    struct stat info {};
    // lstat: a symbolic link in the folder's place is refused, never followed.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw SingleInstanceError("The folder for the program's socket is not a folder.");
    if (info.st_uid != ::getuid())
        throw SingleInstanceError("The folder for the program's socket belongs to another user.");
    // A folder of mode 0755 is narrowed to 0700. This comes after the owner check, so it acts only
    // on the user's own folder.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        throw SingleInstanceError("The folder for the program's socket cannot be made private.");
}

// Compact JSON escapes line breaks inside strings, so the newline added here is the only one, even
// for a file name that contains one. One file gives {"open":["/a/b.txt"]} and a newline.
QByteArray SingleInstance::encode(const QStringList& files) {
    QJsonObject message{{QStringLiteral("open"), QJsonArray::fromStringList(files)}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

// `problem` may be null and is written only on refusal.
std::optional<QStringList> SingleInstance::decode(const QByteArray& message, QString* problem) {
    const auto refuse = [problem](const char* reason) -> std::optional<QStringList> {
        if (problem)
            *problem = QString::fromLatin1(reason);
        return std::nullopt;
    };
    if (message.size() > maximumMessageBytes)
        return refuse("the message is too large");
    // The newline marks the end of the message, so anything sent after it makes the whole message
    // invalid.
    if (!message.endsWith('\n') || message.count('\n') != 1)
        return refuse("the message is not one line");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message.chopped(1), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refuse("the message is not a JSON object");
    const QJsonObject object = document.object();
    if (object.size() != 1 || !object.value(QStringLiteral("open")).isArray())
        return refuse("the message has no list of files to open");
    QStringList files;
    for (const QJsonValue& value : object.value(QStringLiteral("open")).toArray()) {
        // A relative path would depend on the working folder of the copy that receives it. One bad
        // entry refuses the whole message, while an empty list is valid and gives an empty result,
        // not nothing.
        if (!value.isString() || value.toString().isEmpty() || QDir::isRelativePath(value.toString()) ||
            value.toString().contains(QChar(0)))
            return refuse("a file of the message is not an absolute path");
        files.append(value.toString());
    }
    return files;
}

// True only after the other copy has confirmed the message. No listener, a listener of another
// user, a time-out and an incomplete reply all give false, while an unusable folder throws.
bool SingleInstance::handOver(const QStringList& files) {
    ensurePrivateFolder();
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(handOverTimeoutMs))
        return false;
    // The folder is private, but a socket is only trusted when the kernel says the listener is us.
    if (peerUid(socket.socketDescriptor()) != ::getuid()) {
        qCWarning(singleInstanceLog) << "refused a program socket of another user at" << socketPath();
        return false;
    }
    socket.write(encode(files));
    if (!socket.waitForBytesWritten(handOverTimeoutMs))
        return false;
    QByteArray reply;
    // The reply may come in pieces. The loop ends at the newline, or when no more data arrives
    // within the time-out, which starts anew for each piece.
    while (!reply.contains('\n') && socket.waitForReadyRead(handOverTimeoutMs))
        reply += socket.readAll();
    // The match is exact: "ok" without its newline, or with further bytes after it, is no
    // confirmation.
    return reply == acknowledgement;
}

void SingleInstance::listen() {
    ensurePrivateFolder();
    // Only reached when no copy answered: whatever is at the path is left over from a crashed copy (or
    // was planted there). Unlinking removes it, and a symbolic link is removed itself, never followed.
    const QByteArray path = QFile::encodeName(socketPath());
    // ENOENT is the normal case when no earlier socket was left behind, and must not stop the
    // start.
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        throw SingleInstanceError("The program's old socket cannot be removed: " +
                                  std::string(std::strerror(errno)));
    if (!server_.listen(socketPath()))
        throw SingleInstanceError("The program cannot listen for its other copies: " +
                                  server_.errorString().toStdString());
    ::chmod(path.constData(), 0600);
}

void SingleInstance::accept() {
    // Several connections may be waiting at one signal, so the queue is emptied here.
    while (QLocalSocket* connection = server_.nextPendingConnection()) {
        connection->setParent(this);
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        if (peerUid(connection->socketDescriptor()) != ::getuid()) {
            qCWarning(singleInstanceLog) << "refused a connection from another user";
            connection->abort();
            // `disconnected` may already have asked for the deletion; asking twice is harmless, as
            // Qt deletes the object once.
            connection->deleteLater();
            continue;
        }
        // A message can arrive over several `readyRead` signals, so its bytes are collected here.
        // The lambda shares ownership, which keeps the buffer alive after `accept` returns.
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guard(connection);
        connect(connection, &QLocalSocket::readyRead, this, [this, guard, buffer] {
            if (!guard)
                return;
            buffer->append(guard->readAll());
            const bool complete = buffer->contains('\n');
            // Waits for more until the newline comes or the size limit is passed. An oversized
            // message without a newline goes on to `decode`, which refuses it, so the buffer does
            // not keep growing.
            if (!complete && buffer->size() <= maximumMessageBytes)
                return;
            QString problem;
            const auto files = decode(*buffer, &problem);
            if (!files) {
                qCWarning(singleInstanceLog) << "dropped a message from another copy:" << problem;
                guard->abort();
                return;
            }
            // Confirmed only after decoding succeeded, and before the signal, so the sender does
            // not wait on whatever the slots of `filesReceived` do. `disconnectFromServer` lets
            // bytes still pending go out before it closes.
            guard->write(acknowledgement);
            guard->flush();
            guard->disconnectFromServer();
            emit filesReceived(*files);
        });
    }
}

} // namespace zavo::platform

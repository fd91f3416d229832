#pragma once

#include "Foundation/ZavoError.h"

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace zavo::platform {

class SingleInstanceError : public ZavoError {
public:
    using ZavoError::ZavoError;
};

// Keeps one running copy of the program per user. The first copy listens on a local socket in a private
// folder of the user's runtime directory; a later copy hands its file arguments to it and ends. Both sides
// check the other's uid on the socket itself, so a socket planted by someone else is never used, and a
// socket left behind by a crashed copy is removed (never followed) before listening again.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* socketName = "instance.sock";
    // A hand-over message larger than this is not the program's and is dropped.
    static constexpr qsizetype maximumMessageBytes = 1 << 20;
    static constexpr int handOverTimeoutMs = 3000;

    // `folder` is the private folder that holds the socket (created with mode 0700).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder under $XDG_RUNTIME_DIR (Qt's runtime location) named after the program.
    static QString defaultFolder();

    // Hands `files` (absolute paths) to a running copy. True when a copy of this user took them;
    // false when none runs. Throws SingleInstanceError when the folder is unsafe.
    bool handOver(const QStringList& files);
    // Starts listening as the one running copy; throws SingleInstanceError when that is impossible.
    void listen();
    bool isListening() const;
    QString socketPath() const;

    // The message form: one JSON object {"open": [absolute paths]} followed by a line feed.
    static QByteArray encode(const QStringList& files);
    // The files of a message, or nothing (with the reason) when it is not of that form.
    static std::optional<QStringList> decode(const QByteArray& message, QString* problem = nullptr);

signals:
    // A later copy handed these files over (possibly none: it was only started again).
    void filesReceived(const QStringList& files);

private:
    void ensurePrivateFolder() const;
    void accept();

    const QString folder_;
    QLocalServer server_;
};

} // namespace zavo::platform

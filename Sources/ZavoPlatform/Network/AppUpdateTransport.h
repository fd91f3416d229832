#pragma once

#include "Foundation/OperationCancellation.h"
#include "Foundation/ZavoError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

namespace zavo {

// No connection, a failed name lookup, a time-out, a certificate that is not trusted, a connection cut
// short or too many redirects: the network itself failed, not the release service's answer. The update
// window shows its own connection text for every one of them; `detail` is for the log.
class AppUpdateConnectionError : public ZavoError {
public:
    explicit AppUpdateConnectionError(const std::string& detail)
        : ZavoError("Could not connect to the update service: " + detail) {}
};

// Fetches the release description of a channel. Implemented over HTTPS by AppUpdateHTTPSClient; the
// update controller's tests hand it a fake.
class AppUpdateTransport {
public:
    virtual ~AppUpdateTransport() = default;

    // Delivers the body of a 200 answer from `address` (an https address, checked as written before any
    // traffic), or AppUpdateError (insecureURL, invalidRelease, unavailable, unexpectedHTTP),
    // AppUpdateConnectionError or CancellationError once `cancellation` is cancelled. The completion
    // follows the convention of AsyncReply: posted to the main thread while `context` lives.
    virtual void release(const QString& address, const std::shared_ptr<OperationCancellation>& cancellation,
                         QObject* context, Completion<QByteArray> completion) = 0;
};

// One package download: its resolved https address, the published size, the shared token and where
// progress goes. Used for one download only.
struct AppUpdateDownloadRequest {
    QUrl url;
    std::int64_t expectedBytes = 0;
    std::shared_ptr<OperationCancellation> cancellation;
    // Fractions of the published size, never above 1, called on the network thread.
    std::function<void(double)> progress;
};

// Downloads one package into "download.part" inside a new private folder ("zavo-update-<UUID>", mode
// 0700, in the temporary folder) and delivers that file's path; the caller owns the folder from then
// on. Every failure removes the folder before it is reported.
class AppUpdateDownloader {
public:
    virtual ~AppUpdateDownloader() = default;

    // Delivers the path, or CancellationError, AppUpdateError (unexpectedHTTP, invalidSize,
    // invalidRelease, insecureURL), AppUpdateConnectionError or a PlatformError of the folder.
    virtual void download(AppUpdateDownloadRequest request, QObject* context,
                          Completion<QString> completion) = 0;
};

} // namespace zavo

#pragma once

#include "Network/AppUpdateTransport.h"

#include <QList>
#include <QSslCertificate>
#include <chrono>
#include <memory>
#include <optional>

namespace zavo {

// The update client's only way onto the network: https alone, on a thread of its own with its own
// QNetworkAccessManager. Nothing is cached, no cookie is sent or kept, no credentials are answered, and
// a certificate is trusted only through the system's certificate authorities (its errors are never
// ignored). Redirects are followed by hand, only to https and at most `maximumRedirects` times. Body
// limits are enforced as bytes arrive, so a lying or endless server costs at most the limit.
class AppUpdateHTTPSClient final : public AppUpdateTransport, public AppUpdateDownloader {
public:
    static constexpr qint64 maximumReleaseBytes = 1'048'576;

    struct Settings {
        // Longest silence within a transfer, and longest whole exchange, redirects included.
        std::chrono::milliseconds releaseInactivity{20'000};
        std::chrono::milliseconds releaseTotal{30'000};
        std::chrono::milliseconds downloadInactivity{30'000};
        std::chrono::milliseconds downloadTotal{600'000};
        int maximumRedirects = 10;
        // Where download folders are made; empty: the system's temporary folder.
        QString temporaryFolder;
        // In place of the system's certificate authorities. Only tests set it, to an authority they made.
        std::optional<QList<QSslCertificate>> trustedAuthorities;
    };

    AppUpdateHTTPSClient();
    explicit AppUpdateHTTPSClient(Settings settings);
    // Ends every exchange still running with CancellationError and stops the network thread.
    ~AppUpdateHTTPSClient() override;
    AppUpdateHTTPSClient(const AppUpdateHTTPSClient&) = delete;
    AppUpdateHTTPSClient& operator=(const AppUpdateHTTPSClient&) = delete;

    void release(const QString& address, const std::shared_ptr<OperationCancellation>& cancellation,
                 QObject* context, Completion<QByteArray> completion) override;
    void download(AppUpdateDownloadRequest request, QObject* context,
                  Completion<QString> completion) override;

    // The status rules of a finished release fetch: the body of a 200 answer, or the error that the
    // status (absent: the answer was not HTTP) and body stand for.
    static QByteArray checkedRelease(const QByteArray& body, std::optional<int> status);

    // Whether `address` names the https scheme exactly as written (the URL parser would lower-case it).
    static bool isHTTPSAddress(const QString& address);

    struct Network;

private:
    std::unique_ptr<Network> network_;
};

} // namespace zavo

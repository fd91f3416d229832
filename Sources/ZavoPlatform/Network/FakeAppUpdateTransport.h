#pragma once

#include "Network/AppUpdateTransport.h"
#include "Update/AppUpdateError.h"

#include <QList>
#include <QStringList>

namespace zavo {

// Answers release fetches and downloads from the test's scripts, delivered like the real client's.
// Without a script a fetch finds no release and a download fails with `invalidSize`.
class FakeAppUpdateTransport final : public AppUpdateTransport, public AppUpdateDownloader {
public:
    std::function<AsyncResult<QByteArray>(const QString& address)> releaseScript;
    std::function<AsyncResult<QString>(const AppUpdateDownloadRequest& request)> downloadScript;
    QStringList fetchedAddresses;
    QList<QUrl> downloadedURLs;

    void release(const QString& address, const std::shared_ptr<OperationCancellation>& cancellation,
                 QObject* context, Completion<QByteArray> completion) override {
        fetchedAddresses.append(address);
        const auto token = cancellation ? cancellation : OperationCancellation::make();
        AsyncReply<QByteArray> reply(context, token, std::move(completion));
        if (token->isCancelled())
            reply.finish(AsyncResult<QByteArray>::cancelled());
        else if (releaseScript)
            reply.finish(releaseScript(address));
        else
            reply.finish(
                AsyncResult<QByteArray>::failure(std::make_exception_ptr(AppUpdateError::unavailable())));
    }

    void download(AppUpdateDownloadRequest request, QObject* context,
                  Completion<QString> completion) override {
        downloadedURLs.append(request.url);
        const auto token = request.cancellation ? request.cancellation : OperationCancellation::make();
        AsyncReply<QString> reply(context, token, std::move(completion));
        if (token->isCancelled())
            reply.finish(AsyncResult<QString>::cancelled());
        else if (downloadScript)
            reply.finish(downloadScript(request));
        else
            reply.finish(
                AsyncResult<QString>::failure(std::make_exception_ptr(AppUpdateError::invalidSize())));
    }
};

} // namespace zavo

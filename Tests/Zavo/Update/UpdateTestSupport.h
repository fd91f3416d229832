/*
 * Runs an AppUpdateController against services that a test answers by hand, so that it decides the
 * order in which answers arrive. The fixture's constructor hands the controller a HeldTransport
 * and lambdas; their requests pile up in lists as unanswered replies, and helpers such as
 * answerFetch(), describe() and finishDownload() finish them. The save panel, the opening of files
 * and the unpacking answer at once from plain flags, and record what they were asked. After
 * finishing a reply, a test calls settle() so that posted events run before it looks at the
 * controller's state.
 */
#pragma once

#include "AsyncTestSupport.h"
#include "Foundation/PlatformError.h"
#include "Foundation/Sha256.h"
#include "KitTestSupport.h"
#include "Network/AppUpdateTransport.h"
#include "Update/AppUpdateController.h"
#include "Update/AppUpdateError.h"
#include "Update/AppUpdateWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <atomic>
#include <gtest/gtest.h>

namespace zavo::test {

// A release service and downloader whose answers the test hands out one at a time, so that it decides
// what arrives after what.
class HeldTransport final : public AppUpdateTransport, public AppUpdateDownloader {
public:
    struct Fetch {
        QString address;
        std::shared_ptr<OperationCancellation> token;
        std::shared_ptr<AsyncReply<QByteArray>> reply;
    };
    // Keeps no token of its own, because the request carries its cancellation.
    struct Download {
        AppUpdateDownloadRequest request;
        std::shared_ptr<AsyncReply<QString>> reply;
    };
    QList<Fetch> fetches;
    QList<Download> downloads;

    void release(const QString& address, const std::shared_ptr<OperationCancellation>& cancellation,
                 QObject* context, Completion<QByteArray> completion) override {
        fetches.append(
            {address, cancellation,
             std::make_shared<AsyncReply<QByteArray>>(context, cancellation, std::move(completion))});
    }
    void download(AppUpdateDownloadRequest request, QObject* context,
                  Completion<QString> completion) override {
        // Built before the request is moved into the list: the braces below are evaluated left to
        // right, so a reply made there would read the cancellation of an emptied request.
        auto reply =
            std::make_shared<AsyncReply<QString>>(context, request.cancellation, std::move(completion));
        downloads.append({std::move(request), std::move(reply)});
    }
};

inline const QByteArray packageBytes = QByteArrayLiteral("the package's bytes");

inline std::string hex(const QByteArray& bytes) {
    return Sha256::hex(bytes);
}

// Both packages carry the hash and size of packageBytes, so a file from downloadedFile() matches
// them by default, and one written with other bytes does not.
inline QByteArray releaseBody(const std::string& version, std::int64_t build,
                              const std::string& channel = "stable",
                              const std::string& dmgURL = "files/z.dmg") {
    Json release = {
        {"version", version},
        {"build", build},
        {"label", "Spring"},
        {"channel", channel},
        {"date", "2026-01-01"},
        {"notes", {"One"}},
        {"packages",
         {{{"format", "dmg"}, {"url", dmgURL}, {"sha256", hex(packageBytes)}, {"bytes", packageBytes.size()}},
          {{"format", "zip"},
           {"url", "files/z.zip"},
           {"sha256", hex(packageBytes)},
           {"bytes", packageBytes.size()}}}}};
    return QByteArray::fromStdString(release.dump());
}

class AppUpdateControllerTest : public KitTest {
protected:
    using Kind = AppUpdateController::Kind;

    AppUpdateControllerTest() {
        ensureApplication();
        AppUpdateController::Services services;
        services.endpoint = QUrl(QStringLiteral("https://updates.example/api/release?lang=en&channel=x"));
        services.transport = &transport;
        services.downloader = &transport;
        services.defaults = &defaults;
        services.center = &center;
        services.localizer = &localizer();
        // Each question gets its own reply, so a test can answer an older one after a newer one by
        // its index.
        services.installedProvider = [this](QObject* context, Completion<AppInstalledRelease> finish) {
            described.append(std::make_shared<AsyncReply<AppInstalledRelease>>(
                context, OperationCancellation::make(), std::move(finish)));
        };
        services.environment.savePanel = [this](QWidget*, const QString& name, const QString&) {
            proposedNames.append(name);
            return chosenPath;
        };
        services.environment.modalRunning = [this] {
            return modal;
        };
        services.environment.open = [this](const QString& path) {
            opened.append(path);
            return openSucceeds;
        };
        // The archive and limit are recorded before any failure. If several flags are set, waiting
        // for cancellation wins, then unpackFails, then unpackTooLarge.
        services.environment.unpack = [this](const QString& archive, qint64 largestTotal,
                                             OperationCancellation& cancellation) {
            unpacked.append(archive);
            unpackLimits.append(largestTotal);
            // Stands for an unpacking that runs until it is cancelled.
            if (unpackUntilCancelled) {
                unpackStarted = true;
                // Nothing else ends this loop, so a test that sets the flag has to get the
                // unpacking cancelled.
                while (!cancellation.isCancelled())
                    QThread::msleep(5);
                unpackEnded = true;
                throw CancellationError();
            }
            if (unpackFails)
                throw PlatformError("zavo.unpack", 3, "cannot unpack");
            if (unpackTooLarge)
                throw AppUpdateError::packageTooLarge();
            // Only a made-up path: "a.zip" gives "a.zip (unpacked)", and nothing is written there.
            return archive + QStringLiteral(" (unpacked)");
        };
        controller = std::make_unique<AppUpdateController>(std::move(services));
    }
    // The controller goes while the transport, lists and flags that its services point to still
    // exist.
    ~AppUpdateControllerTest() override { controller.reset(); }

    // A negative index means the newest fetch; a list without fetches has no last one to answer.
    void answerFetch(QByteArray body, int index = -1) {
        auto& fetch = index < 0 ? transport.fetches.last() : transport.fetches[index];
        fetch.reply->finish(AsyncResult<QByteArray>::success(std::move(body)));
    }
    void failFetch(std::exception_ptr error) {
        transport.fetches.last().reply->finish(AsyncResult<QByteArray>::failure(std::move(error)));
    }
    void describe(AppInstalledRelease installed = {"1.0.0", 1, std::nullopt}, int index = -1) {
        auto& reply = index < 0 ? described.last() : described[index];
        reply->finish(AsyncResult<AppInstalledRelease>::success(std::move(installed)));
    }
    void describeAt(int index) { describe({"1.0.0", 1, std::nullopt}, index); }
    // Several rounds, since an event handled in one may post another. It does not wait for work on
    // other threads.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // A check that found release 2.0.0, build 5: `available` for the 1.0.0 copy.
    void checkAvailable() {
        // Both answers are given before the state is checked. A failed assertion leaves only this
        // helper, so the calling test runs on.
        controller->show();
        answerFetch(releaseBody("2.0.0", 5));
        describe();
        settle();
        ASSERT_EQ(controller->state().kind, Kind::available);
    }
    // A downloaded copy of the package in a private folder, as the downloader hands it over.
    QString downloadedFile(const QByteArray& bytes = packageBytes) {
        // The counter rises first, so the folders are zavo-update-1, zavo-update-2 and so on, and
        // two downloads never share one.
        const QString folder = downloads.filePath(QStringLiteral("zavo-update-%1").arg(++downloadFolders));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/download.part"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file closes as it goes out of scope, which flushes the bytes before the caller uses
        // the path.
        return file.fileName();
    }
    void finishDownload(const QString& path) {
        transport.downloads.last().reply->finish(AsyncResult<QString>::success(path));
    }

    HeldTransport transport;
    QList<std::shared_ptr<AsyncReply<AppInstalledRelease>>> described;
    QStringList proposedNames;
    QStringList opened;
    bool openSucceeds = true;
    QStringList unpacked;
    bool unpackFails = false;
    bool unpackTooLarge = false;
    bool unpackUntilCancelled = false;
    // Atomic, so that a test can watch these from its own thread while the unpacking loops on
    // another.
    std::atomic<bool> unpackStarted = false;
    std::atomic<bool> unpackEnded = false;
    QList<qint64> unpackLimits;
    bool modal = false;
    QTemporaryDir folder;
    QTemporaryDir downloads;
    int downloadFolders = 0;
    // Without a value the save panel returns no path.
    std::optional<QString> chosenPath;
    std::unique_ptr<AppUpdateController> controller;
};

} // namespace zavo::test

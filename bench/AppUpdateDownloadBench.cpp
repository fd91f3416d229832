#include "Application/NotificationCenter.h"
#include "Foundation/Sha256.h"
#include "Kit/FastCommandTooltip.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "ManualKitClock.h"
#include "MemoryDefaults.h"
#include "Network/AppUpdateHTTPSClient.h"
#include "Preferences/SharedLocalizer.h"
#include "TestTlsServer.h"
#include "Update/AppUpdateController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

// The update client's whole download of a 512 MiB package from a local HTTPS server (the transfer into
// its private folder, the verified save into the chosen file and the re-verification before opening),
// against a bare QNetworkAccessManager download of the same bytes into a file plus one SHA-256 pass over
// that file, taken in turns in the same run against the same server. The goal: the client takes at most
// 1.3 times the bare way ("ratio"). The server runs on a thread of its own, so that the main thread holds
// only the client's work; "longest_stall_ms" is the longest time the main thread did not get to its
// events meanwhile, "idle_stall_ms" the same probe's figure on an idle main thread.

namespace {

using namespace zavo;
using namespace zavo::test;

constexpr qint64 block = 1'048'576;
constexpr qint64 packageBytes = 512 * block;

// Block `index` of the package: a fixed pattern stamped with its index every 4 KiB, so no two blocks
// are alike and the server makes each one as it sends it.
QByteArray packageBlock(qint64 index) {
    QByteArray bytes(block, '\0');
    for (qint64 at = 0; at < block; ++at)
        bytes[at] = static_cast<char>((at * 131) >> 3);
    for (qint64 at = 0; at < block; at += 4096)
        bytes[at] = static_cast<char>(index + at / 4096);
    return bytes;
}

QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zavo-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The release service on its own thread: the release description and the package, streamed in blocks
// as the connection drains.
class ReleaseService {
public:
    ReleaseService() {
        Sha256 digest;
        for (qint64 index = 0; index < packageBytes / block; ++index) {
            const QByteArray bytes = packageBlock(index);
            digest.add(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        sha256 = QString::fromStdString(digest.hexResult());
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
        QMetaObject::invokeMethod(
            context_, [this] { make(); }, Qt::BlockingQueuedConnection);
    }
    ~ReleaseService() {
        QMetaObject::invokeMethod(
            context_,
            [this] {
                server_.reset();
                delete context_;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    QString address(const QString& path) const { return server_->address(path); }

    TestAuthority authority;
    QString sha256;

private:
    void make() {
        server_ = std::make_unique<TestTlsServer>(authority);
        const QJsonObject release{{"version", "99.0.0"},
                                  {"build", 1},
                                  {"label", "Benchmark"},
                                  {"channel", "stable"},
                                  {"date", "2026-01-01"},
                                  {"notes", QJsonArray{}},
                                  {"packages", QJsonArray{QJsonObject{{"format", "dmg"},
                                                                      {"url", "files/p.dmg"},
                                                                      {"sha256", sha256},
                                                                      {"bytes", packageBytes}},
                                                          QJsonObject{{"format", "zip"},
                                                                      {"url", "files/p.zip"},
                                                                      {"sha256", sha256},
                                                                      {"bytes", packageBytes}}}}};
        const QByteArray body = QJsonDocument(release).toJson(QJsonDocument::Compact);
        server_->route("/api/release?channel=stable", [body](QSslSocket* socket, const auto&) {
            TestTlsServer::respond(socket, 200, body);
        });
        server_->route("/files/p.zip", [](QSslSocket* socket, const auto&) { stream(socket); });
    }

    static void stream(QSslSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(packageBytes) +
                      "\r\nConnection: close\r\n\r\n");
        auto next = std::make_shared<qint64>(0);
        const auto pump = [socket, next] {
            const qint64 blocks = packageBytes / block;
            while (*next < blocks && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * block)
                socket->write(packageBlock((*next)++));
            if (*next == blocks) {
                ++*next;
                socket->disconnectFromHost();
            }
        };
        QObject::connect(socket, &QSslSocket::bytesWritten, socket, pump);
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
        pump();
    }

    QThread thread_;
    QObject* context_ = nullptr;
    std::unique_ptr<TestTlsServer> server_;
};

ReleaseService& service() {
    application();
    static ReleaseService made;
    return made;
}

// Runs the main thread's events until `done`, timing every gap between two turns of a 1 ms timer.
double runUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done())
            loop.quit();
    });
    clock.start();
    probe.start();
    loop.exec();
    return static_cast<double>(longest) / 1e6;
}

// The bare way: QNetworkAccessManager on the main thread writes the body into a file as it arrives, then
// one SHA-256 pass reads the file back. Its time in milliseconds, or a negative figure when it failed.
double bareDownloadAndDigest(ReleaseService& server, const QString& target) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.address(QStringLiteral("/files/p.zip"))));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({server.authority.certificate()});
    request.setSslConfiguration(tls);
    QElapsedTimer elapsed;
    elapsed.start();
    QFile file(target);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
    // No probe here: its wake-ups every millisecond would slow the bare way down.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    file.write(reply->readAll());
    const bool received = reply->error() == QNetworkReply::NoError;
    delete reply;
    file.close();
    file.open(QIODevice::ReadOnly);
    Sha256 digest;
    QByteArray buffer(block, Qt::Uninitialized);
    qint64 count = 0;
    while ((count = file.read(buffer.data(), block)) > 0)
        digest.add(buffer.constData(), static_cast<std::size_t>(count));
    const double milliseconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
    QFile::remove(target);
    return received && QString::fromStdString(digest.hexResult()) == server.sha256 ? milliseconds : -1;
}

// Each iteration runs the bare way and then the update client, one after the other, so that both meet
// the same load; the iteration's time is the client's, and the counters hold both means and their ratio.
void BM_UpdateClientAgainstBareDownload_512MiB(benchmark::State& state) {
    ReleaseService& server = service();
    QTemporaryDir folder;
    QTemporaryDir temporary;
    MemoryDefaults defaults;
    NotificationCenter center;
    ManualKitClock clock;
    Localizer localizer(localizerServices(defaults, center));
    localizer.setChoice(LocaleChoice::english);
    FastCommandTooltip tooltip(clock, &center, FastCommandTooltip::Environment{[] {
                                   return false;
                               }});
    KitServices::install({&defaults, &center, &localizer, &tooltip, {}});
    {
        AppUpdateHTTPSClient::Settings settings;
        settings.trustedAuthorities = QList<QSslCertificate>{server.authority.certificate()};
        settings.temporaryFolder = temporary.path();
        AppUpdateHTTPSClient client(settings);
        const QString target = folder.filePath(QStringLiteral("Zavo.zip"));
        QStringList opened;
        AppUpdateController::Services services;
        services.endpoint = QUrl(server.address(QStringLiteral("/api/release")));
        services.transport = &client;
        services.downloader = &client;
        services.defaults = &defaults;
        services.center = &center;
        services.localizer = &localizer;
        services.installedProvider = [](QObject*, Completion<AppInstalledRelease> finish) {
            finish(AsyncResult<AppInstalledRelease>::success({"1.0.0", 1, std::nullopt}));
        };
        services.environment.savePanel = [&](QWidget*, const QString&, const QString&) {
            return std::optional<QString>(target);
        };
        services.environment.open = [&](const QString& path) {
            opened.append(path);
            return true;
        };
        AppUpdateController controller(std::move(services));
        controller.check();
        runUntil([&] { return !controller.state().isBusy(); });
        if (controller.state().kind != AppUpdateController::Kind::available)
            state.SkipWithError(controller.state().message.toStdString().c_str());

        // The same probe over a second of doing nothing: what the machine's scheduling alone costs.
        QElapsedTimer idle;
        idle.start();
        const double idleStall = runUntil([&] { return idle.elapsed() >= 1000; });

        double bare = 0;
        double updateClient = 0;
        double longestStall = 0;
        for (auto _ : state) {
            const double bareOnce =
                bareDownloadAndDigest(server, folder.filePath(QStringLiteral("bare.zip")));
            if (bareOnce < 0)
                state.SkipWithError("the bare download failed");
            bare += bareOnce;

            QElapsedTimer elapsed;
            elapsed.start();
            opened.clear();
            controller.chooseDownload(QStringLiteral("zip"));
            longestStall = std::max(longestStall, runUntil([&] { return !controller.state().isBusy(); }));
            if (controller.state().kind != AppUpdateController::Kind::verified)
                state.SkipWithError(controller.state().message.toStdString().c_str());
            controller.openVerified();
            longestStall = std::max(longestStall, runUntil([&] { return !opened.isEmpty(); }));
            const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
            updateClient += seconds * 1000;
            state.SetIterationTime(seconds);
            QFile::remove(target);
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["bare_ms"] = bare / iterations;
        state.counters["client_ms"] = updateClient / iterations;
        state.counters["ratio"] = updateClient / bare;
        state.counters["longest_stall_ms"] = longestStall;
        state.counters["idle_stall_ms"] = idleStall;
    }
    KitServices::install({});
    state.SetBytesProcessed(packageBytes * state.iterations());
}

BENCHMARK(BM_UpdateClientAgainstBareDownload_512MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

} // namespace

/*
 * Decides at launch whether the running copy may tidy the desktop registrations, then does the
 * work on a detached thread. schedule takes its checks and the launched version on the calling
 * thread; the background thread hands registration::maintain a snapshot reader, a command runner
 * and a clock. Each snapshot is read on a further thread of its own, so a stalled file system
 * costs the upkeep no more than the time it has left. The threads share no globals: what they need
 * is captured by value or held in a shared box.
 */
#include "Update/ApplicationRegistrationUpkeep.h"

#include "Application/AppBundleLocation.h"
#include "Application/RunningAppCopies.h"
#include "Desktop/DesktopRegistration.h"
#include "Update/AppBundleInfo.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <time.h>

namespace zavo::ApplicationRegistrationUpkeep {

namespace {

using registration::Application;
using registration::Snapshot;
using registration::Version;

constexpr const char* receiptPath = "Contents/_MASReceipt/receipt";

std::optional<QString> text(const AppBundleInfo& info, const char* key) {
    const auto value = info.text(key);
    return value ? std::optional(QString::fromStdString(*value)) : std::nullopt;
}

bool toolsInstalled() {
    return QFileInfo(QString::fromLatin1(platform::updateDesktopDatabase)).isExecutable() &&
           QFileInfo(QString::fromLatin1(platform::updateMimeDatabase)).isExecutable();
}

// Meeting place of the waiting thread and the reader thread. `finished` is kept apart from `value`
// because a reader may well end with nothing, which must still end the wait.
struct SnapshotBox {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::optional<Snapshot> value;
};

} // namespace

double uptimeSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::optional<Application> readApplication(const QString& path) {
    // The canonical path is empty when nothing exists there. The suffix is tested after links are
    // resolved, so a link of another name to an ".app" folder is accepted, and a link named ".app"
    // to some other folder is not.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || !resolved.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        return std::nullopt;
    const auto info = AppBundleInfo::read(resolved);
    if (!info)
        return std::nullopt;
    Application application;
    application.path = resolved;
    application.identifier = text(*info, AppBundleInfo::identifierKey);
    application.version =
        Version::of(text(*info, AppBundleInfo::shortVersionKey), text(*info, AppBundleInfo::buildKey));
    application.hasStoreReceipt = QFileInfo::exists(resolved + QLatin1Char('/') + QLatin1String(receiptPath));
    return application;
}

std::optional<Snapshot> boundedSnapshot(double timeoutSeconds,
                                        std::function<std::optional<Snapshot>()> read) {
    // Shared ownership lets the box outlive this call: a reader that comes too late still writes
    // into valid memory, and the last holder frees it.
    auto box = std::make_shared<SnapshotBox>();
    std::thread([box, read = std::move(read)] {
        // Read without the lock, or the waiter could not get it back when its time is up.
        auto value = read();
        const std::lock_guard guard(box->lock);
        box->value = std::move(value);
        box->finished = true;
        box->done.notify_all();
    }).detach();
    std::unique_lock guard(box->lock);
    // A negative time-out counts as zero, which still accepts a result that is already there. The
    // caller gets nothing both when time runs out and when the reader found nothing.
    if (!box->done.wait_for(guard, std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)),
                            [&] { return box->finished; }))
        return std::nullopt;
    return box->value;
}

void schedule() {
    const std::optional<QString> bundle = platform::runningBundle();
    if (!bundle)
        return;
    const QString running = QDir::cleanPath(*bundle);
    QStringList permitted;
    for (const auto& location : platform::appInstallLocations())
        permitted.append(QDir::cleanPath(location.path));
    const auto info = AppBundleInfo::read(running);
    if (!info ||
        info->text(AppBundleInfo::identifierKey) != std::string(AppBundleInfo::applicationIdentifier))
        return;
    if (!permitted.contains(running) || QFileInfo(running).canonicalFilePath() != running)
        return;
    const auto launched =
        Version::of(text(*info, AppBundleInfo::shortVersionKey), text(*info, AppBundleInfo::buildKey));
    if (!launched || QFileInfo::exists(running + QLatin1Char('/') + QLatin1String(receiptPath)) ||
        !toolsInstalled())
        return;
    const Version launchedVersion = *launched;
    std::thread([running, launchedVersion, permitted] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto folders = platform::DesktopRegistrationFolders::fromEnvironment();
        const auto read = [=]() -> std::optional<Snapshot> {
            // The bundle is read again here, while launchedVersion dates from the launch, so the
            // snapshot shows whether the bundle was replaced in between.
            auto current = readApplication(running);
            if (!current)
                return std::nullopt;
            Snapshot snapshot;
            snapshot.current = std::move(*current);
            snapshot.launchedVersion = launchedVersion;
            snapshot.permittedLocations = permitted;
            const QStringList listed = platform::registeredBundles(folders);
            // Too long a list gives up the whole snapshot rather than being cut short, whereas a
            // single unreadable copy below is merely skipped.
            if (listed.size() > static_cast<qsizetype>(registration::maximumCopies))
                return std::nullopt;
            for (const QString& path : listed) {
                if (auto copy = readApplication(path))
                    snapshot.registered.push_back(std::move(*copy));
            }
            for (const auto& copy : platform::runningAppCopies()) {
                // Resolved like Application::path, so that the two can be compared as plain
                // strings.
                const QString resolved = QFileInfo(copy.bundle).canonicalFilePath();
                if (!resolved.isEmpty())
                    snapshot.runningLocations.insert(resolved);
            }
            return snapshot;
        };
        const auto run = [folders](const QStringList& arguments, double timeout) {
            if (arguments.size() != 2 || timeout <= 0)
                return false;
            const double start = uptimeSeconds();
            bool changed = false;
            if (arguments[0] == QLatin1String("-u"))
                changed = platform::unregisterBundle(folders, arguments[1]);
            else if (arguments[0] == QLatin1String("-f"))
                changed = platform::registerBundle(folders, arguments[1]);
            if (!changed)
                return false;
            // Two tools share the step's time, each with its own grace for being stopped, so that the
            // step ends within its time-out plus one grace as a single tool run does.
            const double left = timeout - (uptimeSeconds() - start);
            // For example, with a 10 s time-out, 1 s spent and a grace of 1 s, each tool gets (9 -
            // 1) / 2 = 4 s. Both overrunning take 2 * (4 + 1) = 10 s, so the step ends at 11 s,
            // the time-out plus one grace.
            const double each = (left - registration::toolGraceSeconds) / 2;
            if (each > 0)
                platform::refreshDesktopDatabases(folders, each);
            // The registration has changed by now, so the step reports success even when no time
            // was left to refresh the databases.
            return true;
        };
        registration::maintain([&](double left) { return boundedSnapshot(left, read); }, run, uptimeSeconds);
    }).detach();
}

} // namespace zavo::ApplicationRegistrationUpkeep

#include "Application/AppBundleLocation.h"
#include "Application/RunningAppCopies.h"
#include "Update/AppBundleInfo.h"
#include "Window/InstallerFlow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::installer {

namespace {

std::optional<uid_t> ownerOf(pid_t pid) {
    struct stat status {};
    const QByteArray process = QByteArray("/proc/") + QByteArray::number(pid);
    if (::stat(process.constData(), &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

// The bundle that another user's process was started from, by the path it was started with: its
// executable cannot be read by this user. A process that merely names itself so only makes the installer
// wait longer.
std::optional<QString> bundleByCommandLine(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const QByteArray line = file.read(4096);
    const QString program = QFile::decodeName(line.left(line.indexOf('\0')));
    if (!program.startsWith(QLatin1Char('/')))
        return std::nullopt;
    auto bundle = platform::bundleHoldingExecutable(program);
    if (!bundle)
        return std::nullopt;
    const auto info = AppBundleInfo::read(*bundle);
    if (!info || info->text(AppBundleInfo::identifierKey) != AppBundleInfo::applicationIdentifier)
        return std::nullopt;
    return bundle;
}

} // namespace

std::vector<RunningCopy> runningCopiesOfAllUsers(const std::function<bool(const QString& bundle)>& counts) {
    std::vector<RunningCopy> copies;
    std::set<pid_t> seen;
    for (const auto& copy : platform::runningAppCopies()) {
        seen.insert(copy.pid);
        // A process that ended meanwhile is no copy any more.
        if (const auto owner = ownerOf(copy.pid); owner && counts(copy.bundle))
            copies.push_back({copy.pid, *owner});
    }
    const uid_t user = ::getuid();
    if (DIR* processes = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(processes)) {
            bool number = false;
            const pid_t pid = QByteArray(entry->d_name).toInt(&number);
            if (!number || pid <= 0 || seen.count(pid) != 0)
                continue;
            const auto owner = ownerOf(pid);
            if (!owner || *owner == user)
                continue;
            if (const auto bundle = bundleByCommandLine(pid); bundle && counts(*bundle))
                copies.push_back({pid, *owner});
        }
        ::closedir(processes);
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return copies;
}

} // namespace zavo::installer

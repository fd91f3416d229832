/*
 * Finds running copies by walking /proc and following each process's executable link. The cheap
 * test on the path's ending comes first, and only the bundles that pass it have their information
 * file read. Processes that end during the walk simply drop out when their link can no longer be
 * read.
 */
#include "Application/RunningAppCopies.h"

#include "Application/AppBundleLocation.h"
#include "Update/AppBundleInfo.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace zavo::platform {

namespace {

// The whole name must be a positive number: "1234" passes, "self" does not parse, and "12ab"
// leaves a rest. A number too large for `pid_t` is reported as a failure as well.
std::optional<pid_t> pidOf(const char* name) {
    pid_t pid = 0;
    const char* end = name + std::char_traits<char>::length(name);
    const auto [rest, failure] = std::from_chars(name, end, pid);
    if (failure != std::errc() || rest != end || pid <= 0)
        return std::nullopt;
    return pid;
}

// The target of /proc/<pid>/exe without the kernel's mark for a file removed or replaced since start.
std::optional<QString> executableOf(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(512, '\0');
    while (true) {
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        // `readlink` neither ends the text with a null nor reports that it was cut. A result that
        // fills the buffer may be incomplete, so it is read again with twice the room, 512 bytes
        // becoming 1024.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    static constexpr std::string_view deleted = " (deleted)";
    // With the mark left on, the path would end in "zavo (deleted)" and fail the suffix test in
    // `runningAppCopies`.
    if (target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return QFile::decodeName(QByteArray::fromStdString(target));
}

} // namespace

std::vector<RunningAppCopy> runningAppCopies() {
    std::vector<RunningAppCopy> copies;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return copies;
    const QString suffix = QLatin1Char('/') + QLatin1String(bundleExecutablePath);
    // Several processes of one bundle read its information file once.
    QHash<QString, bool> identified;
    while (const dirent* entry = ::readdir(processes)) {
        const std::optional<pid_t> pid = pidOf(entry->d_name);
        if (!pid)
            continue;
        const std::optional<QString> executable = executableOf(*pid);
        if (!executable || !executable->endsWith(suffix))
            continue;
        const QString bundle = executable->chopped(suffix.size());
        auto known = identified.find(bundle);
        // A refusal is remembered too, so a foreign bundle is also read only once. The table lasts
        // for this call alone, and the next call reads the files anew.
        if (known == identified.end()) {
            const auto info = AppBundleInfo::read(bundle);
            known = identified.insert(bundle, info && info->text(AppBundleInfo::identifierKey) ==
                                                          AppBundleInfo::applicationIdentifier);
        }
        if (*known)
            copies.push_back({*pid, bundle});
    }
    ::closedir(processes);
    // `readdir` promises no order, so the ascending pids have to be made here.
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return copies;
}

} // namespace zavo::platform

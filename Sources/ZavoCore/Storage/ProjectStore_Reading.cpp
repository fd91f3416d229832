/*
 * Loads a project package into memory as a map from member name to bytes, within a limit for each
 * member and one for the whole package. The folder is opened once and its members are opened
 * relative to that descriptor, so they come from the same folder even if its path is renamed
 * meanwhile. Missing members are left out of the map, while a member that is a link, not a regular
 * file or changing in size ends the read with an error. readResources takes no lock itself;
 * fingerprint holds the store's lock around it.
 */
#include "Foundation/CoreError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Storage/ProjectStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

// Reads one member of the open package folder; nullopt when it does not exist.
std::optional<QByteArray> readMember(int folder, const std::string& name, std::int64_t limit,
                                     std::int64_t& total) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that sits under a member's name; the
    // regular-file test below then rejects it.
    const ScopedDescriptor member(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (member.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw CoreError::invalidProject("invalid resource " + name);
    }
    // Every limit is checked against the status before a byte is read.
    struct stat status {};
    // The size is compared with what is left of the package budget. Only sizes that passed are
    // added to total, so the subtraction cannot go negative.
    if (::fstat(member.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        status.st_size > limit || status.st_size > ProjectStore::maximumPackageBytes - total)
        throw CoreError::invalidProject("invalid resource " + name);

    const auto size = static_cast<qsizetype>(status.st_size);
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t count =
            ::read(member.get(), bytes.data() + done, static_cast<std::size_t>(size - done));
        if (count < 0 && errno == EINTR)
            continue;
        // Reads may return less than asked, hence the loop; a zero before size is reached means
        // the file has shrunk.
        if (count <= 0)
            throw CoreError::invalidProject("incomplete resource " + name);
        done += count;
    }
    // Anything after the reported size means the member changed while it was read.
    char extra = 0;
    ssize_t more = 0;
    do {
        more = ::read(member.get(), &extra, 1);
    } while (more < 0 && errno == EINTR);
    if (more != 0)
        throw CoreError::invalidProject("resource changed while reading");
    total += status.st_size;
    return bytes;
}

} // namespace

ProjectStore::Resources ProjectStore::readResources(const std::filesystem::path& package) {
    const ScopedDescriptor folder(
        ::open(packagePath(package).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        throw CoreError::invalidProject("expected an ordinary project package");
    Resources resources;
    std::int64_t total = 0;
    for (const auto& [name, limit] : resourceLimits()) {
        if (auto bytes = readMember(folder.get(), name, limit, total))
            resources.emplace(name, std::move(*bytes));
    }
    return resources;
}

std::string ProjectStore::fingerprint(const std::filesystem::path& package) {
    const std::lock_guard guard(lock());
    return fingerprint(readResources(package));
}

} // namespace zavo

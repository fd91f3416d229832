/*
 * Records what stands at a save destination, so that a later change there can be noticed, and
 * finds when a package was last modified. destinationState identifies the parent folder first,
 * then the package folder and its known resources, and at the end looks at both folders again, so
 * a swap during the reading is reported instead of giving a mixed state. Packages and members are
 * examined without following symbolic links, while the parent may be reached through one.
 */
#include "Foundation/CoreError.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Storage/ProjectStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

ProjectDestinationState::Item itemOf(const struct stat& status) {
    return {
        static_cast<std::uint64_t>(status.st_dev),        static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::uint32_t>(status.st_mode),       static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec), static_cast<std::int64_t>(status.st_mtim.tv_nsec),
        static_cast<std::int64_t>(status.st_ctim.tv_sec), static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

// Only device and inode are compared, because creating or renaming an entry in the parent changes
// its times without making it another folder. A parent that can no longer be examined counts as
// changed too.
void checkParent(const std::filesystem::path& parent, const ProjectDestinationState::Parent& expected) {
    struct stat status {};
    if (::stat(parent.c_str(), &status) != 0 ||
        static_cast<std::uint64_t>(status.st_dev) != expected.device ||
        static_cast<std::uint64_t>(status.st_ino) != expected.inode)
        throw CoreError::destinationChanged();
}

Date modificationDateOf(const struct stat& status) {
    // Whole seconds and nanoseconds are joined into one number: 10 s and 500,000,000 ns give 10.5.
    return Date::fromUnixSeconds(static_cast<double>(status.st_mtim.tv_sec) +
                                 static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

} // namespace

bool ProjectStore::ordinaryDestinationExists(const std::filesystem::path& package) {
    struct stat status {};
    // packagePath strips trailing slashes first. With one left on, lstat would follow a symbolic
    // link at the path and the directory test below would accept its target.
    if (::lstat(packagePath(package).c_str(), &status) != 0) {
        if (errno == ENOENT)
            return false;
        throw PlatformError::fromErrno();
    }
    if (!S_ISDIR(status.st_mode))
        throw CoreError::invalidProject("expected an ordinary project package");
    return true;
}

ProjectDestinationState ProjectStore::destinationState(const std::filesystem::path& url) {
    // Only an absolute path names a local package unambiguously.
    if (url.empty() || !url.is_absolute())
        throw CoreError::invalidProject("expected a local project package");
    const std::filesystem::path package = packagePath(url);
    const std::filesystem::path parentPath = package.parent_path();

    ProjectDestinationState state;
    {
        const ScopedDescriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status {};
        if (parent.get() < 0 || ::fstat(parent.get(), &status) != 0)
            throw PlatformError::fromErrno();
        state.parent = ProjectDestinationState::Parent{static_cast<std::uint64_t>(status.st_dev),
                                                       static_cast<std::uint64_t>(status.st_ino)};
    }
    if (!ordinaryDestinationExists(package)) {
        // With no package there, the result holds only the parent, which must still be the folder
        // identified above.
        checkParent(parentPath, *state.parent);
        return state;
    }

    // O_NOFOLLOW makes the open fail if a symbolic link has taken the folder's place since the
    // check above.
    const ScopedDescriptor folder(::open(package.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat first {};
    if (folder.get() < 0 || ::fstat(folder.get(), &first) != 0)
        throw PlatformError::fromErrno();
    state.directory = itemOf(first);
    for (const auto& [name, limit] : resourceLimits()) {
        (void)limit;
        struct stat member {};
        // Members are looked up relative to the open descriptor, so they all come from this folder
        // even if its path is renamed meanwhile. A missing member is simply left out of the state.
        if (::fstatat(folder.get(), name.c_str(), &member, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            throw PlatformError::fromErrno();
        }
        if (!S_ISREG(member.st_mode) || member.st_size < 0)
            throw CoreError::invalidProject("invalid resource " + name);
        state.resources.emplace(name, itemOf(member));
    }

    // The folder read above must still be the one at the path, unchanged.
    struct stat byPath {};
    struct stat byDescriptor {};
    // lstat asks what the path names now, fstat asks whether the opened folder itself changed.
    // Both are needed: a replacement shows in the first, an added or removed entry in the folder's
    // times.
    if (::lstat(package.c_str(), &byPath) != 0 || ::fstat(folder.get(), &byDescriptor) != 0 ||
        itemOf(byPath) != state.directory || itemOf(byDescriptor) != state.directory)
        throw CoreError::invalidProject("project changed while selecting destination");
    checkParent(parentPath, *state.parent);
    return state;
}

// Takes the latest time among the folder and its known members, since rewriting a member in place
// leaves the folder's own time as it was. Missing members are skipped, but a missing package
// throws.
Date ProjectStore::modificationDate(const std::filesystem::path& url) {
    const std::filesystem::path package = packagePath(url);
    struct stat status {};
    if (::lstat(package.c_str(), &status) != 0)
        throw PlatformError::fromErrno();
    Date latest = modificationDateOf(status);
    for (const auto& [name, limit] : resourceLimits()) {
        (void)limit;
        struct stat member {};
        if (::lstat((package / name).c_str(), &member) != 0) {
            if (errno == ENOENT)
                continue;
            throw PlatformError::fromErrno();
        }
        latest = std::max(latest, modificationDateOf(member));
    }
    return latest;
}

} // namespace zavo

/*
 * Builds a project package as a hidden folder inside an already pinned parent and brings it under
 * its final name by rename, so the target name never shows a half-written package. A caller stages
 * the members first, then passes the returned stage to an exclusive move when the target is new or
 * to an exchange when one exists. After an exchange the stage name holds the previous package,
 * which can be exchanged back or discarded. Each rename goes by name, so device and inode are
 * compared before and after it. Failures surface as exceptions, except in discard, which only
 * reports false.
 */
#include "Storage/ProjectPackageDirectory.h"

#include "Foundation/CoreError.h"
#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"

#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

// Guards the process-wide hook. The hook runs with this mutex held, so it must not call
// setFaultHook itself.
std::mutex faultHookMutex;
ProjectPackageDirectory::FaultHook faultHook;

int injectedFault(ProjectPackageDirectory::Step step, const std::string& name) {
    std::lock_guard lock(faultHookMutex);
    return faultHook ? faultHook(step, name) : 0;
}

ProjectPackageDirectory::Identity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

[[noreturn]] void throwPosix(int errorNumber) {
    throw PlatformError::posix(errorNumber);
}

// Renames within one folder. An injected fault is put into errno with a result of -1, so callers
// handle it exactly like a failed system call. The hook is given the destination name.
int renameAt(int fd, const std::string& from, const std::string& to, unsigned flags) {
    if (const int fault =
            injectedFault(flags == RENAME_EXCHANGE ? ProjectPackageDirectory::Step::renameSwap
                                                   : ProjectPackageDirectory::Step::renameExclusive,
                          to)) {
        errno = fault;
        return -1;
    }
    return ::renameat2(fd, from.c_str(), fd, to.c_str(), flags);
}

// Writes until nothing is left, since one write may accept fewer bytes than asked. The cancel
// check runs before each attempt: 2,621,440 bytes go out as 1,048,576, 1,048,576 and 524,288 when
// no write falls short, so it runs three times. An empty buffer never reaches it.
void writeAll(int fd, const char* data, std::size_t left, const std::function<void()>& checkCancelled) {
    while (left > 0) {
        if (checkCancelled)
            checkCancelled();
        const std::size_t chunk = std::min(left, ProjectPackageDirectory::writeChunkBytes);
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            // Interrupted before anything was written: the same bytes are tried again.
            if (errno == EINTR)
                continue;
            throwPosix(errno);
        }
        // Without this, a write that makes no progress would loop forever.
        if (written == 0)
            throwPosix(EIO);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

void ProjectPackageDirectory::setFaultHook(FaultHook hook) {
    std::lock_guard lock(faultHookMutex);
    faultHook = std::move(hook);
}

const std::set<std::string>& ProjectPackageDirectory::resourceNames() {
    static const std::set<std::string> names{"base.png", "desktop-history.json", "history.json",
                                             "manifest.json", "scene.json"};
    return names;
}

ProjectPackageDirectory::ProjectPackageDirectory(std::filesystem::path parent, std::uint64_t device,
                                                 std::uint64_t inode)
    : parent_(std::move(parent)) {
    descriptor_.reset(::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor_.valid())
        throwPosix(errno);
    struct stat status {};
    if (::fstat(descriptor_.get(), &status) != 0)
        throwPosix(errno);
    // The identity is read from the open descriptor, not from the path, so it belongs to the
    // folder that all later relative calls use.
    if (identityOf(status) != Identity{device, inode})
        throw CoreError::destinationChanged();
    identity_ = identityOf(status);
    checkPath();
}

ProjectPackageDirectory::~ProjectPackageDirectory() = default;

// Follows links just as the constructor's open did, so a parent reached through a link passes as
// long as it still leads to the same folder. A path that can't be examined counts as changed too.
void ProjectPackageDirectory::checkPath() const {
    struct stat status {};
    if (::stat(parent_.c_str(), &status) != 0 || identityOf(status) != identity_)
        throw CoreError::destinationChanged();
}

// Only a single path component is accepted: a slash or ".." could lead a relative call out of the
// pinned folder, and an absolute name would ignore the descriptor altogether.
void ProjectPackageDirectory::checkName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw CoreError::invalidProject("invalid package name");
}

// Only ENOENT means absent; other failures throw, so an unreadable item is not taken for a free
// name. A symbolic link is examined itself and refused as not being a folder, even if it points to
// one.
std::optional<ProjectPackageDirectory::Identity>
ProjectPackageDirectory::identityOfItem(const std::string& name) const {
    checkName(name);
    struct stat status {};
    if (::fstatat(descriptor_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwPosix(errno);
    }
    if (!S_ISDIR(status.st_mode))
        throw CoreError::invalidProject("expected an ordinary project package");
    return identityOf(status);
}

// False also covers a listing that could not be made or finished, so callers that delete or
// replace err towards keeping the folder. The stream owns the duplicate and closes it, which
// leaves the caller's descriptor open.
bool ProjectPackageDirectory::onlyKnownEntries(int folderDescriptor) {
    const int duplicate = ::fcntl(folderDescriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return false;
    DIR* stream = ::fdopendir(duplicate);
    if (!stream) {
        ::close(duplicate);
        return false;
    }
    // The duplicate shares its read position with the caller's descriptor: start from the top.
    ::rewinddir(stream);
    bool known = true;
    while (true) {
        // A null entry means either the end or an error, and only errno tells them apart, so it
        // must be cleared before each read.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            known = errno == 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!resourceNames().contains(name)) {
            known = false;
            break;
        }
    }
    ::closedir(stream);
    return known;
}

void ProjectPackageDirectory::requireKnownEntries(const std::string& name) const {
    checkName(name);
    ScopedDescriptor fd(
        ::openat(descriptor_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        throwPosix(errno);
    if (!onlyKnownEntries(fd.get()))
        throw CoreError::protectedBackup();
}

ProjectPackageDirectory::Stage ProjectPackageDirectory::stage(const Members& members,
                                                              const std::function<void()>& checkCancelled) {
    return stage(members, {}, checkCancelled);
}

ProjectPackageDirectory::Stage ProjectPackageDirectory::stage(const Members& members,
                                                              const StreamedMembers& streamed,
                                                              const std::function<void()>& checkCancelled) {
    // All name checks come before the folder is created, so a refused set leaves nothing to clean
    // up. A name in both maps, say "history.json", fails at its second insertion.
    std::set<std::string> names;
    for (const auto& [name, bytes] : members) {
        (void)bytes;
        names.insert(name);
    }
    for (const auto& [name, producer] : streamed) {
        (void)producer;
        if (!names.insert(name).second)
            throw CoreError::invalidProject("invalid package resources");
    }
    for (const auto& name : names)
        if (!resourceNames().contains(name))
            throw CoreError::invalidProject("invalid package resources");
    if (!names.contains("manifest.json") || !names.contains("scene.json"))
        throw CoreError::invalidProject("invalid package resources");
    if (checkCancelled)
        checkCancelled();

    Stage stage{stagePrefix + json::uuidText(QUuid::createUuid()), {}};
    if (const int fault = injectedFault(Step::makeStage, stage.name))
        throwPosix(fault);
    if (::mkdirat(descriptor_.get(), stage.name.c_str(), 0777) != 0)
        throwPosix(errno);
    ScopedDescriptor folder(
        ::openat(descriptor_.get(), stage.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0) {
        // Kept before the removal, which may overwrite errno.
        const int error = errno;
        ::unlinkat(descriptor_.get(), stage.name.c_str(), AT_REMOVEDIR);
        throwPosix(error);
    }
    // From here on discard can recognise the folder, which the cleanup below depends on.
    stage.identity = identityOf(status);

    try {
        for (const auto& name : names) {
            if (checkCancelled)
                checkCancelled();
            if (const int fault = injectedFault(Step::writeMember, name))
                throwPosix(fault);
            // Exclusive creation fails if anything, even a link, already has the name, so existing
            // content is never written into.
            ScopedDescriptor member(
                ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (member.get() < 0)
                throwPosix(errno);
            if (const auto whole = members.find(name); whole != members.end()) {
                writeAll(member.get(), whole->second.constData(),
                         static_cast<std::size_t>(whole->second.size()), checkCancelled);
            } else {
                // The producer may deliver pieces of any size; writeAll cuts them into chunks. A
                // cancellation or write error is thrown from inside the sink and so passes through
                // the producer.
                streamed.at(name)([&](const char* data, std::size_t size) {
                    writeAll(member.get(), data, size, checkCancelled);
                });
            }
            // The member must be on stable storage before a rename can make it the project.
            if (::fsync(member.get()) != 0)
                throwPosix(errno);
            // Closed explicitly because closing can still report an error.
            if (!member.close())
                throwPosix(errno);
        }
        // Syncing the members does not cover their names; the folder's own entries need this.
        if (::fsync(folder.get()) != 0)
            throwPosix(errno);
    } catch (...) {
        // Discard cannot throw, so the original error is the one that reaches the caller.
        discard(stage);
        throw;
    }
    return stage;
}

// True only when the folder itself was removed. The identity is compared by name, on the opened
// descriptor and by name again before the removal. A false result can come after some members are
// already deleted.
bool ProjectPackageDirectory::discard(const Stage& stage) noexcept {
    try {
        const auto current = identityOfItem(stage.name);
        if (!current || *current != stage.identity)
            return false;
        ScopedDescriptor folder(
            ::openat(descriptor_.get(), stage.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0)
            return false;
        struct stat status {};
        if (::fstat(folder.get(), &status) != 0 || identityOf(status) != stage.identity ||
            !onlyKnownEntries(folder.get()))
            return false;
        for (const auto& name : resourceNames()) {
            struct stat member {};
            if (::fstatat(folder.get(), name.c_str(), &member, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                return false;
            }
            if (S_ISDIR(member.st_mode) || ::unlinkat(folder.get(), name.c_str(), 0) != 0)
                return false;
        }
        // Members were deleted through the descriptor, but the folder is removed by name, so the
        // name must still lead to it.
        const auto again = identityOfItem(stage.name);
        if (!again || *again != stage.identity)
            return false;
        return ::unlinkat(descriptor_.get(), stage.name.c_str(), AT_REMOVEDIR) == 0;
    } catch (...) {
        return false;
    }
}

// An occupied target in an exclusive rename arrives as EEXIST and is passed on as the system's
// error.
void ProjectPackageDirectory::throwRenameError(int errorNumber) {
    // Volumes without exclusive or exchanging renames answer with one of these.
    if (errorNumber == EINVAL || errorNumber == EOPNOTSUPP || errorNumber == ENOTSUP || errorNumber == ENOSYS)
        throw CoreError::unsupportedProjectVolume();
    throwPosix(errorNumber);
}

// A stage that has vanished gives an empty optional, which equals no identity, so it is refused as
// well. The last check throws after the rename has taken place: a caller must not conclude from
// the error that `target` is still absent.
void ProjectPackageDirectory::moveExclusive(const Stage& stage, const std::string& target) {
    checkName(target);
    checkPath();
    // What is renamed must be the folder that was staged, not something put under its name since.
    if (identityOfItem(stage.name) != stage.identity)
        throw CoreError::destinationChanged();
    if (renameAt(descriptor_.get(), stage.name, target, RENAME_NOREPLACE) != 0)
        throwRenameError(errno);
    if (identityOfItem(target) != stage.identity)
        throw CoreError::destinationChanged();
}

void ProjectPackageDirectory::renameExchange(const std::string& from, const std::string& to) {
    if (renameAt(descriptor_.get(), from, to, RENAME_EXCHANGE) != 0)
        throwRenameError(errno);
}

// With stage inode 10 and target inode 7, the target ends up as 10 and the result is the same
// staging name with 7. Discarding that result deletes the previous package; passing it to restore
// with identity 10 puts it back.
ProjectPackageDirectory::Stage ProjectPackageDirectory::swap(const Stage& stage, const std::string& target) {
    checkName(target);
    checkPath();
    if (!identityOfItem(target))
        throw CoreError::destinationChanged();
    // Exchanging an item someone swapped in under the staging name would commit their content as ours.
    if (identityOfItem(stage.name) != stage.identity)
        throw CoreError::destinationChanged();
    renameExchange(stage.name, target);
    // Read after the exchange, so it describes what was really displaced, even if the target
    // changed since the check above.
    const auto previous = identityOfItem(stage.name);
    if (!previous)
        throw CoreError::destinationChanged();
    return {stage.name, *previous};
}

// `expectedTarget` is what sits under `target` before the exchange, normally the new package. Both
// names are checked first, so a later change by someone else is not undone along with ours. The
// parent's path is not checked: the exchange can be reversed in the pinned folder even if that
// path now leads elsewhere.
ProjectPackageDirectory::Stage ProjectPackageDirectory::restore(const Stage& stage, const std::string& target,
                                                                const Identity& expectedTarget) {
    checkName(target);
    if (identityOfItem(stage.name) != stage.identity || identityOfItem(target) != expectedTarget)
        throw CoreError::destinationChanged();
    renameExchange(stage.name, target);
    if (identityOfItem(stage.name) != expectedTarget)
        throw CoreError::destinationChanged();
    return {stage.name, expectedTarget};
}

} // namespace zavo

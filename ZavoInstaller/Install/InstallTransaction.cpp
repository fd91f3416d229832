/*
 * Installs a bundle by copying it beside the target, checking the copy and swapping it in with
 * renames, so that a failure along the way can put the previous copy back. The checks run before
 * anything is written and again just before the swap, because the source, the target or the
 * running state may change while the copy is made. Fingerprints of the target and the staged copy
 * tell whether another process has stepped in. Once the old bundle has been moved aside, failures
 * go through one restore step, or the error message names where the old bundle lies.
 */
#include "Install/InstallTransaction.h"

#include "Foundation/Base64.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Install/BundleTree.h"
#include "Install/InstallerFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zavo::installer {

namespace {

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Makes the path absolute and removes "." and ".." as text, without looking at the disk, so links
// remain and must be checked separately.
QString standardized(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Uses lstat, so a dangling link counts as existing. A failure of any kind reads as absent.
bool itemExists(const QString& path) {
    struct stat status {};
    return ::lstat(encoded(path).constData(), &status) == 0;
}

struct stat itemStatus(const QString& path) {
    struct stat status {};
    if (::lstat(encoded(path).constData(), &status) != 0)
        throw PlatformError::fromErrno();
    return status;
}

// The status is that of the item itself, so a link to a folder is refused as well.
void regularDirectory(const QString& path) {
    if (!S_ISDIR(itemStatus(path).st_mode))
        throw InstallerFailure(InstallerFailure::notRegularDirectory);
}

// Changes when the folder is replaced or touched, or its information file changes. Compared only with
// fingerprints made in the same call.
std::string fingerprint(const QString& bundle) {
    // The device, inode and modification time survive a rename within the same file system, which
    // lets install recognise the staged copy after it has moved to the target.
    const struct stat status = itemStatus(bundle);
    const QByteArray info = AppBundleInfo::load(bundle).bytes();
    std::string text = std::to_string(status.st_dev) + '/' + std::to_string(status.st_ino) + '/' +
                       std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec) +
                       '/';
    base64::append(text, info.constData(), static_cast<std::size_t>(info.size()));
    return text;
}

// The path with every link resolved, for a path whose last components may not exist yet: those are
// appended to the resolved longest existing ancestor.
QString resolvedPath(const QString& path) {
    QString existing = path;
    QStringList missing;
    while (true) {
        char resolved[PATH_MAX];
        // With just /opt present and linking to /data, /opt/zavo/apps fails twice, leaves zavo and
        // apps in the list, and gives /data/zavo/apps.
        if (::realpath(encoded(existing).constData(), resolved) != nullptr) {
            QString result = QFile::decodeName(resolved);
            for (const QString& name : missing)
                result += QLatin1Char('/') + name;
            // Cleaning also joins the double slash that arises when the existing ancestor is "/".
            return QDir::cleanPath(result);
        }
        if ((errno != ENOENT && errno != ENOTDIR) || existing == QLatin1String("/"))
            throw InstallerFailure(InstallerFailure::pathNotSupported);
        // Names are taken from the end of the path, so each goes to the front of the list to keep
        // their order.
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
}

// Removes everything in the open folder, reaching each item through its parent's descriptor and never
// following a link. The superuser removes copies that their user may still write into (a previous copy
// moved aside); a folder swapped for a link meanwhile fails the removal instead of emptying what the
// link points to.
void removeContents(int folder) {
    for (const std::string& name : folderNames(folder)) {
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throw PlatformError::fromErrno();
        const bool isFolder = S_ISDIR(status.st_mode);
        if (isFolder) {
            // A folder must be emptied before unlinkat can remove it, so the recursion comes
            // first.
            ScopedDescriptor child(openFolderAt(folder, name));
            removeContents(child.get());
        }
        if (::unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0)
            throw PlatformError::fromErrno();
    }
}

// Removes the item at `path` and everything in it, never following a link.
void removeRecursively(const QString& path) {
    const QByteArray name = encoded(path);
    const bool isFolder = S_ISDIR(itemStatus(path).st_mode);
    if (isFolder) {
        ScopedDescriptor folder(openFolder(name.toStdString()));
        removeContents(folder.get());
    }
    // rmdir and unlink both act on the name itself: if the folder has been replaced by a link
    // meanwhile, rmdir fails and the link's target is untouched.
    if ((isFolder ? ::rmdir(name.constData()) : ::unlink(name.constData())) != 0)
        throw PlatformError::fromErrno();
}

// What a copy may keep of a mode: no set-uid, set-gid or sticky bit, and nobody but the owner writes.
mode_t copiedMode(mode_t mode) {
    // For example, 04775 becomes 0755 and 0664 becomes 0644.
    return mode & 0777 & ~mode_t(S_IWGRP | S_IWOTH);
}

// Copies one regular file, provided it is still the one described by the caller's status, and
// leaves the final mode until the content is in.
void copyFile(int sourceFolder, int targetFolder, const std::string& name, const struct stat& expected) {
    ScopedDescriptor source(
        ::openat(sourceFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!source.valid())
        throw PlatformError::fromErrno();
    struct stat status {};
    if (::fstat(source.get(), &status) != 0)
        throw PlatformError::fromErrno();
    // Replaced by something else since it was listed.
    if (!S_ISREG(status.st_mode) || status.st_ino != expected.st_ino || status.st_dev != expected.st_dev)
        throw InstallerFailure(InstallerFailure::specialFile);
    const mode_t mode = copiedMode(status.st_mode);
    // O_EXCL makes an existing name an error instead of writing into it. Group and others get no
    // access during the copy. A read-only mode such as 0400 does no harm, since the descriptor was
    // opened for writing at creation.
    ScopedDescriptor target(::openat(targetFolder, name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0700));
    if (!target.valid())
        throw PlatformError::fromErrno();
    std::vector<char> buffer(1'048'576);
    while (true) {
        const ssize_t count = ::read(source.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno();
        }
        if (count == 0)
            break;
        // write may take fewer bytes than offered, so the rest is offered again from where it
        // stopped.
        for (ssize_t written = 0; written < count;) {
            const ssize_t step =
                ::write(target.get(), buffer.data() + written, static_cast<size_t>(count - written));
            if (step < 0) {
                if (errno == EINTR)
                    continue;
                throw PlatformError::fromErrno();
            }
            written += step;
        }
    }
    // fchmod sets the mode exactly, whereas the mode given at creation is cut by the umask. The
    // close is checked because some file systems report a failed write only then.
    if (::fchmod(target.get(), mode) != 0 || !target.close())
        throw PlatformError::fromErrno();
}

// Copies the contents of one folder into another: links as links, no special files, modes as
// `copiedMode` allows. A copied folder's mode is set once its contents are in.
void copyContents(int sourceFolder, int targetFolder) {
    for (const std::string& name : folderNames(sourceFolder)) {
        struct stat status {};
        if (::fstatat(sourceFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throw PlatformError::fromErrno();
        if (S_ISDIR(status.st_mode)) {
            // Made with 0700 so that contents can be written even when the source folder is
            // read-only; its own mode follows after the recursion.
            if (::mkdirat(targetFolder, name.c_str(), 0700) != 0)
                throw PlatformError::fromErrno();
            ScopedDescriptor source(openFolderAt(sourceFolder, name));
            ScopedDescriptor target(openFolderAt(targetFolder, name));
            copyContents(source.get(), target.get());
            if (::fchmod(target.get(), copiedMode(status.st_mode)) != 0)
                throw PlatformError::fromErrno();
        } else if (S_ISREG(status.st_mode)) {
            copyFile(sourceFolder, targetFolder, name, status);
        } else if (S_ISLNK(status.st_mode)) {
            // One byte more than the reported size shows whether the target fits: a target of 11
            // bytes leaves the 12-byte buffer unfilled. A full buffer means the link may have been
            // cut, and the copy is refused.
            std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
            const ssize_t length = ::readlinkat(sourceFolder, name.c_str(), link.data(), link.size());
            if (length < 0)
                throw PlatformError::fromErrno();
            if (static_cast<std::size_t>(length) >= link.size())
                throw InstallerFailure(InstallerFailure::specialFile);
            link.resize(static_cast<std::size_t>(length));
            if (::symlinkat(link.c_str(), targetFolder, name.c_str()) != 0)
                throw PlatformError::fromErrno();
        } else {
            throw InstallerFailure(InstallerFailure::specialFile);
        }
    }
}

// The staging copy's top folder stays private (0700) until the copy has been verified.
mode_t copyBundle(const QString& source, const QString& staging) {
    ScopedDescriptor sourceRoot(openFolder(encoded(source).toStdString()));
    struct stat status {};
    if (::fstat(sourceRoot.get(), &status) != 0)
        throw PlatformError::fromErrno();
    // mkdir fails on an existing name, so the copy starts in a folder made here.
    if (::mkdir(encoded(staging).constData(), 0700) != 0)
        throw PlatformError::fromErrno();
    ScopedDescriptor stagingRoot(openFolder(encoded(staging).toStdString()));
    copyContents(sourceRoot.get(), stagingRoot.get());
    // Handed back rather than applied, so that install can open the folder to others after
    // verification.
    return copiedMode(status.st_mode);
}

// Staging and backup lie in the target's own folder because a rename cannot cross file systems.
// The random identifier keeps separate runs from meeting under one name.
QString besideTarget(const QString& parent, const char* prefix) {
    return parent + QLatin1Char('/') + QLatin1String(prefix) +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The callbacks are kept and called several times in one install. The result of verify is not
// looked at, so it must report failure by throwing.
InstallTransaction::InstallTransaction(QString bundleID, Verify verify, IsRunning isRunning, Move move)
    : move(std::move(move)), bundleID_(std::move(bundleID)), verify_(std::move(verify)),
      isRunning_(std::move(isRunning)) {}

void InstallTransaction::exclusiveMove(const QString& from, const QString& to) {
    const QByteArray source = encoded(from);
    const QByteArray destination = encoded(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return;
    const int error = errno;
    // These errors mean that the call or its flag is not supported here. Others, such as EEXIST
    // for a taken name, are real failures and must not reach the plain rename.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP && error != ENOTSUP)
        throw PlatformError::posix(error);
    // Some file systems (network homes) have no exclusive rename. Every item moved here is a bundle
    // folder, and a plain rename of a folder refuses a file or a non-empty folder in its place, so
    // checking that the name is free first leaves only an empty folder made in between to be replaced.
    struct stat status {};
    if (::lstat(destination.constData(), &status) == 0)
        throw PlatformError::posix(EEXIST);
    if (errno != ENOENT)
        throw PlatformError::fromErrno();
    if (::rename(source.constData(), destination.constData()) != 0)
        throw PlatformError::fromErrno();
}

InstallTransaction::Version InstallTransaction::version(const std::optional<std::string>& text) {
    Version version{0, 0, 0, 0};
    if (!text)
        throw InstallerFailure(InstallerFailure::invalidVersion);
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        // Without a further dot, find gives npos and the minimum becomes the end of the text,
        // which closes the last piece.
        const std::size_t end = std::min(text->find('.', start), text->size());
        const std::string_view piece(text->data() + start, end - start);
        // The count is tested before version[count] is touched, so a fifth piece is refused. Empty
        // pieces cover "", "1..2" and "1."; the digit test keeps out signs and spaces.
        if (count == version.size() || piece.empty() ||
            piece.find_first_not_of("0123456789") != std::string_view::npos)
            throw InstallerFailure(InstallerFailure::invalidVersion);
        // Fails for a number too large for its field, which the digit test alone would let
        // through.
        const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), version[count]);
        if (error != std::errc() || rest != piece.data() + piece.size())
            throw InstallerFailure(InstallerFailure::invalidVersion);
        ++count;
        if (end == text->size())
            return version;
        start = end + 1;
    }
}

AppBundleInfo InstallTransaction::metadata(const QString& bundle) const {
    AppBundleInfo info = AppBundleInfo::load(bundle);
    // A missing identifier is an empty optional and compares unequal to the expected one, so it
    // needs no test of its own.
    if (info.text(AppBundleInfo::identifierKey) != bundleID_.toStdString() ||
        !info.text(AppBundleInfo::shortVersionKey) || !info.text(AppBundleInfo::buildKey))
        throw InstallerFailure(InstallerFailure::identityUnverified);
    return info;
}

// Changes nothing on disk itself, so install can run it both before and after the copy.
void InstallTransaction::preflight(const QString& sourcePath, const QString& targetPath) const {
    if (sourcePath.isEmpty() || targetPath.isEmpty())
        throw InstallerFailure(InstallerFailure::pathNotSupported);
    const QString source = standardized(sourcePath);
    const QString target = standardized(targetPath);
    if (source == target || QFileInfo(target).fileName() != QLatin1String("Zavo.app"))
        throw InstallerFailure(InstallerFailure::pathNotSupported);
    const QString parent = QFileInfo(target).path();
    // Refuses a target reached through a link in its parent folders. Parents that do not exist yet
    // are allowed, since resolvedPath appends them unchanged.
    if (resolvedPath(parent) != parent)
        throw InstallerFailure(InstallerFailure::pathNotSupported);

    regularDirectory(source);
    // Verification comes before the version is read, so a bundle that fails it is not judged by
    // its own information file.
    verify_(source);
    const AppBundleInfo sourceInfo = metadata(source);
    const Version sourceShort = version(sourceInfo.text(AppBundleInfo::shortVersionKey));
    const Version sourceBuild = version(sourceInfo.text(AppBundleInfo::buildKey));

    struct stat status {};
    // A missing parent gives ENOENT too and counts as a first installation. Any other error falls
    // through to the next call, which asks again and throws it.
    if (::lstat(encoded(target).constData(), &status) != 0 && errno == ENOENT)
        return; // a first installation
    regularDirectory(target);
    const AppBundleInfo targetInfo = metadata(target);
    const Version targetShort = version(targetInfo.text(AppBundleInfo::shortVersionKey));
    const Version targetBuild = version(targetInfo.text(AppBundleInfo::buildKey));
    // The build number decides between equal short versions: 2.0 build 5 over 2.0 build 7 is
    // refused, 2.1 build 1 over 2.0 build 9 passes. The same version and build may be installed
    // again.
    if (sourceShort < targetShort || (sourceShort == targetShort && sourceBuild < targetBuild))
        throw InstallerFailure(InstallerFailure::newerInstalled);
}

// Returns nothing when no old copy is left behind, or the backup's path when the new bundle is in
// place but the old one could not be removed.
std::optional<QString> InstallTransaction::install(const QString& sourcePath,
                                                   const QString& targetPath) const {
    preflight(sourcePath, targetPath);
    if (isRunning_())
        throw InstallerFailure(InstallerFailure::stillRunning);
    const QString source = standardized(sourcePath);
    const QString target = standardized(targetPath);
    const QString parent = QFileInfo(target).path();
    std::error_code created;
    // Follows the first preflight, so a refused request creates no folders.
    std::filesystem::create_directories(std::filesystem::path(encoded(parent).toStdString()), created);
    if (created)
        throw PlatformError::posix(created.value());
    const QString staging = besideTarget(parent, ".zavo-install-");
    const QString backup = besideTarget(parent, ".zavo-previous-");

    // Empty stands for no bundle at the target, which lets the later comparison also notice one
    // that appears or disappears during the copy.
    std::optional<std::string> firstFingerprint;
    if (itemExists(target))
        firstFingerprint = fingerprint(target);

    // On every way out, the staging copy goes; a failure to remove it changes nothing of the outcome.
    struct StagingRemoval {
        QString path;
        ~StagingRemoval() {
            try {
                removeRecursively(path);
            } catch (...) {
            }
        }
    } stagingRemoval{staging};

    // The removal guard already exists here, so a copy that breaks off halfway is cleared away
    // too.
    const mode_t stagedMode = copyBundle(source, staging);
    verify_(staging);
    {
        ScopedDescriptor stagingRoot(openFolder(encoded(staging).toStdString()));
        if (::fchmod(stagingRoot.get(), stagedMode) != 0)
            throw PlatformError::fromErrno();
    }
    const AppBundleInfo stagedInfo = metadata(staging);
    const AppBundleInfo sourceInfo = metadata(source);
    // The source may have been replaced by another version while it was copied; staging must match
    // what the source says now.
    if (stagedInfo.text(AppBundleInfo::buildKey) != sourceInfo.text(AppBundleInfo::buildKey) ||
        stagedInfo.text(AppBundleInfo::shortVersionKey) != sourceInfo.text(AppBundleInfo::shortVersionKey))
        throw InstallerFailure(InstallerFailure::contentsChanged);
    preflight(sourcePath, targetPath);

    std::optional<std::string> currentFingerprint;
    if (itemExists(target))
        currentFingerprint = fingerprint(target);
    if (currentFingerprint != firstFingerprint)
        throw InstallerFailure(InstallerFailure::installedChanged);
    const bool replacing = currentFingerprint.has_value();
    if (isRunning_())
        throw InstallerFailure(InstallerFailure::stillRunning);
    // Taken after the mode change and before the move, for comparison with what lies at the target
    // if the last verification fails.
    const std::string stagedFingerprint = fingerprint(staging);

    // Does not return: it throws the given failure, or the message naming the backup when the old
    // bundle cannot be moved back. The target name must be free when it is called for a
    // replacement.
    const auto restore = [&](std::exception_ptr failure) {
        if (replacing) {
            try {
                move(backup, target);
            } catch (...) {
                throw InstallerFailure(InstallerFailure::failedPreserved + backup.toStdString());
            }
        }
        std::rethrow_exception(failure);
    };

    // From here until the next move nothing lies at the target. If this move itself throws, the
    // old bundle is still in place and no restore is needed.
    if (replacing)
        move(target, backup);
    // The app may have been started between the previous check and the move, so it is asked once
    // more while the old bundle can still go back.
    if (isRunning_())
        restore(std::make_exception_ptr(InstallerFailure(InstallerFailure::stillRunning)));
    try {
        move(staging, target);
    } catch (...) {
        restore(std::current_exception());
    }

    // Kept for later instead of being handled in the catch block, because what happens next
    // depends on whose bundle lies at the target.
    std::exception_ptr verification;
    try {
        verify_(target);
    } catch (...) {
        verification = std::current_exception();
    }
    if (!verification) {
        if (!replacing)
            return std::nullopt;
        try {
            // The new bundle is verified by now, so a failed clean-up does not undo the
            // installation.
            removeRecursively(backup);
        } catch (...) {
            return backup;
        }
        return std::nullopt;
    }

    // Stays empty when the target cannot be read, which compares unequal below and so counts as
    // changed.
    std::optional<std::string> installedFingerprint;
    try {
        installedFingerprint = fingerprint(target);
    } catch (...) {
    }
    // Something else put this item at the target after the move: leave everything where it is.
    if (installedFingerprint != stagedFingerprint) {
        if (replacing)
            throw InstallerFailure(InstallerFailure::changedPreserved + backup.toStdString());
        throw InstallerFailure(InstallerFailure::changedUnexpectedly);
    }
    try {
        // Our own copy failed verification at the target; it has to go first so that the old
        // bundle can return to that name.
        removeRecursively(target);
    } catch (...) {
        // The previous copy stays under the backup name; say where.
        if (replacing)
            throw InstallerFailure(InstallerFailure::failedPreserved + backup.toStdString());
        throw;
    }
    // Ends in the stored verification failure, after the old bundle is back if there was one.
    restore(verification);
    return std::nullopt;
}

} // namespace zavo::installer

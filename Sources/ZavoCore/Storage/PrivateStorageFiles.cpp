/*
 * Carries out the blocking file work of the private store: making folders, deleting trees,
 * replacing files and packages, and trimming the image history. Nothing is kept between calls, and
 * a failed system call surfaces as a PlatformError carrying its errno. New content is first staged
 * under another name in the destination folder and then moved into place, so a failed write leaves
 * the old item alone. Pruning ranks the images by date and passes each one it rejects to the same
 * removal path that callers use, which deals with the favourite marker before the image.
 */
#include "Storage/PrivateStorageFiles.h"

#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"
#include "Foundation/PrivateFolders.h"
#include "Foundation/ScopedDescriptor.h"
#include "Storage/ProjectPackageDirectory.h"
#include "Storage/ScreenshotFavoriteFiles.h"

#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zavo::PrivateStorageFiles {

namespace fs = std::filesystem;

namespace {

constexpr mode_t privateFolderMode = 0700;
// Caps one write call: 2,621,440 bytes go out in at least three calls, 1,048,576 twice and then
// 524,288.
constexpr std::size_t writeChunkBytes = 1'048'576;

// Reads errno, so it must come directly after the failed call, before anything else can overwrite
// it.
[[noreturn]] void throwErrno() {
    throw PlatformError::fromErrno();
}

// Every name in the open folder but "." and "..". The folder's own descriptor stays open.
std::vector<std::string> namesIn(int folder) {
    // closedir also closes the descriptor its stream was made from, so the stream gets a
    // duplicate. A duplicate shares its read position with the original, which is why the stream
    // is rewound before reading; otherwise a second listing of the same descriptor could come back
    // empty.
    const int duplicate = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        throwErrno();
    DIR* stream = ::fdopendir(duplicate);
    if (!stream) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(duplicate);
        throw PlatformError::posix(error);
    }
    ::rewinddir(stream);
    std::vector<std::string> names;
    int error = 0;
    while (true) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(stream);
    // A listing that broke off is thrown away, so callers never act on part of a folder.
    if (error != 0)
        throw PlatformError::posix(error);
    return names;
}

// Makes one level only. An existing item counts as success and keeps its mode, so the caller
// examines the path first.
void makeFolder(const fs::path& path) {
    if (::mkdir(path.c_str(), privateFolderMode) != 0 && errno != EEXIST)
        throwErrno();
}

// Empties the folder depth first, since a folder can only be removed once empty. The names are
// collected before the first deletion, so deleting does not disturb the listing, and each
// recursion level holds one more descriptor open. Items that vanish meanwhile count as removed.
void removeContents(int folder) {
    for (const std::string& name : namesIn(folder)) {
        // Without following links, a link to a folder is seen as a link and goes to the plain
        // unlink below, leaving its target alone.
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            throwErrno();
        }
        if (S_ISDIR(status.st_mode)) {
            const ScopedDescriptor child(
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.get() < 0)
                throwErrno();
            removeContents(child.get());
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                throwErrno();
        } else if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            throwErrno();
        }
    }
}

void writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::min(left, writeChunkBytes));
        if (written < 0) {
            // Interrupted before any byte was written: the same range is tried again.
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        // Zero bytes written without an error would make this loop spin forever, so it is reported
        // as an I/O error.
        if (written == 0)
            throw PlatformError::posix(EIO);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

Date dateOf(const statx_timestamp& time) {
    return Date::fromUnixSeconds(static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9);
}

// Before every possible cutoff.
constexpr Date distantPast{std::numeric_limits<double>::lowest()};

} // namespace

// The root is examined before anything is made in it, and the subfolder is examined before it is
// made.
fs::path folder(const fs::path& root, const std::string& name, bool create) {
    ProjectStore::ordinaryDestinationExists(root);
    if (create)
        makePrivateFolders(root);
    const fs::path path = root / name;
    ProjectStore::ordinaryDestinationExists(path);
    if (create)
        makeFolder(path);
    return path;
}

void removeTree(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return;
        throwErrno();
    }
    if (S_ISDIR(status.st_mode)) {
        const ScopedDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() >= 0) {
            removeContents(folder.get());
            if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
                throwErrno();
            return;
        }
        // Replaced by a link or a file since it was examined: remove that item itself.
        if (errno != ELOOP && errno != ENOTDIR)
            throwErrno();
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throwErrno();
}

// Both paths are normalised as text, so "History/./a.png" under the root still counts as a direct
// child of the history folder. The marker goes before the image: if its removal fails, the call
// throws while the image is still there, and no marker is left without its image.
void removeIfPresent(const fs::path& root, const fs::path& path) {
    const fs::path history = (root / "History").lexically_normal();
    const fs::path target = path.lexically_normal();
    if (target.extension() == ".png" && target.parent_path() == history) {
        const QString image = QFile::decodeName(target.c_str());
        bool markerIsValid = false;
        try {
            markerIsValid = ScreenshotFavoriteFiles::isFavorite(image);
        } catch (const std::exception&) {
            // A marker that is not ours stays, and the image goes anyway.
        }
        if (markerIsValid) {
            const QByteArray marker = QFile::encodeName(ScreenshotFavoriteFiles::markerPath(image));
            if (::unlink(marker.constData()) != 0 && errno != ENOENT)
                throwErrno();
        }
    }
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throwErrno();
    }
    removeTree(target);
}

void writeFileAtomically(const fs::path& path, const QByteArray& bytes) {
    const fs::path staged = path.parent_path() / (".zavo-write-" + json::uuidText(QUuid::createUuid()));
    {
        // O_EXCL refuses a name that already exists. The inner block closes the file before the
        // rename.
        const ScopedDescriptor file(
            ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0)
            throwErrno();
        try {
            // The data is flushed before the rename, so the final name is not given to content
            // still waiting to be written out.
            writeAll(file.get(), bytes);
            if (::fsync(file.get()) != 0)
                throwErrno();
        } catch (...) {
            ::unlink(staged.c_str());
            throw;
        }
    }
    if (::rename(staged.c_str(), path.c_str()) != 0) {
        // The unlink may change errno, so the rename's error is saved first.
        const int error = errno;
        ::unlink(staged.c_str());
        throw PlatformError::posix(error);
    }
}

// The new package is staged completely before the existing one is touched. A failure up to and
// including the move or swap discards the stage and rethrows.
void replacePackage(const fs::path& folder, const std::string& name,
                    const ProjectStore::Resources& resources) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        throwErrno();
    ProjectPackageDirectory directory(folder, static_cast<std::uint64_t>(status.st_dev),
                                      static_cast<std::uint64_t>(status.st_ino));
    const ProjectPackageDirectory::Stage fresh = directory.stage(resources);
    ProjectPackageDirectory::Stage previous;
    try {
        // With no package of that name there is nothing to swap with, and nothing old to clean up
        // afterwards.
        if (!directory.identityOfItem(name)) {
            directory.moveExclusive(fresh, name);
            return;
        }
        previous = directory.swap(fresh, name);
    } catch (...) {
        directory.discard(fresh);
        throw;
    }
    // The new draft is in place; the old one now sits under the hidden staging name. It is ours, so
    // a member we do not know does not keep it, but failing to remove it must not fail the write.
    if (!directory.discard(previous)) {
        try {
            removeTree(folder / previous.name);
        } catch (const std::exception&) {
        }
    }
}

void prune(const fs::path& root, const fs::path& historyFolder, std::int64_t byteLimit, std::int64_t days,
           Date now, bool creationDatesHidden) {
    struct Candidate {
        std::string name;
        Date date;
        std::int64_t size = 0;
        bool regular = false;
    };
    const ScopedDescriptor folder(::open(historyFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        throwErrno();
    std::vector<Candidate> candidates;
    for (const std::string& name : namesIn(folder.get())) {
        // Exactly "png": an upper-case extension is never pruned, and markers end in ".json".
        if (fs::path(name).extension() != ".png")
            continue;
        struct statx status {};
        if (::statx(folder.get(), name.c_str(), AT_SYMLINK_NOFOLLOW,
                    STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &status) != 0) {
            if (errno == ENOENT)
                continue; // gone since the listing
            throwErrno();
        }
        // An image for which neither date is reported keeps the distant past, sorts last and falls
        // before the cutoff.
        Candidate candidate{name, distantPast, 0, (status.stx_mask & STATX_TYPE) && S_ISREG(status.stx_mode)};
        if (status.stx_mask & STATX_SIZE)
            candidate.size = static_cast<std::int64_t>(status.stx_size);
        // Where the file system keeps no creation date, the modification date stands in: taking the
        // distant past instead would make every image, the one just written included, too old to keep.
        if ((status.stx_mask & STATX_BTIME) && !creationDatesHidden)
            candidate.date = dateOf(status.stx_btime);
        else if (status.stx_mask & STATX_MTIME)
            candidate.date = dateOf(status.stx_mtime);
        candidates.push_back(std::move(candidate));
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.date > b.date; });

    // Zero or negative days count as one, 86,400 seconds; 7 days give 604,800.
    const double window = static_cast<double>(std::max<std::int64_t>(days, 1)) * 86'400.0;
    const Date cutoff{now.sinceReferenceDate - window};
    // A negative limit becomes zero, which leaves room for empty files only.
    const std::int64_t budget = std::max<std::int64_t>(byteLimit, 0);
    std::int64_t total = 0;
    // An image that does not fit does not end the walk: older, smaller ones may still fit.
    for (const Candidate& candidate : candidates) {
        // A link or folder named like an image is neither counted nor removed.
        if (!candidate.regular)
            continue;
        // With a limit of 100 and sizes 60, 50 and 30 from newest to oldest, all recent enough, 60
        // stays, 50 exceeds the remaining 40 and goes, and 30 stays for a total of 90. The total
        // never passes the budget, so the subtraction cannot go negative, while adding the size to
        // the total could overflow.
        if (candidate.date >= cutoff && budget - total >= candidate.size) {
            total += candidate.size;
            continue;
        }
        removeIfPresent(root, historyFolder / candidate.name);
    }
}

} // namespace zavo::PrivateStorageFiles

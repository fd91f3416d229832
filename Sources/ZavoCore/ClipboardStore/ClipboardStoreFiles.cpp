/*
 * Does the disk work of the store with POSIX calls, opening files without following a link in the
 * last part of the path. New content goes through writePrivateFile, which creates and flushes a
 * fresh file; writeIndexAtomically does that under a temporary name, renames it over the index and
 * then flushes the folder. That order leaves either the old index or the complete new one under
 * the final name. Reading checks the opened descriptor and refuses a file whose size does not hold
 * still. Failures are thrown, except those of a folder flush, which come back as false.
 */
#include "ClipboardStore/ClipboardStoreFiles.h"

#include "ClipboardStore/ClipboardHistoryError.h"
#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"
#include "Foundation/PrivateFolders.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::ClipboardStoreFiles {

namespace {

using Kind = ClipboardHistoryError::Kind;

constexpr std::size_t chunkBytes = 1 << 20;

// Takes the code as an argument so that callers can save errno before another call overwrites it.
[[noreturn]] void throwErrno(int error) {
    throw PlatformError::posix(error);
}

void notify(const StepObserver& observer, Step step) {
    // Calling an empty std::function would throw, so the test is needed when no observer is set.
    if (observer)
        observer(step);
}

} // namespace

void prepareDirectory(const fs::path& directory, bool create) {
    // A relative path would depend on the current working directory of the process.
    if (directory.empty() || !directory.is_absolute())
        throw ClipboardHistoryError(Kind::unsafePath);
    struct stat status {};
    // lstat describes a link itself, not its target, so a link to a folder fails the S_ISDIR test
    // below.
    if (::lstat(directory.c_str(), &status) != 0) {
        const int error = errno;
        if (error != ENOENT || !create)
            throwErrno(error);
        makePrivateFolders(directory);
        // The first call failed and left no usable status, so the new folder is examined again.
        if (::lstat(directory.c_str(), &status) != 0)
            throwErrno(errno);
    }
    if (!S_ISDIR(status.st_mode))
        throw ClipboardHistoryError(Kind::unsafePath);
    const ScopedDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        const int error = errno;
        // Swapped for something else since the status was read.
        if (error == ELOOP || error == ENOTDIR)
            throw ClipboardHistoryError(Kind::unsafePath);
        // A folder its owner may not read (mode 0300, say) cannot be opened, but is still the directory
        // that its status showed a moment ago and is put back to 0700 by name.
        if (error == EACCES && (status.st_mode & 07777) != 0700) {
            if (::chmod(directory.c_str(), 0700) != 0)
                throwErrno(errno);
            return;
        }
        throwErrno(error);
    }
    // Only a change of mode is written: an unchanged inode costs the next flush nothing.
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0)
        throwErrno(errno);
    // The mask includes the set-id and sticky bits: 02700 counts as different and is put back to
    // 0700.
    if ((opened.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
        throwErrno(errno);
}

// All checks use the descriptor, so they concern the very file that is read even if the path is
// given to another one meanwhile.
std::optional<QByteArray> readFile(const fs::path& path, std::int64_t limit, bool allowMissing,
                                   const std::function<void()>& afterRead) {
    // Non-blocking, so that a named pipe put in a file's place is refused instead of waited on.
    const ScopedDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        const int error = errno;
        if (error == ENOENT && allowMissing)
            return std::nullopt;
        // This is how open reports a link when O_NOFOLLOW is given.
        if (error == ELOOP)
            throw ClipboardHistoryError(Kind::unsafePath);
        throwErrno(error);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throwErrno(errno);
    // The limit is applied before the buffer is allocated, so an oversized file costs no memory.
    if (!S_ISREG(status.st_mode) || status.st_size < 0 || status.st_size > limit)
        throw ClipboardHistoryError(Kind::corruptIndex);
    if ((status.st_mode & 07777) != 0600 && ::fchmod(file.get(), 0600) != 0)
        throwErrno(errno);

    const auto size = static_cast<qsizetype>(status.st_size);
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t count =
            ::read(file.get(), bytes.data() + done,
                   std::min<std::size_t>(chunkBytes, static_cast<std::size_t>(size - done)));
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the size it promised, so it was cut short while being
        // read.
        if (count <= 0)
            throw ClipboardHistoryError(Kind::corruptIndex);
        done += count;
    }
    if (afterRead)
        afterRead();
    // One byte more than the status promised means the file grew while it was read.
    char extra = 0;
    ssize_t count = 0;
    do {
        count = ::read(file.get(), &extra, 1);
    } while (count < 0 && errno == EINTR);
    if (count != 0)
        throw ClipboardHistoryError(Kind::corruptIndex);
    return bytes;
}

void writePrivateFile(const QByteArray& bytes, const fs::path& path) {
    // The open stands before the try block: if the name is already taken it fails, and the file
    // found there is not unlinked.
    ScopedDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        throwErrno(errno);
    try {
        const char* data = bytes.constData();
        std::size_t left = static_cast<std::size_t>(bytes.size());
        while (left > 0) {
            const ssize_t written = ::write(file.get(), data, std::min(left, chunkBytes));
            if (written < 0 && errno == EINTR)
                continue;
            // A write that makes no progress would repeat forever; as errno is not set for it, EIO
            // is reported.
            if (written <= 0)
                throwErrno(written < 0 ? errno : EIO);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        // The content must be stored before the caller gives the file its final name or writes an
        // index that names it.
        if (::fsync(file.get()) != 0)
            throwErrno(errno);
        file.reset();
    } catch (...) {
        file.reset();
        ::unlink(path.c_str());
        throw;
    }
}

bool flushDirectory(const fs::path& directory) {
    ScopedDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return false;
    int result = 0;
    do {
        result = ::fsync(folder.get());
    } while (result != 0 && errno == EINTR);
    // Closing may change errno, and commitLocked builds its error from it after a false result.
    const int error = errno;
    folder.reset();
    errno = error;
    return result == 0;
}

bool writeIndexAtomically(const fs::path& directory, const QByteArray& bytes, const StepObserver& observer) {
    // The temporary file lies in the same folder because a rename works only within one file
    // system; the fresh UUID avoids a clash with a leftover file.
    const fs::path staged = directory / (".clipboard-index-" + freshUuidText() + ".tmp");
    writePrivateFile(bytes, staged);
    try {
        notify(observer, Step::indexStaged);
        if (::rename(staged.c_str(), (directory / indexName).c_str()) != 0)
            throwErrno(errno);
    } catch (...) {
        ::unlink(staged.c_str());
        throw;
    }
    // The rename is not durable until the folder is flushed: images that the old index still names may
    // be removed only after this, or a power cut could bring back an index naming a deleted image.
    bool flushed = flushDirectory(directory);
    // The index is already replaced at this point, so an exception from the observer becomes
    // false. If it escaped, commitLocked would unlink the image that the new index names.
    if (flushed && observer) {
        try {
            observer(Step::folderFlushed);
        } catch (...) {
            flushed = false;
        }
    }
    return flushed;
}

// The text is parsed and printed again and must come out the same, so lower-case digits are
// refused and no path separator can get through.
bool isSafeImageName(std::string_view name) {
    if (name.size() != 40 || !name.ends_with(".png"))
        return false;
    const std::string_view uuid = name.substr(0, 36);
    const QUuid parsed = QUuid::fromString(QLatin1StringView(uuid.data(), 36));
    // fromString returns the null UUID for bad text as well as for the text of all zeros; the
    // comparison tells them apart.
    if (parsed.isNull() && uuid != "00000000-0000-0000-0000-000000000000")
        return false;
    return json::uuidText(parsed) == uuid;
}

fs::path imageURL(const fs::path& directory, std::string_view name) {
    if (!isSafeImageName(name))
        throw ClipboardHistoryError(Kind::unsafePath);
    return directory / std::string(name);
}

std::string digest(const QByteArray& bytes) {
    return Sha256::hex(bytes);
}

bool isDigestText(std::string_view text) {
    // Upper-case digits are refused because digests are compared as text and digest writes lower
    // case.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char ch) {
               return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
           });
}

std::string freshUuidText() {
    return json::uuidText(QUuid::createUuid());
}

} // namespace zavo::ClipboardStoreFiles

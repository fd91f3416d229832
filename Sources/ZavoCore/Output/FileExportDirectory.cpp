/*
 * Puts a finished file into one opened folder in two steps: stage writes and flushes it under a
 * temporary name, then replace renames it to the final name. The constructor opens the folder and
 * records its device and inode, so a caller can compare them with the folder it expected. The
 * three operations pass bare names together with the held descriptor, and none of them changes the
 * object.
 */
#include "Output/FileExportDirectory.h"

#include "Foundation/PlatformError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

std::string fileName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// Whether a failed exclusive rename means the file system does not offer it, rather than a real refusal.
bool exclusiveRenameUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

} // namespace

FileExportDirectory::FileExportDirectory(const QString& path)
    : descriptor_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!descriptor_.valid())
        throw PlatformError::fromErrno();
    struct stat status {};
    if (::fstat(descriptor_.get(), &status) != 0)
        throw PlatformError::fromErrno();
    // Read from the descriptor rather than the path, so the pair describes the folder that was
    // really opened.
    device_ = static_cast<std::uint64_t>(status.st_dev);
    inode_ = static_cast<std::uint64_t>(status.st_ino);
}

FileExportDirectory::~FileExportDirectory() = default;

void FileExportDirectory::stage(const QByteArray& data, const QString& name) const {
    ScopedDescriptor file(
        ::openat(descriptor_.get(), fileName(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid())
        throw PlatformError::fromErrno();
    // A write may take fewer bytes than offered: with 10 bytes left and 4 written, the pointer
    // moves on by 4 and 6 remain. Empty data skips the loop and leaves an empty file.
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(file.get(), next, static_cast<size_t>(left));
        if (written > 0) {
            next += written;
            left -= written;
        } else if (written == 0) {
            // A zero result sets no error number, so EIO stands in for it and the loop cannot spin
            // without progress.
            throw PlatformError::posix(EIO);
        } else if (errno != EINTR) {
            throw PlatformError::fromErrno();
        }
    }
    if (::fsync(file.get()) != 0)
        throw PlatformError::fromErrno();
    // Closed explicitly because a failure here must still reach the caller as an exception.
    if (!file.close())
        throw PlatformError::fromErrno();
}

void FileExportDirectory::replace(const QString& staged, const QString& destination,
                                  bool mustNotReplace) const {
    const std::string from = fileName(staged);
    const std::string to = fileName(destination);
    if (!mustNotReplace) {
        if (::renameat(descriptor_.get(), from.c_str(), descriptor_.get(), to.c_str()) != 0)
            throw PlatformError::fromErrno();
        return;
    }
    if (::renameat2(descriptor_.get(), from.c_str(), descriptor_.get(), to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (!exclusiveRenameUnsupported(errno))
        throw PlatformError::fromErrno();
    // Without an exclusive rename, a hard link is the exclusive step: it fails with EEXIST when the
    // name is taken. The staged name left behind is removed by the caller.
    if (::linkat(descriptor_.get(), from.c_str(), descriptor_.get(), to.c_str(), 0) != 0)
        throw PlatformError::fromErrno();
    ::unlinkat(descriptor_.get(), from.c_str(), 0);
}

void FileExportDirectory::remove(const QString& name) const noexcept {
    ::unlinkat(descriptor_.get(), fileName(name).c_str(), 0);
}

} // namespace zavo

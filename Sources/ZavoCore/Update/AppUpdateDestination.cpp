#include "Update/AppUpdateDestination.h"

#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"
#include "Update/AppUpdateError.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zavo {

namespace {

void writeAll(int file, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(file, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            throw PlatformError::posix(EIO);
        } else if (errno != EINTR) {
            throw PlatformError::fromErrno();
        }
    }
}

} // namespace

AppUpdateDestination::AppUpdateDestination(const QString& path) : path_(path) {
    const QFileInfo info(path);
    folderPath_ = info.absolutePath();
    name_ = info.fileName();
    directory_ = std::make_unique<FileExportDirectory>(folderPath_);
    struct stat status {};
    if (::stat(QFile::encodeName(path_).constData(), &status) == 0)
        throw AppUpdateError::destinationExists();
}

void AppUpdateDestination::saveVerified(const QString& downloaded, const AppUpdatePackage& package,
                                        OperationCancellation& cancellation) {
    const QString temporary = QStringLiteral(".zavo-update-%1.part")
                                  .arg(QString::fromStdString(json::uuidText(QUuid::createUuid())));
    const std::string temporaryName = QFile::encodeName(temporary).toStdString();
    const int folder = directory_->descriptor();
    ScopedDescriptor output(
        ::openat(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!output.valid())
        throw PlatformError::fromErrno();
    // From here on the temporary name goes whatever happens; after a successful rename it names nothing.
    struct Cleanup {
        const FileExportDirectory& directory;
        const QString& name;
        ~Cleanup() { directory.remove(name); }
    } cleanup{*directory_, temporary};

    const ScopedDescriptor input(::open(QFile::encodeName(downloaded).constData(), O_RDONLY | O_CLOEXEC));
    if (!input.valid())
        throw PlatformError::fromErrno();
    std::vector<char> buffer(chunkBytes);
    Sha256 digest;
    std::int64_t copied = 0;
    while (true) {
        const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno();
        }
        cancellation.check();
        if (copied + count > package.bytes)
            throw AppUpdateError::invalidSize();
        digest.add(buffer.data(), static_cast<std::size_t>(count));
        writeAll(output.get(), buffer.data(), static_cast<std::size_t>(count));
        copied += count;
    }
    if (copied != package.bytes)
        throw AppUpdateError::invalidSize();
    if (digest.hexResult() != package.sha256)
        throw AppUpdateError::checksumMismatch();

    cancellation.commit([&] {
        struct stat status {};
        if (::stat(QFile::encodeName(folderPath_).constData(), &status) != 0 ||
            static_cast<std::uint64_t>(status.st_dev) != directory_->device() ||
            static_cast<std::uint64_t>(status.st_ino) != directory_->inode())
            throw AppUpdateError::destinationChanged();
        if (::fsync(output.get()) != 0)
            throw PlatformError::fromErrno();
        try {
            directory_->replace(temporary, name_, true);
        } catch (const PlatformError& error) {
            if (error.isPosix(EEXIST))
                throw AppUpdateError::destinationExists();
            throw;
        }
    });
}

} // namespace zavo

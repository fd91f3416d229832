#include "Update/AppUpdateDestination.h"

#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"
#include "Update/AppUpdateError.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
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

// Hashes chunks on a thread of its own while the caller writes them: the digest costs about as much as
// the copy itself, so one after the other would nearly double the save. Chunks are hashed in the order
// they are added; a buffer comes back for reading only once it is hashed, and the single caller never
// takes a buffer back while it is still writing from it.
class ChunkDigest {
public:
    ChunkDigest() : thread_([this] { run(); }) {}
    ~ChunkDigest() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ChunkDigest(const ChunkDigest&) = delete;
    ChunkDigest& operator=(const ChunkDigest&) = delete;

    std::vector<char>& freeBuffer() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return !free_.empty(); });
        std::vector<char>* buffer = free_.back();
        free_.pop_back();
        return *buffer;
    }

    // Queues `length` bytes of a buffer taken from `freeBuffer`.
    void add(std::vector<char>& buffer, std::size_t length) {
        {
            std::lock_guard guard(lock_);
            queued_.push_back({&buffer, length});
        }
        changed_.notify_all();
    }

    // A buffer taken but not added (the read found the end).
    void giveBack(std::vector<char>& buffer) {
        {
            std::lock_guard guard(lock_);
            free_.push_back(&buffer);
        }
        changed_.notify_all();
    }

    std::string hexResult() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return queued_.empty() && !hashing_; });
        if (failure_)
            std::rethrow_exception(failure_);
        return digest_.hexResult();
    }

private:
    void run() {
        std::unique_lock guard(lock_);
        while (true) {
            changed_.wait(guard, [this] { return stopping_ || !queued_.empty(); });
            if (stopping_)
                return;
            const auto [buffer, length] = queued_.front();
            queued_.pop_front();
            hashing_ = true;
            guard.unlock();
            try {
                digest_.add(buffer->data(), length);
            } catch (...) {
                failure_ = std::current_exception();
            }
            guard.lock();
            hashing_ = false;
            free_.push_back(buffer);
            changed_.notify_all();
        }
    }

    std::array<std::vector<char>, 3> buffers_{std::vector<char>(AppUpdateDestination::chunkBytes),
                                              std::vector<char>(AppUpdateDestination::chunkBytes),
                                              std::vector<char>(AppUpdateDestination::chunkBytes)};
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<char>*> free_{&buffers_[0], &buffers_[1], &buffers_[2]};
    std::deque<std::pair<std::vector<char>*, std::size_t>> queued_;
    bool hashing_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    Sha256 digest_;
    std::thread thread_; // last: it starts once everything above exists
};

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
    ChunkDigest digest;
    std::int64_t copied = 0;
    while (true) {
        std::vector<char>& buffer = digest.freeBuffer();
        const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
        if (count <= 0) {
            const int error = errno;
            digest.giveBack(buffer);
            if (count == 0)
                break;
            if (error == EINTR)
                continue;
            throw PlatformError::posix(error);
        }
        cancellation.check();
        if (copied + count > package.bytes)
            throw AppUpdateError::invalidSize();
        digest.add(buffer, static_cast<std::size_t>(count));
        writeAll(output.get(), buffer.data(), static_cast<std::size_t>(count));
        // Starts writing the chunk out now, so the one flush before the rename waits for little; this
        // makes nothing durable by itself and its failure changes nothing.
        ::sync_file_range(output.get(), copied, count, SYNC_FILE_RANGE_WRITE);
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

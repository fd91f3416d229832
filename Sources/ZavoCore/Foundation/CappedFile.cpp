/*
 * The path overload opens the file and hands its descriptor to the other overload, which checks
 * and reads it. The checks are made on the open descriptor, not on the name, so the file that
 * passed them is the file that is read even if the name is replaced meanwhile.
 */
#include "Foundation/CappedFile.h"

#include "Foundation/ScopedDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

CappedFileRead readCappedFile(const QByteArray& path, qint64 limit, bool followLink) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
    // turn it down.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    ScopedDescriptor file(::open(path.constData(), flags));
    if (!file.valid())
        return {{},
                !followLink && errno == ELOOP ? CappedFileFailure::notRegularFile
                                              : CappedFileFailure::unreadable};
    return readCappedFile(file.get(), limit);
}

CappedFileRead readCappedFile(int descriptor, qint64 limit) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {{}, CappedFileFailure::unreadable};
    if (!S_ISREG(status.st_mode))
        return {{}, CappedFileFailure::notRegularFile};
    if (status.st_size > limit)
        return {{}, CappedFileFailure::tooLarge};
    // One byte more than the bound, so that a file grown since the check is still refused.
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    qsizetype length = 0;
    while (length < bytes.size()) {
        const ssize_t count =
            ::read(descriptor, bytes.data() + length, static_cast<size_t>(bytes.size() - length));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return {{}, CappedFileFailure::unreadable};
        }
        length += count;
    }
    // With a limit of 10 the buffer has room for 11 bytes, and an 11th byte read means the file is
    // too large.
    if (length > limit)
        return {{}, CappedFileFailure::tooLarge};
    bytes.truncate(length);
    return {bytes, std::nullopt};
}

} // namespace zavo

#include "Foundation/StableFile.h"

#include "Foundation/CoreError.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

QByteArray readStableFile(int fd, std::int64_t limit, const std::function<void()>& afterRead) {
    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size < 0)
        throw CoreError::invalidImage();
    if (before.st_size > limit)
        throw CoreError::tooLarge();

    const auto size = static_cast<qsizetype>(before.st_size);
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw CoreError::invalidImage();
        done += n;
    }

    if (afterRead)
        afterRead();

    // The file must end where its status said and be the same file afterwards: a file that grew, or
    // was touched, while we read it may be half-written.
    char extra = 0;
    ssize_t n = 0;
    do {
        n = ::read(fd, &extra, 1);
    } while (n < 0 && errno == EINTR);
    struct stat after {};
    if (n != 0 || ::fstat(fd, &after) != 0 || after.st_size != before.st_size ||
        !sameTime(after.st_mtim, before.st_mtim) || !sameTime(after.st_ctim, before.st_ctim))
        throw CoreError::invalidImage();

    return bytes;
}

} // namespace zavo

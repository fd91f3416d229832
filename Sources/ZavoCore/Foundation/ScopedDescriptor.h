#pragma once

#include <unistd.h>
#include <utility>

namespace zavo {

// Owns one open file descriptor and closes it on every path out of a scope; a negative value owns
// nothing. Every file-system reader and writer of the core holds its descriptors this way, so no early
// return or exception leaks one.
class ScopedDescriptor {
public:
    explicit ScopedDescriptor(int fd = -1) noexcept : fd_(fd) {}
    ~ScopedDescriptor() { reset(); }
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
    ScopedDescriptor(ScopedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ScopedDescriptor& operator=(ScopedDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }

    void reset(int fd = -1) noexcept {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

    // Closes now and reports whether the close succeeded: a failing close of a written file can mean
    // lost data, so writers check it.
    bool close() noexcept {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace zavo

#pragma once

#include "Foundation/ZavoError.h"

#include <string>

namespace zavo {

// A failure reported by the operating system or by one of our own error domains: a domain name and a
// code, like the platform's error objects. A failing file-system call is reported in the POSIX domain
// with the call's error number as its code.
class PlatformError : public ZavoError {
public:
    static constexpr const char* posixDomain = "NSPOSIXErrorDomain";

    PlatformError(std::string domain, int code, std::string message)
        : ZavoError(std::move(message)), domain_(std::move(domain)), code_(code) {}

    // The POSIX error for `errorNumber`; an unknown or zero number becomes EIO.
    static PlatformError posix(int errorNumber);
    // The POSIX error for the current errno.
    static PlatformError fromErrno();

    const std::string& domain() const noexcept { return domain_; }
    int code() const noexcept { return code_; }
    bool isPosix(int errorNumber) const noexcept { return domain_ == posixDomain && code_ == errorNumber; }

private:
    std::string domain_;
    int code_;
};

} // namespace zavo

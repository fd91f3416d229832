#include "Foundation/PlatformError.h"

#include <cerrno>
#include <cstring>

namespace zavo {

PlatformError PlatformError::posix(int errorNumber) {
    // Codes above the system's range are not POSIX errors; report them as input/output errors.
    if (errorNumber <= 0 || errorNumber >= 4096)
        errorNumber = EIO;
    return {posixDomain, errorNumber, std::strerror(errorNumber)};
}

PlatformError PlatformError::fromErrno() {
    return posix(errno);
}

} // namespace zavo

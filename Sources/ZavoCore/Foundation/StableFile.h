#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace zavo {

// Reads the whole regular file open on `fd` into one buffer of its exact size. The file must end where
// its status said and show the same size and times afterwards; a file that grew or was touched while
// it was read may be half-written, and fails with CoreError::invalidImage. Not a regular file, or a
// failed read: invalidImage; larger than `limit`: tooLarge.
//
// `afterRead` runs between reading and the final check, where a change hurts most; tests use it.
QByteArray readStableFile(int fd, std::int64_t limit, const std::function<void()>& afterRead = {});

} // namespace zavo

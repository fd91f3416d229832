#pragma once

#include <QByteArray>
#include <optional>

namespace zavo {

// Why a capped read gave no bytes.
enum class CappedFileFailure { unreadable, notRegularFile, tooLarge };

struct CappedFileRead {
    QByteArray bytes;
    std::optional<CappedFileFailure> failure;
};

// Reads a regular file of at most `limit` bytes whole. It never blocks on a pipe or device planted under the
// name, and without `followLink` a link at the name is refused as not a regular file. The size is checked
// before reading and again after, so a file grown since the check is refused too.
CappedFileRead readCappedFile(const QByteArray& path, qint64 limit, bool followLink);
// The same read of a file the caller opened (relative to a folder it holds, say).
CappedFileRead readCappedFile(int descriptor, qint64 limit);

} // namespace zavo

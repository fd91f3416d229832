#pragma once

#include "Document/OpenDocument.h"

#include <cstdint>

namespace zavo {

class OperationCancellation;

// Reading one file into a document's content. Runs on the image work queue; every failure is the
// decoder's or the project store's own error.
namespace DocumentLoading {

// The largest decoded image a document may hold (512 MiB).
inline constexpr std::int64_t decodedByteLimit = 536'870'912;

// A path whose extension, in any case, is the project extension names a project package.
bool isProjectPath(const QString& path);

// The path as documents are compared: absolute, cleaned, without trailing separators.
QString standardized(const QString& path);

// An image file gives its image and an empty scene; a project gives its base image (or a transparent
// image of its size), scene, fingerprint and histories. The name is left for the caller.
LoadedDocument load(const QString& path, const OperationCancellation& cancellation);

} // namespace DocumentLoading
} // namespace zavo

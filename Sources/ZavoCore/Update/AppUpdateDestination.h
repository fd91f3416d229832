#pragma once

#include "Foundation/OperationCancellation.h"
#include "Output/FileExportDirectory.h"
#include "Update/AppUpdateRelease.h"

#include <QString>
#include <memory>

namespace zavo {

// The file the user chose for a package, with its folder held open from the moment of choosing. A
// download reaches the chosen name only when its size and SHA-256 match the package, through a hidden
// ".zavo-update-<UUID>.part" file in that same folder and an exclusive rename: an existing file is never
// replaced, and a folder moved or replaced meanwhile is detected rather than written into by path.
class AppUpdateDestination {
public:
    static constexpr std::size_t chunkBytes = 1'048'576;

    // Throws the folder's PlatformError, or AppUpdateError::destinationExists when anything (a link whose
    // target exists included) is already at `path`.
    explicit AppUpdateDestination(const QString& path);

    const QString& path() const { return path_; }

    // Copies `downloaded` into place while hashing it. Throws CancellationError, AppUpdateError
    // (invalidSize, checksumMismatch, destinationChanged, destinationExists) or PlatformError; whatever
    // happens, no temporary name is left in the folder. Blocking; one save at a time.
    void saveVerified(const QString& downloaded, const AppUpdatePackage& package,
                      OperationCancellation& cancellation);

private:
    QString path_;
    QString folderPath_;
    QString name_;
    std::unique_ptr<FileExportDirectory> directory_;
};

} // namespace zavo

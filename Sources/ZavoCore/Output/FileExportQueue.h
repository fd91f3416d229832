#pragma once

#include "Foundation/JobScheduler.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

// Writes exported files safely, at most two at a time. Bytes go to a hidden staged file in the
// destination folder and are moved over the destination name in one rename, so no reader ever sees a
// half-written file. The folder is pinned (device and inode) when the export begins and checked before
// and after the bytes are prepared and again just before the rename. The newest export to a destination
// wins: an overtaken export writes nothing and reports false rather than an error.
class FileExportQueue {
public:
    static constexpr const char* outputErrorDomain = "Zavo.Output";
    static constexpr int folderChangedCode = 1;
    static constexpr const char* stagedPrefix = ".zavo-export-";

    struct ParentIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const ParentIdentity&) const = default;
    };

    // An export registered as the latest for its destination.
    struct Ticket {
        // Absolute path with the folder's symbolic links resolved.
        QString destination;
        // The key of the destination among exports in flight.
        QString identity;
        QUuid generation;
        // Absent when the folder could not be examined; such an export fails as a changed folder.
        std::optional<ParentIdentity> parentIdentity;
        bool mustNotReplace = false;
    };

    FileExportQueue();
    FileExportQueue(const FileExportQueue&) = delete;
    FileExportQueue& operator=(const FileExportQueue&) = delete;

    // "The output folder changed while the image was being prepared. Choose the destination again."
    static PlatformError folderChangedError();

    // The path under which a destination is compared: on a volume known to ignore case, the last
    // component is case-folded and composed (NFC); otherwise the path as given.
    static QString identity(const QString& path, std::optional<bool> caseSensitive);

    // Registers a new export to `path` as the latest for its destination. Touches the file system.
    Ticket begin(const QString& path, bool mustNotReplace);
    // `begin` off the caller's thread, on one serial worker; never fails.
    void beginAsync(const QString& path, bool mustNotReplace, QObject* context,
                    Completion<Ticket> completion);

    // Runs `prepare` (which returns the file's bytes; any thread) and writes them. The result is true
    // when the file was written, false when a newer ticket for the same destination took over. Errors:
    // CancellationError, the changed-folder error, a POSIX PlatformError, or whatever `prepare` threw.
    // Without a token the export gets a fresh one.
    void write(const Ticket& ticket, std::shared_ptr<OperationCancellation> cancellation,
               std::function<QByteArray()> prepare, QObject* context, Completion<bool> completion);

    int jobCount() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

} // namespace zavo

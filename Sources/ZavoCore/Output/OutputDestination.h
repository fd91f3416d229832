#pragma once

#include "Foundation/Date.h"
#include "Foundation/OperationCancellation.h"
#include "Output/FileExportQueue.h"
#include "Output/ImageOutputOptions.h"
#include "Output/OutputNamingPolicy.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace zavo {

// The file names that fixed-folder saves have chosen and not yet written. The set lives in memory only:
// it keeps two saves running at once from picking the same free name.
class OutputNameReservations {
public:
    static OutputNameReservations& shared();

    // True when `key` was free and is now reserved.
    bool reserve(const QString& key);
    void release(const QString& key);
    bool isReserved(const QString& key) const;

private:
    mutable std::mutex lock_;
    QSet<QString> names_;
};

// One reserved name; destroying it frees the name (on whatever thread lets it go).
class OutputNameReservation {
public:
    OutputNameReservation(QString key, OutputNameReservations& owner) : key_(std::move(key)), owner_(owner) {}
    ~OutputNameReservation() { owner_.release(key_); }
    OutputNameReservation(const OutputNameReservation&) = delete;
    OutputNameReservation& operator=(const OutputNameReservation&) = delete;
    const QString& key() const { return key_; }

private:
    QString key_;
    OutputNameReservations& owner_;
};

// A folder remembered for later saves: its path with the device and inode it had when it was chosen.
// Resolving it finds out whether that same folder is still there.
struct OutputFolderBookmark {
    QString path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // `missing`: nothing is at the path any more; `unavailable`: the path cannot be examined.
    enum class Resolution { resolved, stale, missing, unavailable };

    // Throws PlatformError when `folder` cannot be examined or is no folder.
    static OutputFolderBookmark make(const QString& folder);
    QByteArray toData() const;
    // None for bytes that are no bookmark of ours.
    static std::optional<OutputFolderBookmark> fromData(const QByteArray& data);

    // `unavailable` when nothing is at the path any more; `stale` when another folder, a link or a file
    // now stands there.
    Resolution resolve() const;
};

// One resolved place to write one file. The holder keeps it until the write has ended; letting it go
// frees the name it reserved.
struct OutputDestination {
    QString path;
    // True for a name chosen in the fixed folder: the write must never replace a file that appeared
    // there meanwhile. A name confirmed in the save panel may be replaced.
    bool mustNotReplace = false;
    std::optional<QString> scopedFolder;
    std::unique_ptr<OutputNameReservation> reservation;
    // The folder as it was when the destination was chosen; a write into a folder that is no longer
    // that one (removed, replaced, or a link put in its place) must fail instead of landing elsewhere.
    std::optional<FileExportQueue::ParentIdentity> folderIdentity;

    // Throws the export queue's changed-folder error when `ticket` was registered for a folder other
    // than the one chosen, or for one that could not be examined.
    void verifyFolder(const FileExportQueue::Ticket& ticket) const;
};

// The device and inode of the folder that holds `path`, without following a final link; none when it
// cannot be examined.
std::optional<FileExportQueue::ParentIdentity> outputFolderIdentity(const QString& path);

struct ResolvedOutputDestination {
    std::shared_ptr<OutputDestination> destination;
    // English reason why no destination could be chosen.
    std::optional<QString> warning;
};

// Finds a free, reserved file name in the fixed output folder. Runs on a work-queue thread.
struct OutputFolderResolver {
    static constexpr int maximumCandidates = 10'000;

    static inline const QString noFolderWarning =
        QStringLiteral("Choose an output folder before using Fixed folder.");
    static inline const QString unavailableWarning =
        QStringLiteral("Output folder authorization is unavailable. Choose the folder again.");
    static inline const QString missingWarning =
        QStringLiteral("The output folder no longer exists. Choose the folder again.");
    static inline const QString expiredWarning =
        QStringLiteral("Output folder authorization expired. Choose the folder again.");
    static inline const QString notWritableWarning =
        QStringLiteral("The output folder is unavailable or not writable. Choose the folder again.");
    static inline const QString noUniqueNameWarning =
        QStringLiteral("A unique output filename could not be chosen. Change the prefix or folder.");

    // Throws CancellationError when the token is cancelled.
    static ResolvedOutputDestination
    resolve(const QString& name, const OutputNamingPolicy& naming, ImageOutputFormat format,
            const std::optional<QByteArray>& bookmark, std::int64_t sequence, Date date,
            const OperationCancellation& cancellation,
            OutputNameReservations& reservations = OutputNameReservations::shared());

    // The reservation key of a file path: the standardised file URL.
    static QString reservationKey(const QString& path);
};

} // namespace zavo

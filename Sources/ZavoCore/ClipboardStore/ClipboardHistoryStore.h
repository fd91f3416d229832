#pragma once

#include "ClipboardStore/ClipboardHistoryEntry.h"
#include "ClipboardStore/ClipboardHistoryError.h"
#include "ClipboardStore/ClipboardIndexFormat.h"
#include "ClipboardStore/ClipboardStoreFiles.h"
#include "ClipboardStore/ClipboardStoreRules.h"

#include <QByteArray>
#include <QSet>
#include <QUuid>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zavo {

// The clipboard records of one user in one private folder: "index.json" lists every record, each image
// record has a PNG file of its own. Every change prepares a complete new record list and commits it
// under an inter-process lock; the index is replaced atomically and memory follows only after that, so
// a failed operation leaves memory and disk as they were. Another writer's change is noticed through
// the index digest and refused as changedOnDisk until the store is loaded again.
//
// Synchronous: each call does its file work before it returns and may wait for the lock of another
// process, so callers run it off the interface thread. Calls are serialised internally. Strings are
// UTF-8; failures are ClipboardHistoryError or PlatformError.
class ClipboardHistoryStore {
public:
    using Entry = ClipboardHistoryEntry;
    using Index = ClipboardHistoryIndex;
    using RemoveImage = std::function<void(const std::filesystem::path&)>;
    using Clock = std::function<Date()>;

    static constexpr std::int64_t maximumTextBytes = 1'048'576;
    static constexpr std::int64_t maximumImageBytes = 20'971'520;
    static constexpr std::int64_t maximumTotalBytes = 209'715'200;
    static constexpr std::int64_t maximumEntries = 500;
    static constexpr std::int64_t maximumTags = 16;
    static constexpr std::int64_t maximumTagCharacters = 32;
    static constexpr std::int64_t maximumTitleBytes = 1'024;
    static constexpr std::size_t maximumPendingCleanup = 2'000;
    static constexpr const char* cleanupNoticeText =
        "Some deleted clipboard image files could not be removed. Reload to retry cleanup.";

    // Touches no file. Capacities are clamped to 0...maximum.
    ClipboardHistoryStore(std::filesystem::path directory, std::int64_t maxEntries, std::int64_t maxBytes,
                          RemoveImage removeImage = removeFile, Clock clock = Date::now);
    ClipboardHistoryStore(const ClipboardHistoryStore&) = delete;
    ClipboardHistoryStore& operator=(const ClipboardHistoryStore&) = delete;

    // Unlinks one file; the default image removal.
    static void removeFile(const std::filesystem::path& path);

    const std::filesystem::path& directory() const noexcept { return directory_; }
    std::int64_t maxEntries() const;
    std::int64_t maxBytes() const;
    bool isLoaded() const;
    // The version of the index as loaded; 3 when there was none and after every commit.
    std::int64_t loadedVersion() const;
    // Set when image files that the store dropped could not be removed yet.
    std::optional<std::string> cleanupNotice() const;

    // Replaces memory with a fully checked copy of the folder and returns the records outside the
    // recycle bin in listing order. A damaged index is reported and left exactly as it is.
    std::vector<Entry> load();
    // Tries again to remove the image files that wait for deletion; never fails, sets the notice.
    void retryImageCleanup();

    void setCapacity(std::int64_t maxEntries, std::int64_t maxBytes);
    // Copies in listing order; empty before the first load.
    std::vector<Entry> entries(bool includeTrash) const;

    // A repeat of a live record renews that record instead of adding one.
    Entry addText(const std::string& text, const std::string& title,
                  const std::optional<std::string>& sourceName = std::nullopt,
                  const std::optional<std::vector<std::string>>& tags = std::nullopt);
    Entry addImage(const QByteArray& data, const std::string& title,
                   const std::optional<std::string>& sourceName = std::nullopt,
                   const std::optional<std::vector<std::string>>& tags = std::nullopt);
    void update(const QUuid& id, const std::string& title,
                const std::optional<std::string>& text = std::nullopt,
                const std::optional<std::vector<std::string>>& tags = std::nullopt);
    void replaceImage(const QUuid& id, const QByteArray& data, const std::string& title);

    void setFavorite(const QUuid& id, bool favorite);
    void setPinned(const QUuid& id, bool pinned);
    // Records in the recycle bin are left alone and the listing position does not change.
    void setFavorite(const QSet<QUuid>& ids, bool favorite);
    void setPinned(const QSet<QUuid>& ids, bool pinned);

    void moveToTrash(const QSet<QUuid>& ids, Date at);
    void trashUnprotected();
    void restore(const QSet<QUuid>& ids);
    // Every record in the recycle bin, or those deleted at or before `olderThan`.
    void emptyTrash(std::optional<Date> olderThan);
    void recordCopy(const QUuid& id, Date at);
    // Removes the records for good, in the recycle bin or not.
    void deleteEntries(const QSet<QUuid>& ids);
    void clearUnprotected();

    // The checked bytes of an image record's file.
    QByteArray imageData(const QUuid& id) const;

    static std::vector<std::string> normalizedTags(const std::vector<std::string>& tags);
    static void validateText(const std::string& text);
    static void validateImage(const QByteArray& data);
    std::filesystem::path imageURL(std::string_view name) const;

    // Tests watch the steps of a write and inject failures by throwing from the observer.
    void setStepObserver(ClipboardStoreFiles::StepObserver observer);

private:
    using Digests = std::map<QUuid, std::string, ClipboardStoreRules::IdentifierOrder>;
    struct NewImage {
        std::string fileName;
        QByteArray bytes;
    };

    void requireLoaded() const;
    // Sets one Boolean field of the listed records outside the trash, in one commit.
    void setFlag(const QSet<QUuid>& ids, bool Entry::*flag, bool value);
    std::vector<Entry> listing(bool includeTrash) const;
    Index acceptedIndex(const QByteArray& bytes, Digests& digests) const;

    template <class Body> auto withStoreLock(Body&& body) -> decltype(body());
    void commit(std::vector<Entry> list, const Digests& hashes, std::optional<NewImage> newImage);
    void commitLocked(std::vector<Entry> list, const Digests& hashes, std::optional<NewImage> newImage);
    std::optional<QByteArray> checkedIndex() const;
    std::int64_t pendingBytes(const std::map<std::string, std::string>& pending) const;
    void retryImageCleanupLocked();
    void preserveOlderVersion(const QByteArray& oldIndex);

    void modify(const QUuid& id, const std::function<void(Entry&)>& change);
    Entry recapture(std::vector<Entry> list, QUuid id, const std::optional<std::vector<std::string>>& tags);
    std::vector<Entry> retaining(std::vector<Entry> list, const QUuid& keeping) const;
    const std::string& textDigest(const Entry& entry);
    Date now() const { return clock_(); }
    void notify(ClipboardStoreFiles::Step step) const;

    const std::filesystem::path directory_;
    std::int64_t maxEntries_;
    std::int64_t maxBytes_;
    std::vector<Entry> items_;
    Digests imageHashes_;
    bool loaded_ = false;
    std::optional<std::string> indexHash_;
    std::int64_t loadedVersion_ = 3;
    std::map<std::string, std::string> pendingCleanup_;
    const RemoveImage removeImage_;
    std::optional<std::string> cleanupNotice_;
    const Clock clock_;
    // Canonical digests of record texts, made when a repeat is first looked for and kept by record.
    Digests textDigests_;
    ClipboardStoreFiles::StepObserver observer_;
    mutable std::recursive_mutex mutex_;
};

} // namespace zavo

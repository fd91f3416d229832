// Loading, the store lock and the commit: the persistent core every operation goes through.
#include "ClipboardStore/ClipboardHistoryStore.h"
#include "ClipboardStore/ClipboardStoreRules.h"
#include "ClipboardStore/ClipboardText.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace zavo {

namespace fs = std::filesystem;
namespace Files = ClipboardStoreFiles;
using Kind = ClipboardHistoryError::Kind;

namespace {

// Files that wait for deletion still occupy the disk; their sizes are trusted only this far.
constexpr std::int64_t maximumPendingTotal = 230'686'720;

// Lengths are counted in bytes, not characters, so "é" in UTF-8 uses two units of a title or text
// limit.
std::size_t utf8Length(const std::string& text) {
    return text.size();
}

} // namespace

// Decodes the bytes and then applies the store's own rules to each record. It is const and reports
// only through its result and `digests`, so load can throw the whole attempt away when a rule
// fails. It also reads every image file named by an entry, which ties acceptance to the state of
// the folder and not just to the index.
ClipboardHistoryIndex ClipboardHistoryStore::acceptedIndex(const QByteArray& bytes, Digests& digests) const {
    Index index = ClipboardIndexFormat::decode(bytes);
    if (index.version < 1 || index.version > 3 ||
        index.entries.size() > static_cast<std::size_t>(maximumEntries))
        throw ClipboardHistoryError(Kind::corruptIndex);

    const auto corrupt = [] {
        throw ClipboardHistoryError(Kind::corruptIndex);
    };
    QSet<QUuid> ids;
    std::set<std::string> names;
    // Checked after each addition, and each entry has already passed its own limit by then, so the
    // running sum stays small enough not to overflow.
    std::int64_t total = 0;
    for (const Entry& entry : index.entries) {
        if (ids.contains(entry.id))
            corrupt();
        ids.insert(entry.id);
        if (utf8Length(entry.title) > static_cast<std::size_t>(maximumTitleBytes))
            corrupt();
        // appendNumber refuses to write a date that is not finite, so an index accepted with one
        // could not be committed again.
        if (!std::isfinite(entry.createdAt.sinceReferenceDate) ||
            !std::isfinite(entry.updatedAt.sinceReferenceDate))
            corrupt();
        if (entry.byteCount < 1 || entry.copyCount < 0)
            corrupt();
        if (!entry.tags.empty()) {
            try {
                // Stored tags must already be in their normalized form; a difference is refused,
                // not repaired. The exception thrown by corrupt here is caught just below and
                // passed on unchanged, because its kind is not invalidTags.
                if (ClipboardText::normalizedTags(entry.tags) != entry.tags)
                    corrupt();
            } catch (const ClipboardHistoryError& error) {
                if (error.kind() == Kind::invalidTags)
                    corrupt();
                throw;
            }
        }
        if (entry.sourceName && utf8Length(*entry.sourceName) > static_cast<std::size_t>(maximumTitleBytes))
            corrupt();
        if ((entry.deletedAt && !std::isfinite(entry.deletedAt->sinceReferenceDate)) ||
            (entry.lastCopiedAt && !std::isfinite(entry.lastCopiedAt->sinceReferenceDate)))
            corrupt();
        if (entry.kind == ClipboardContentKind::text) {
            // A text entry has text and no image, and its count must match exactly: the text "né"
            // is stored with a byteCount of 3.
            if (!entry.text || entry.imageFileName || entry.byteCount > maximumTextBytes ||
                entry.byteCount != static_cast<std::int64_t>(utf8Length(*entry.text)))
                corrupt();
        } else {
            if (entry.text || !entry.imageFileName)
                corrupt();
            const fs::path location = imageURL(*entry.imageFileName);
            // insert reports false for a name seen before, so two entries cannot share one image
            // file.
            if (!names.insert(*entry.imageFileName).second || entry.byteCount > maximumImageBytes)
                corrupt();
            // A missing file is not allowed here, so readFile either returns bytes or throws and
            // the result can be used without a test. A missing image therefore surfaces as a
            // PlatformError, not as corruptIndex.
            const auto image = Files::readFile(location, Files::imageLimit, false);
            if (image->size() != entry.byteCount)
                corrupt();
            digests[entry.id] = Files::digest(*image);
        }
        total += entry.byteCount;
        if (total > maximumTotalBytes)
            corrupt();
    }

    if (index.pendingImageCleanup.size() > maximumPendingCleanup)
        corrupt();
    for (const auto& [name, digest] : index.pendingImageCleanup) {
        if (!Files::isSafeImageName(name))
            throw ClipboardHistoryError(Kind::unsafePath);
        // A name that an entry still uses must not be waiting for deletion as well, or one record
        // would be asking to keep the file that the other gives up.
        if (names.contains(name) || !Files::isDigestText(digest))
            corrupt();
    }
    return index;
}

// Reads the index and replaces the state in memory only after all of it was accepted.
// retryImageCleanup takes mutex_ again on the same thread, so the mutex has to be a recursive one.
std::vector<ClipboardHistoryEntry> ClipboardHistoryStore::load() {
    const std::lock_guard guard(mutex_);
    // Cleared first, so that a throw further down leaves the store marked as not loaded.
    loaded_ = false;
    Files::prepareDirectory(directory_, true);
    const auto bytes = Files::readFile(directory_ / Files::indexName, Files::indexLimit, true);
    if (!bytes) {
        items_.clear();
        imageHashes_.clear();
        pendingCleanup_.clear();
        // An absent hash records that no index existed; checkedIndex then expects the file to be
        // missing still.
        indexHash_.reset();
        loadedVersion_ = 3;
        cleanupNotice_.reset();
        textDigests_.clear();
        loaded_ = true;
        return {};
    }
    Digests digests;
    Index index = acceptedIndex(*bytes, digests);
    items_ = std::move(index.entries);
    imageHashes_ = std::move(digests);
    indexHash_ = Files::digest(*bytes);
    pendingCleanup_ = std::move(index.pendingImageCleanup);
    loadedVersion_ = index.version;
    textDigests_.clear();
    loaded_ = true;
    // Must follow loaded_ = true, since the clean-up returns at once on a store that is not
    // loaded. A failure in it becomes a notice and does not fail the load.
    retryImageCleanup();
    return listing(false);
}

// Runs the body while holding an exclusive flock on a separate lock file. The index itself could
// not serve, because each commit replaces it by a rename and a lock would stay with the old file.
template <class Body> auto ClipboardHistoryStore::withStoreLock(Body&& body) -> decltype(body()) {
    Files::prepareDirectory(directory_, false);
    const fs::path path = directory_ / Files::lockName;
    const ScopedDescriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid())
        throw PlatformError::fromErrno();
    struct stat status {};
    if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw ClipboardHistoryError(Kind::unsafePath);
    int locked = 0;
    do {
        // Waits until the present holder lets go; a signal that interrupts the wait only starts it
        // again.
        locked = ::flock(lock.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
        throw PlatformError::fromErrno();
    // Closing the descriptor on the way out releases the lock, also when the body throws.
    notify(Files::Step::lockTaken);
    return body();
}

void ClipboardHistoryStore::commit(std::vector<Entry> list, const Digests& hashes,
                                   std::optional<NewImage> newImage) {
    withStoreLock([&] { commitLocked(std::move(list), hashes, std::move(newImage)); });
}

// Compares the index on disk with the digest of the one last loaded or written. Both missing gives
// nothing, equal digests give the bytes, and any other combination means that somebody else
// created, changed or removed the file.
std::optional<QByteArray> ClipboardHistoryStore::checkedIndex() const {
    auto bytes = Files::readFile(directory_ / Files::indexName, Files::indexLimit, true);
    if (!bytes && !indexHash_)
        return bytes;
    if (bytes && indexHash_ && Files::digest(*bytes) == *indexHash_)
        return bytes;
    throw ClipboardHistoryError(Kind::changedOnDisk);
}

// Adds up the sizes of waiting files that are still in the folder; one that is already gone counts
// as zero.
std::int64_t ClipboardHistoryStore::pendingBytes(const std::map<std::string, std::string>& pending) const {
    std::int64_t total = 0;
    for (const auto& [name, digest] : pending) {
        const fs::path path = imageURL(name);
        const ScopedDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid()) {
            if (errno == ENOENT)
                continue;
            throw PlatformError::fromErrno();
        }
        struct stat status {};
        // The single size is tested before the sum, so the addition works on bounded numbers.
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size > maximumTotalBytes || total + status.st_size > maximumPendingTotal)
            throw ClipboardHistoryError(Kind::capacityExceeded);
        total += status.st_size;
    }
    return total;
}

// The caller must hold the store lock. The new list replaces items_ only after the index on disk
// was replaced, so a refused or failed change leaves the old list in force.
void ClipboardHistoryStore::commitLocked(std::vector<Entry> list, const Digests& hashes,
                                         std::optional<NewImage> newImage) {
    Files::prepareDirectory(directory_, false);
    // Checked before the clean-up, so that no file is removed on the strength of an outdated list.
    // The second read supplies the bytes as they are after the clean-up.
    checkedIndex();
    retryImageCleanupLocked();
    const std::optional<QByteArray> current = checkedIndex();

    std::map<std::string, std::string> pending = pendingCleanup_;
    // The views point into the strings of `list`, which must stay untouched until the loop over
    // items_ is done.
    std::unordered_set<std::string_view> kept;
    for (const Entry& entry : list) {
        if (entry.imageFileName)
            kept.insert(*entry.imageFileName);
    }
    for (const Entry& entry : items_) {
        if (!entry.imageFileName || kept.contains(*entry.imageFileName))
            continue;
        const auto digest = imageHashes_.find(entry.id);
        if (digest != imageHashes_.end())
            pending[*entry.imageFileName] = digest->second;
    }
    if (pending.size() > maximumPendingCleanup)
        throw ClipboardHistoryError(Kind::capacityExceeded);

    // A change may not grow the folder past the capacity, counting dropped files that are still there;
    // one that does not grow it, or grows it only by an image added while nothing waits for deletion,
    // may go on.
    std::int64_t newBytes = 0;
    for (const Entry& entry : list)
        newBytes += entry.byteCount;
    const std::int64_t newPending = pendingBytes(pending);
    if (newBytes > maxBytes_)
        throw ClipboardHistoryError(Kind::capacityExceeded);
    std::int64_t currentBytes = 0;
    for (const Entry& entry : items_)
        currentBytes += entry.byteCount;
    const std::int64_t currentPending = pendingBytes(pendingCleanup_);
    // With maxBytes_ 100, entries of 90 and nothing waiting, replacing a 30 byte image by one of
    // 35 gives 95 + 30 = 125. That exceeds 100 and 90 but not 100 + 35, so it passes; with any
    // file already waiting the allowance would be 0.
    const std::int64_t allowance = newImage && pendingCleanup_.empty() ? newImage->bytes.size() : 0;
    const std::int64_t occupied = newBytes + newPending;
    if (occupied > maxBytes_ && occupied > currentBytes + currentPending && occupied > maxBytes_ + allowance)
        throw ClipboardHistoryError(Kind::capacityExceeded);

    // The old bytes are handed over before version 3 replaces them; loadedVersion_ becomes 3
    // afterwards, so later commits skip this.
    if (current && (loadedVersion_ == 1 || loadedVersion_ == 2))
        preserveOlderVersion(*current);

    Index written{3, std::move(list), std::move(pending)};
    // encode can throw, so it runs before a new image is written and leaves no file behind.
    const QByteArray encoded = ClipboardIndexFormat::encode(written);

    std::optional<fs::path> writtenImage;
    if (newImage) {
        const fs::path location = imageURL(newImage->fileName);
        // Outside the try block on purpose: if the name already exists the exclusive creation
        // throws, and the existing file is not unlinked.
        Files::writePrivateFile(newImage->bytes, location);
        writtenImage = location;
    }
    bool flushed = false;
    try {
        if (writtenImage) {
            // The image's name must be as durable as the index that will name it.
            if (!Files::flushDirectory(directory_))
                throw PlatformError::fromErrno();
            notify(Files::Step::imageWritten);
        }
        flushed = Files::writeIndexAtomically(directory_, encoded, observer_);
    } catch (...) {
        // An exception here means the index was not replaced, so nothing names the new image.
        if (writtenImage)
            ::unlink(writtenImage->c_str());
        throw;
    }

    Digests keptHashes;
    for (const Entry& entry : written.entries) {
        const auto digest = hashes.find(entry.id);
        if (digest != hashes.end())
            keptHashes.insert(*digest);
    }
    QSet<QUuid> ids;
    for (const Entry& entry : written.entries)
        ids.insert(entry.id);
    // Text digests are kept only for entries that are still in the list.
    std::erase_if(textDigests_, [&](const auto& digest) { return !ids.contains(digest.first); });
    items_ = std::move(written.entries);
    imageHashes_ = std::move(keptHashes);
    // Taken from the bytes just written, so the next checkedIndex recognizes them without a new
    // load.
    indexHash_ = Files::digest(encoded);
    loadedVersion_ = 3;
    pendingCleanup_ = std::move(written.pendingImageCleanup);

    if (flushed) {
        retryImageCleanupLocked();
    } else if (!pendingCleanup_.empty()) {
        // The new index may not survive a power cut yet: the dropped images stay until a later clean-up.
        cleanupNotice_ = cleanupNoticeText;
    }
}

void ClipboardHistoryStore::retryImageCleanup() {
    const std::lock_guard guard(mutex_);
    if (!loaded_)
        return;
    try {
        withStoreLock([&] { retryImageCleanupLocked(); });
    } catch (const std::exception&) {
        cleanupNotice_ = cleanupNoticeText;
    }
}

} // namespace zavo

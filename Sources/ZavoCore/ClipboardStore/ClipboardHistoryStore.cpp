/*
 * Holds the clipboard records in memory and offers the calls that add, edit, flag, trash, delete
 * and read them. A call that changes records takes the mutex, checks that the store is loaded,
 * edits a copy of items_ and hands that copy to commit, so a check that throws on the way leaves
 * the held list untouched. Additions first look for a live record with the same digest and renew
 * it through recapture; otherwise the new record goes to the front and the list passes through the
 * retention rules. Private helpers such as modify, listing and textDigest take no lock themselves
 * and rely on the caller holding it.
 */
#include "ClipboardStore/ClipboardHistoryStore.h"

#include "ClipboardStore/ClipboardStoreRules.h"
#include "ClipboardStore/ClipboardText.h"
#include "Foundation/PlatformError.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unistd.h>

namespace zavo {

namespace fs = std::filesystem;
namespace Files = ClipboardStoreFiles;
using Kind = ClipboardHistoryError::Kind;

namespace {

// Returns a value because std::clamp returns a reference, which here would point at a parameter
// that ends with the call.
std::int64_t clamped(std::int64_t value, std::int64_t low, std::int64_t high) {
    return std::clamp(value, low, high);
}

// Serves source names as well as titles. The limit counts UTF-8 bytes, not characters: 1,024 bytes
// pass, 1,025 are refused.
void checkTitle(const std::string& text) {
    if (text.size() > static_cast<std::size_t>(ClipboardHistoryStore::maximumTitleBytes))
        throw ClipboardHistoryError(Kind::titleTooLong);
}

// Keeps an absent value distinct from an empty string, which goes through the conversion and stays
// present.
std::optional<std::string> validOptional(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return ClipboardText::validUtf8(*text);
}

// Records in the recycle bin count too, so trashing a record frees no capacity; only removing it
// from the list does.
std::int64_t totalBytes(const std::vector<ClipboardHistoryEntry>& list) {
    std::int64_t total = 0;
    for (const auto& entry : list)
        total += entry.byteCount;
    return total;
}

// The iterator points into the list passed in, so it must not be used once that list has been
// moved into commit.
std::vector<ClipboardHistoryEntry>::iterator find(std::vector<ClipboardHistoryEntry>& list, const QUuid& id) {
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.id == id; });
}

} // namespace

// Zero is accepted as a capacity here, whereas setCapacity raises anything below one to one.
ClipboardHistoryStore::ClipboardHistoryStore(fs::path directory, std::int64_t maxEntries,
                                             std::int64_t maxBytes, RemoveImage removeImage, Clock clock)
    : directory_(std::move(directory)), maxEntries_(clamped(maxEntries, 0, maximumEntries)),
      maxBytes_(clamped(maxBytes, 0, maximumTotalBytes)), removeImage_(std::move(removeImage)),
      clock_(std::move(clock)) {}

// A file that is already gone counts as a failure too, since unlink then reports ENOENT.
void ClipboardHistoryStore::removeFile(const fs::path& path) {
    if (::unlink(path.c_str()) != 0)
        throw PlatformError::fromErrno();
}

std::int64_t ClipboardHistoryStore::maxEntries() const {
    const std::lock_guard guard(mutex_);
    return maxEntries_;
}

std::int64_t ClipboardHistoryStore::maxBytes() const {
    const std::lock_guard guard(mutex_);
    return maxBytes_;
}

bool ClipboardHistoryStore::isLoaded() const {
    const std::lock_guard guard(mutex_);
    return loaded_;
}

std::int64_t ClipboardHistoryStore::loadedVersion() const {
    const std::lock_guard guard(mutex_);
    return loadedVersion_;
}

std::optional<std::string> ClipboardHistoryStore::cleanupNotice() const {
    const std::lock_guard guard(mutex_);
    return cleanupNotice_;
}

void ClipboardHistoryStore::setStepObserver(Files::StepObserver observer) {
    const std::lock_guard guard(mutex_);
    observer_ = std::move(observer);
}

// Takes no lock and lets whatever the observer throws pass to the caller, which is how an injected
// failure reaches the running write.
void ClipboardHistoryStore::notify(Files::Step step) const {
    if (observer_)
        observer_(step);
}

std::vector<std::string> ClipboardHistoryStore::normalizedTags(const std::vector<std::string>& tags) {
    return ClipboardText::normalizedTags(tags);
}

// The limit is inclusive and counts bytes. Callers in the store pass text that has already been
// through validUtf8, so the size checked is the size stored.
void ClipboardHistoryStore::validateText(const std::string& text) {
    if (text.empty())
        throw ClipboardHistoryError(Kind::emptyPayload);
    if (text.size() > static_cast<std::size_t>(maximumTextBytes))
        throw ClipboardHistoryError(Kind::textTooLarge);
}

void ClipboardHistoryStore::validateImage(const QByteArray& data) {
    if (data.isEmpty())
        throw ClipboardHistoryError(Kind::emptyPayload);
    if (data.size() > maximumImageBytes)
        throw ClipboardHistoryError(Kind::imageTooLarge);
}

fs::path ClipboardHistoryStore::imageURL(std::string_view name) const {
    return Files::imageURL(directory_, name);
}

// Reads loaded_ without locking, so the caller must already hold the mutex.
void ClipboardHistoryStore::requireLoaded() const {
    if (!loaded_)
        throw ClipboardHistoryError(Kind::notLoaded);
}

// Sorts a copy, as items_ keeps its own order with new records placed in front. It does not check
// for a loaded store, so the result before the first load is empty rather than an error.
std::vector<ClipboardHistoryEntry> ClipboardHistoryStore::listing(bool includeTrash) const {
    std::vector<Entry> result;
    result.reserve(items_.size());
    for (const Entry& entry : items_) {
        if (includeTrash || !entry.isInTrash())
            result.push_back(entry);
    }
    std::sort(result.begin(), result.end(), ClipboardStoreRules::listsBefore);
    return result;
}

std::vector<ClipboardHistoryEntry> ClipboardHistoryStore::entries(bool includeTrash) const {
    const std::lock_guard guard(mutex_);
    return listing(includeTrash);
}

// Refuses a limit that the present records exceed instead of evicting any, and recycle bin records
// count towards both limits. Both checks come before the two assignments, so a refusal leaves the
// old pair in force. A request for 0 entries becomes 1 and one for 900 becomes 500. Only memory
// changes here; nothing is committed.
void ClipboardHistoryStore::setCapacity(std::int64_t maxEntries, std::int64_t maxBytes) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    const std::int64_t entryCapacity = clamped(maxEntries, 1, maximumEntries);
    if (static_cast<std::int64_t>(items_.size()) > entryCapacity)
        throw ClipboardHistoryError(Kind::capacityExceeded);
    const std::int64_t byteCapacity = clamped(maxBytes, 1, maximumTotalBytes);
    if (totalBytes(items_) > byteCapacity)
        throw ClipboardHistoryError(Kind::capacityExceeded);
    maxEntries_ = entryCapacity;
    maxBytes_ = byteCapacity;
}

std::vector<ClipboardHistoryEntry> ClipboardHistoryStore::retaining(std::vector<Entry> list,
                                                                    const QUuid& keeping) const {
    return ClipboardStoreRules::retaining(std::move(list), keeping, maxEntries_, maxBytes_);
}

// The entry must have a text, as it is dereferenced unchecked. The cache is keyed by record id and
// does not notice a changed text, so whoever changes one must erase its digest, as update does.
// The returned reference stays valid until that map element is erased.
const std::string& ClipboardHistoryStore::textDigest(const Entry& entry) {
    auto found = textDigests_.find(entry.id);
    if (found == textDigests_.end())
        found = textDigests_.emplace(entry.id, ClipboardText::canonicalDigest(*entry.text)).first;
    return found->second;
}

// The id is taken by value because callers pass the id of an element of items_, a reference that
// would not survive the list being replaced. An absent tag list leaves the record's tags alone,
// while an empty one clears them.
ClipboardHistoryEntry ClipboardHistoryStore::recapture(std::vector<Entry> list, QUuid id,
                                                       const std::optional<std::vector<std::string>>& tags) {
    const auto found = find(list, id);
    if (found == list.end())
        throw ClipboardHistoryError(Kind::entryNotFound);
    found->updatedAt = now();
    if (tags) {
        // New tags replace the old ones; nothing grew, so nothing is evicted.
        found->tags = *tags;
        // Copied before the move below, after which found no longer refers to a usable list.
        const Entry renewed = *found;
        commit(std::move(list), imageHashes_, std::nullopt);
        return renewed;
    }
    const Entry renewed = *found;
    commit(retaining(std::move(list), id), imageHashes_, std::nullopt);
    return renewed;
}

ClipboardHistoryEntry
ClipboardHistoryStore::addText(const std::string& givenText, const std::string& givenTitle,
                               const std::optional<std::string>& givenSource,
                               const std::optional<std::vector<std::string>>& givenTags) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    // Conversion comes before validation because it may change the length; the limit, the digest
    // and byteCount must all refer to the text that is stored.
    const std::string text = ClipboardText::validUtf8(givenText);
    validateText(text);
    const std::string title = ClipboardText::validUtf8(givenTitle);
    const auto sourceName = validOptional(givenSource);
    checkTitle(title);
    if (sourceName)
        checkTitle(*sourceName);
    std::optional<std::vector<std::string>> tags;
    if (givenTags)
        tags = normalizedTags(*givenTags);

    // Repeats are recognised by canonical digest, not by comparing the strings. Records in the
    // recycle bin are passed over, so copying a trashed text again creates a new record and leaves
    // the trashed one where it is.
    const std::string digest = ClipboardText::canonicalDigest(text);
    for (const Entry& entry : items_) {
        if (!entry.isInTrash() && entry.kind == ClipboardContentKind::text && entry.text &&
            textDigest(entry) == digest)
            return recapture(items_, entry.id, tags);
    }

    // One clock reading serves both time fields, so a new record starts with equal times.
    const Date time = now();
    Entry entry = Entry::make(QUuid::createUuid(), ClipboardContentKind::text,
                              title.empty() ? ClipboardText::defaultTitle(text) : title, text, std::nullopt,
                              time, time, false, false, static_cast<std::int64_t>(text.size()), sourceName,
                              tags.value_or(std::vector<std::string>{}));
    std::vector<Entry> list;
    list.reserve(items_.size() + 1);
    list.push_back(entry);
    list.insert(list.end(), items_.begin(), items_.end());
    commit(retaining(std::move(list), entry.id), imageHashes_, std::nullopt);
    // Cached only after the commit has succeeded, so a failed addition leaves no digest for a
    // record that does not exist.
    textDigests_[entry.id] = digest;
    return entry;
}

ClipboardHistoryEntry
ClipboardHistoryStore::addImage(const QByteArray& data, const std::string& givenTitle,
                                const std::optional<std::string>& givenSource,
                                const std::optional<std::vector<std::string>>& givenTags) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    validateImage(data);
    const std::string title = ClipboardText::validUtf8(givenTitle);
    const auto sourceName = validOptional(givenSource);
    checkTitle(title);
    if (sourceName)
        checkTitle(*sourceName);
    std::optional<std::vector<std::string>> tags;
    if (givenTags)
        tags = normalizedTags(*givenTags);

    // The digest covers the raw bytes, so the same picture encoded differently is a different
    // image and gets its own record.
    const std::string digest = Files::digest(data);
    for (const Entry& entry : items_) {
        if (entry.isInTrash() || entry.kind != ClipboardContentKind::image)
            continue;
        // A record without a held digest cannot match and is treated as different.
        const auto held = imageHashes_.find(entry.id);
        if (held != imageHashes_.end() && held->second == digest)
            return recapture(items_, entry.id, tags);
    }

    const Date time = now();
    // The file name is generated separately from the record id, which lets replaceImage give the
    // same record a new file later.
    const std::string fileName = Files::freshUuidText() + ".png";
    Entry entry = Entry::make(QUuid::createUuid(), ClipboardContentKind::image,
                              title.empty() ? "Image" : title, std::nullopt, fileName, time, time, false,
                              false, data.size(), sourceName, tags.value_or(std::vector<std::string>{}));
    std::vector<Entry> list;
    list.reserve(items_.size() + 1);
    list.push_back(entry);
    list.insert(list.end(), items_.begin(), items_.end());
    // The digest is added to a copy, so imageHashes_ keeps its content if the commit fails.
    Digests hashes = imageHashes_;
    hashes[entry.id] = digest;
    commit(retaining(std::move(list), entry.id), std::move(hashes), NewImage{fileName, data});
    return entry;
}

// An absent text or tag list leaves that field as it is, but the title is always replaced, and an
// empty one is stored without the default that addText would choose. Recycle bin records can be
// edited too, and the new text is not compared with other records.
void ClipboardHistoryStore::update(const QUuid& id, const std::string& givenTitle,
                                   const std::optional<std::string>& givenText,
                                   const std::optional<std::vector<std::string>>& givenTags) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    const std::string title = ClipboardText::validUtf8(givenTitle);
    checkTitle(title);
    std::vector<Entry> list = items_;
    const auto found = find(list, id);
    if (found == list.end())
        throw ClipboardHistoryError(Kind::entryNotFound);
    if (givenText) {
        if (found->kind != ClipboardContentKind::text)
            throw ClipboardHistoryError(Kind::wrongContentKind);
        std::string text = ClipboardText::validUtf8(*givenText);
        validateText(text);
        found->byteCount = static_cast<std::int64_t>(text.size());
        found->text = std::move(text);
        // Growth beyond the limit is refused rather than making room by evicting other records.
        // With a limit of 100 bytes and records of 60 and 30, changing the second to 40 bytes fits
        // exactly, while 41 gives 101 and throws.
        if (totalBytes(list) > maxBytes_)
            throw ClipboardHistoryError(Kind::capacityExceeded);
    }
    if (givenTags)
        found->tags = normalizedTags(*givenTags);
    found->title = title;
    found->updatedAt = now();
    commit(std::move(list), imageHashes_, std::nullopt);
    // Erased after the commit so that a failed one keeps the digest that still matches the old
    // text. The next search for a repeat computes the new one.
    if (givenText)
        textDigests_.erase(id);
}

void ClipboardHistoryStore::replaceImage(const QUuid& id, const QByteArray& data,
                                         const std::string& givenTitle) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    validateImage(data);
    const std::string title = ClipboardText::validUtf8(givenTitle);
    checkTitle(title);
    std::vector<Entry> list = items_;
    const auto found = find(list, id);
    if (found == list.end())
        throw ClipboardHistoryError(Kind::entryNotFound);
    if (found->kind != ClipboardContentKind::image)
        throw ClipboardHistoryError(Kind::wrongContentKind);
    // A fresh name keeps the old file from being overwritten, so the index on disk goes on naming
    // an intact image until the new index takes its place.
    const std::string fileName = Files::freshUuidText() + ".png";
    found->imageFileName = fileName;
    found->byteCount = data.size();
    found->title = title;
    found->updatedAt = now();
    Digests hashes = imageHashes_;
    hashes[id] = Files::digest(data);
    if (totalBytes(list) > maxBytes_)
        throw ClipboardHistoryError(Kind::capacityExceeded);
    commit(std::move(list), std::move(hashes), NewImage{fileName, data});
}

// The caller must hold the mutex. The change is applied to a copy, so one that throws leaves the
// held record alone. Records in the recycle bin are accepted.
void ClipboardHistoryStore::modify(const QUuid& id, const std::function<void(Entry&)>& change) {
    requireLoaded();
    std::vector<Entry> list = items_;
    const auto found = find(list, id);
    if (found == list.end())
        throw ClipboardHistoryError(Kind::entryNotFound);
    change(*found);
    commit(std::move(list), imageHashes_, std::nullopt);
}

// Unlike the overload for sets, this one renews updatedAt, also reaches records in the recycle bin
// and throws when the id is unknown.
void ClipboardHistoryStore::setFavorite(const QUuid& id, bool favorite) {
    const std::lock_guard guard(mutex_);
    modify(id, [&](Entry& entry) {
        entry.isFavorite = favorite;
        entry.updatedAt = now();
    });
}

void ClipboardHistoryStore::setPinned(const QUuid& id, bool pinned) {
    const std::lock_guard guard(mutex_);
    modify(id, [&](Entry& entry) {
        entry.isPinned = pinned;
        entry.updatedAt = now();
    });
}

void ClipboardHistoryStore::setFavorite(const QSet<QUuid>& ids, bool favorite) {
    setFlag(ids, &Entry::isFavorite, favorite);
}

void ClipboardHistoryStore::setPinned(const QSet<QUuid>& ids, bool pinned) {
    setFlag(ids, &Entry::isPinned, pinned);
}

// Ids without a record are ignored. An empty set returns before any file work, but a set that
// matches nothing still causes a commit. Leaving updatedAt alone is what keeps the listing
// position.
void ClipboardHistoryStore::setFlag(const QSet<QUuid>& ids, bool Entry::*flag, bool value) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    if (ids.isEmpty())
        return;
    std::vector<Entry> list = items_;
    for (Entry& entry : list) {
        if (!entry.isInTrash() && ids.contains(entry.id))
            entry.*flag = value;
    }
    commit(std::move(list), imageHashes_, std::nullopt);
}

// Records already in the recycle bin keep their first deletion time, so trashing them again does
// not postpone their removal by emptyTrash.
void ClipboardHistoryStore::moveToTrash(const QSet<QUuid>& ids, Date at) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    std::vector<Entry> list = items_;
    for (Entry& entry : list) {
        if (!entry.isInTrash() && ids.contains(entry.id))
            entry.deletedAt = at;
    }
    commit(std::move(list), imageHashes_, std::nullopt);
}

// The lock is held from the selection to the commit so that no other call can change a record's
// protection in between. moveToTrash locks again on the same thread, which works only because the
// mutex is recursive. It also makes the loaded check: before a load the selection is empty and
// that call throws.
void ClipboardHistoryStore::trashUnprotected() {
    const std::lock_guard guard(mutex_);
    QSet<QUuid> ids;
    for (const Entry& entry : items_) {
        if (!entry.isInTrash() && !entry.isFavorite && !entry.isPinned)
            ids.insert(entry.id);
    }
    moveToTrash(ids, now());
}

// Needs no capacity check, because trashed records were already counted in the entry and byte
// totals.
void ClipboardHistoryStore::restore(const QSet<QUuid>& ids) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    std::vector<Entry> list = items_;
    for (Entry& entry : list) {
        if (ids.contains(entry.id))
            entry.deletedAt.reset();
    }
    commit(std::move(list), imageHashes_, std::nullopt);
}

// Favourite and pinned records in the bin are removed as well. The order of the conditions
// matters, as deletedAt may be dereferenced only for a trashed record.
void ClipboardHistoryStore::emptyTrash(std::optional<Date> olderThan) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    std::vector<Entry> list = items_;
    std::erase_if(list, [&](const Entry& entry) {
        return entry.isInTrash() && (!olderThan || *entry.deletedAt <= *olderThan);
    });
    commit(std::move(list), imageHashes_, std::nullopt);
}

void ClipboardHistoryStore::recordCopy(const QUuid& id, Date at) {
    const std::lock_guard guard(mutex_);
    modify(id, [&](Entry& entry) {
        // The count stops at the largest value, since incrementing a signed integer beyond it is
        // undefined behaviour.
        if (entry.copyCount < std::numeric_limits<std::int64_t>::max())
            ++entry.copyCount;
        entry.lastCopiedAt = at;
        entry.updatedAt = now();
    });
}

// Protection does not count here: favourite and pinned records go too. Unknown ids are ignored.
void ClipboardHistoryStore::deleteEntries(const QSet<QUuid>& ids) {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    std::vector<Entry> list = items_;
    std::erase_if(list, [&](const Entry& entry) { return ids.contains(entry.id); });
    commit(std::move(list), imageHashes_, std::nullopt);
}

// Deletes outright, including unprotected records already in the recycle bin, whereas
// trashUnprotected only marks live ones as deleted.
void ClipboardHistoryStore::clearUnprotected() {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    std::vector<Entry> list = items_;
    std::erase_if(list, [](const Entry& entry) { return !entry.isFavorite && !entry.isPinned; });
    commit(std::move(list), imageHashes_, std::nullopt);
}

// The mutex stays held during the file read, so no other call on this store can replace or delete
// the image between the lookup and the digest check.
QByteArray ClipboardHistoryStore::imageData(const QUuid& id) const {
    const std::lock_guard guard(mutex_);
    requireLoaded();
    const auto found =
        std::find_if(items_.begin(), items_.end(), [&](const Entry& entry) { return entry.id == id; });
    if (found == items_.end())
        throw ClipboardHistoryError(Kind::entryNotFound);
    if (found->kind != ClipboardContentKind::image || !found->imageFileName)
        throw ClipboardHistoryError(Kind::wrongContentKind);
    Files::prepareDirectory(directory_, false);
    // The result is dereferenced at once, so the last argument has to be false: with true, a
    // missing file yields an empty optional.
    const QByteArray bytes = *Files::readFile(imageURL(*found->imageFileName), Files::imageLimit, false);
    const auto held = imageHashes_.find(id);
    // The size is compared first because it is cheap and spares hashing a file that cannot match.
    // A record without a held digest is refused as well, as its bytes could not be checked.
    if (bytes.size() != found->byteCount || held == imageHashes_.end() ||
        Files::digest(bytes) != held->second)
        throw ClipboardHistoryError(Kind::corruptIndex);
    return bytes;
}

} // namespace zavo

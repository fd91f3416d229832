/*
 * Finds decoded images in two steps: a sticker id leads to the digest of its bytes, and the digest
 * to the entry holding the image, so ids with equal bytes share one entry. A lookup tries the id,
 * then the digest, then decodes, taking lock_ anew for each step. The generation counter tells it
 * whether a trim came in between. A DecodingSession stands in front of the cache for one pass and
 * counts down the uses of each distinct PNG.
 */
#include "Rendering/StickerImageCache.h"

#include "Rendering/SceneRenderer.h"

#include <QCryptographicHash>
#include <algorithm>

namespace zavo {

namespace {

// An entry keeps both the pixels and the PNG, so both count: 400 bytes per line, 50 lines and a
// PNG of 2000 bytes cost 22000. The cast comes first so that the product is computed in 64 bits.
std::int64_t costOf(const QImage& image, const QByteArray& png) {
    return static_cast<std::int64_t>(image.bytesPerLine()) * image.height() + png.size();
}

} // namespace

StickerImageCache::StickerImageCache(std::int64_t budget, Decoder decode)
    : decode_(std::move(decode)), budget_(std::max<std::int64_t>(budget, 0)) {}

StickerImageCache& StickerImageCache::shared() {
    static StickerImageCache cache(sharedBudget, [](const QByteArray& png) {
        return SceneRenderer::decodeImage(png, SceneRenderer::maximumDecodedBytes);
    });
    return cache;
}

QByteArray StickerImageCache::digest(const QByteArray& png) {
    return QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex();
}

QImage StickerImageCache::image(const QUuid& id, const QByteArray& png) {
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        // Comparing the bytes is cheaper than hashing them again.
        const auto alias = aliases_.constFind(id);
        if (alias != aliases_.cend()) {
            const auto entry = entries_.constFind(*alias);
            // An id whose bytes have changed fails the comparison and goes on to the digest.
            if (entry != entries_.cend() && entry->data == png)
                return *cachedImage(*alias, id, true);
        }
        // Read under the lock, so that a trim from here on makes the later comparisons differ.
        generation = generation_;
    }

    const QByteArray key = digest(png);
    {
        std::lock_guard guard(lock_);
        // After a trim the hit is still returned, but the id is not remembered.
        if (auto hit = cachedImage(key, id, generation == generation_))
            return *hit;
    }

    // One decode at a time across the process; look again under the decoding lock, since another thread
    // may have decoded the same bytes while this one waited.
    std::lock_guard decoding(decodingLock_);
    {
        std::lock_guard guard(lock_);
        if (auto hit = cachedImage(key, id, generation == generation_))
            return *hit;
    }
    // Runs without lock_, so hits on other threads need not wait for it. If it throws, the maps
    // are still untouched.
    QImage image = decode_(png);

    std::lock_guard guard(lock_);
    // A trim since this lookup began may have dropped this very image; do not bring it back.
    if (generation != generation_)
        return image;
    const std::int64_t cost = costOf(image, png);
    // The old alias names other bytes or a dropped entry, so it goes even when the new image is
    // too large to keep.
    aliases_.remove(id);
    // Also keeps the eviction target below from being negative.
    if (cost > budget_)
        return image;
    evict(budget_ - cost);
    // Eviction bounds only the bytes; many small images reach this limit first.
    if (entries_.size() >= maximumEntries)
        removeLeastRecentlyUsed();
    // Entries are inserted only under decodingLock_, and the key was looked up since it was taken,
    // so this replaces no entry whose cost is already in bytes_.
    entries_.insert(key, Entry{image, png, cost, ++clock_});
    remember(id, key);
    bytes_ += cost;
    return image;
}

std::optional<QImage> StickerImageCache::cachedImage(const QByteArray& digest, const QUuid& id,
                                                     bool rememberAlias) {
    const auto entry = entries_.find(digest);
    if (entry == entries_.end())
        return std::nullopt;
    entry->used = ++clock_;
    if (rememberAlias)
        remember(id, digest);
    return entry->image;
}

void StickerImageCache::remember(const QUuid& id, const QByteArray& digest) {
    // Which alias goes is arbitrary; losing one costs its id only another hash. Overwriting a
    // known id needs no room.
    if (!aliases_.contains(id) && aliases_.size() >= maximumAliases)
        aliases_.erase(aliases_.begin());
    aliases_.insert(id, digest);
}

void StickerImageCache::removeLeastRecentlyUsed() {
    const auto oldest = std::min_element(entries_.cbegin(), entries_.cend(),
                                         [](const Entry& a, const Entry& b) { return a.used < b.used; });
    if (oldest != entries_.cend())
        remove(oldest.key());
}

void StickerImageCache::evict(std::int64_t target) {
    while (bytes_ > target && !entries_.isEmpty())
        removeLeastRecentlyUsed();
}

void StickerImageCache::remove(const QByteArray& digest) {
    // Copied: `digest` may refer to a key of the entry about to go.
    const QByteArray key = digest;
    const auto entry = entries_.constFind(key);
    if (entry != entries_.cend()) {
        bytes_ -= entry->cost;
        entries_.erase(entry);
    }
    aliases_.removeIf([&](const auto& alias) { return alias.value() == key; });
}

void StickerImageCache::trim(const QSet<QUuid>& inUse) {
    std::lock_guard guard(lock_);
    ++generation_;
    // Aliases go first, because the ones left decide which entries stay: if A and B share a PNG
    // and only B is in use, A's alias goes and the entry remains.
    aliases_.removeIf([&](const auto& alias) { return !inUse.contains(alias.key()); });
    QSet<QByteArray> reached;
    for (const QByteArray& target : std::as_const(aliases_))
        reached.insert(target);
    entries_.removeIf([&](const auto& entry) {
        if (reached.contains(entry.key()))
            return false;
        bytes_ -= entry.value().cost;
        return true;
    });
}

StickerImageCache::Statistics StickerImageCache::statistics() const {
    std::lock_guard guard(lock_);
    return {bytes_, entries_.size(), aliases_.size()};
}

StickerImageCache::DecodingSession::DecodingSession(StickerImageCache& cache, const QList<Sticker>& stickers)
    : cache_(cache) {
    QHash<QByteArray, std::shared_ptr<Resource>> byBytes;
    for (const Sticker& sticker : stickers) {
        auto& resource = byBytes[sticker.png];
        if (!resource)
            resource = std::make_shared<Resource>(Resource{sticker.png, 0, std::nullopt});
        // Counts stickers, not distinct images, so it equals the number of draws expected.
        ++resource->remaining;
        objects_.insert(sticker.id, resource);
    }
}

QImage StickerImageCache::DecodingSession::image(const Sticker& sticker) {
    const auto found = objects_.constFind(sticker.id);
    // Stickers that were not listed, have other bytes or are drawn more often than counted go
    // straight to the cache.
    if (found == objects_.cend() || (*found)->data != sticker.png || (*found)->remaining <= 0)
        return cache_.image(sticker);
    Resource& resource = **found;
    QImage image = resource.image ? *resource.image : cache_.image(sticker);
    // With three stickers on one PNG, the first call fetches and holds the image, the second
    // reuses it, and the third returns it and lets it go.
    if (--resource.remaining == 0)
        resource.image.reset();
    else
        resource.image = image;
    return image;
}

} // namespace zavo

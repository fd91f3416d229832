#pragma once

#include "Document/Sticker.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zavo {

// The one process-wide place where sticker images are decoded. Each distinct PNG is decoded once and
// shared by every sticker, version and window that shows it, within a byte budget. Safe to use from any
// thread.
class StickerImageCache {
public:
    using Decoder = std::function<QImage(const QByteArray& png)>;

    static constexpr std::int64_t sharedBudget = 134'217'728;
    static constexpr qsizetype maximumEntries = 256;
    static constexpr qsizetype maximumAliases = 4'096;

    // A negative budget counts as 0. `decode` throws to refuse an image.
    StickerImageCache(std::int64_t budget, Decoder decode);
    StickerImageCache(const StickerImageCache&) = delete;
    StickerImageCache& operator=(const StickerImageCache&) = delete;

    // Decodes PNG bytes under the codec's safety limits.
    static StickerImageCache& shared();

    // Throws what the decoder throws; nothing is cached or remembered then.
    QImage image(const Sticker& sticker) { return image(sticker.id, sticker.png); }
    QImage image(const QUuid& id, const QByteArray& png);

    // Drops every image that the given sticker ids do not reach. A lookup already running when this is
    // called neither remembers its id nor caches what it decodes.
    void trim(const QSet<QUuid>& inUse);

    struct Statistics {
        std::int64_t bytes = 0;
        qsizetype entries = 0;
        qsizetype aliases = 0;
    };
    Statistics statistics() const;

    // The SHA-256 of the bytes as 64 lower-case hexadecimal characters.
    static QByteArray digest(const QByteArray& png);

    // Holds the images of one rendering pass exactly as long as the pass still needs them, so that a PNG
    // drawn by several stickers is fetched once even when the cache cannot keep it. Used by one thread.
    class DecodingSession {
    public:
        DecodingSession(StickerImageCache& cache, const QList<Sticker>& stickers);
        QImage image(const Sticker& sticker);

    private:
        struct Resource {
            QByteArray data;
            int remaining = 0;
            std::optional<QImage> image;
        };
        StickerImageCache& cache_;
        QHash<QUuid, std::shared_ptr<Resource>> objects_;
    };

private:
    struct Entry {
        QImage image;
        QByteArray data;
        std::int64_t cost = 0;
        std::uint64_t used = 0;
    };

    // All of these run with lock_ held.
    std::optional<QImage> cachedImage(const QByteArray& digest, const QUuid& id, bool rememberAlias);
    void remember(const QUuid& id, const QByteArray& digest);
    void evict(std::int64_t target);
    void remove(const QByteArray& digest);
    void removeLeastRecentlyUsed();

    // Order: decodingLock_ before lock_. lock_ is never held while hashing or decoding.
    mutable std::mutex lock_;
    std::mutex decodingLock_;
    const Decoder decode_;
    QHash<QByteArray, Entry> entries_;
    QHash<QUuid, QByteArray> aliases_;
    const std::int64_t budget_;
    std::int64_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace zavo

/*
 * Checks StickerImageCache through a decoder that counts its calls, so a hit or a miss shows as a
 * decode count. The cache keeps one entry per distinct PNG and one alias per sticker id pointing
 * at it; its statistics expose both, along with the bytes held. Made-up PNG bytes give each image
 * a known cost, from which the evictions can be worked out. In each test the decoder is declared
 * before the cache, because the cache's decode function points back into it.
 */
#include "Foundation/CoreError.h"
#include "ImageSamples.h"
#include "Rendering/StickerImageCache.h"

#include <QMap>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace zavo;

namespace {

// Stand-in PNG bytes: "<width>:<tag>" decodes to a width x 1 image of colour `tag`. Each such image costs
// 4 * width bytes plus the length of these bytes.
QByteArray fakePng(int width, int tag) {
    return QByteArray::number(width) + ':' + QByteArray::number(tag);
}

// Tags must stay within 0 to 255 to be read back, since qRgb keeps only the low eight bits.
int tagOf(const QImage& image) {
    return qRed(image.pixel(0, 0));
}

// Counts decodes per PNG; "bad" bytes fail.
struct CountingDecoder {
    std::mutex lock;
    QMap<QByteArray, int> decodes;
    // Optional hook run in the middle of a decode. It is called after the lock is released, so it
    // may call back into the cache or this counter.
    std::function<void()> during;

    StickerImageCache::Decoder decoder() {
        return [this](const QByteArray& png) {
            {
                std::lock_guard guard(lock);
                // Counted before the bytes are checked, so failed decodes show up too.
                ++decodes[png];
            }
            if (during)
                during();
            const auto parts = png.split(':');
            if (parts.size() != 2)
                throw CoreError::invalidImage();
            QImage image(parts[0].toInt(), 1, QImage::Format_ARGB32);
            image.fill(qRgb(parts[1].toInt(), 0, 0));
            return image;
        };
    }
    int count(const QByteArray& png) {
        std::lock_guard guard(lock);
        return decodes.value(png);
    }
};

// The default gives each sticker a new id; passing an existing one stands for a sticker whose
// bytes have changed.
Sticker sticker(const QByteArray& png, QUuid id = QUuid::createUuid()) {
    Sticker s(png, Rect(0, 0, 10, 10), 1, false, true, true);
    s.id = id;
    return s;
}

} // namespace

TEST(StickerImageCache, SharesOneDecodePerDistinctPng) {
    CountingDecoder decoder;
    StickerImageCache cache(1'000'000, decoder.decoder());
    const QByteArray png = fakePng(10, 7);
    const Sticker first = sticker(png);
    const Sticker second = sticker(png);

    EXPECT_EQ(tagOf(cache.image(first)), 7);
    EXPECT_EQ(tagOf(cache.image(second)), 7);
    EXPECT_EQ(tagOf(cache.image(first)), 7);
    EXPECT_EQ(decoder.count(png), 1);
    EXPECT_EQ(cache.statistics().entries, 1);
    EXPECT_EQ(cache.statistics().aliases, 2);
    // 10 pixels of 4 bytes are 40, plus the 4 bytes of "10:7".
    EXPECT_EQ(cache.statistics().bytes, 40 + png.size());

    // New bytes under an old id are looked up by their own digest.
    const Sticker changed = sticker(fakePng(10, 8), first.id);
    EXPECT_EQ(tagOf(cache.image(changed)), 8);
    EXPECT_EQ(tagOf(cache.image(first)), 7);
    EXPECT_EQ(decoder.count(png), 1);
    // The alias of first.id was pointed at the new bytes and then back again, so no third one
    // appears. The old entry stayed throughout, which is why its PNG was not decoded again.
    EXPECT_EQ(cache.statistics().aliases, 2);

    EXPECT_EQ(StickerImageCache::digest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(StickerImageCache, PassesOnDecoderErrorsAndCachesNothing) {
    CountingDecoder decoder;
    StickerImageCache cache(1'000'000, decoder.decoder());
    const Sticker bad = sticker("bad");
    // The second attempt shows that a failure is not remembered: the decoder is asked again.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(cache.image(bad), CoreError);
    EXPECT_EQ(decoder.count("bad"), 2);
    EXPECT_EQ(cache.statistics().entries, 0);
    EXPECT_EQ(cache.statistics().aliases, 0);

    // The shared cache decodes real PNG and refuses anything else with the codec's error.
    const QByteArray png = test::encoded(test::tracedImage(3, 2));
    EXPECT_EQ(StickerImageCache::shared().image(sticker(png)).size(), QSize(3, 2));
    EXPECT_THROW(StickerImageCache::shared().image(sticker("not a png")), CoreError);
}

TEST(StickerImageCache, EvictsTheLeastRecentlyUsedAtEachCap) {
    {
        // Budget: each image costs 404 + 5 bytes, so two fit into 1,000.
        CountingDecoder decoder;
        StickerImageCache cache(1'000, decoder.decoder());
        const Sticker a = sticker(fakePng(101, 1)), b = sticker(fakePng(101, 2)),
                      c = sticker(fakePng(101, 3));
        cache.image(a);
        cache.image(b);
        // Using a again leaves b as the oldest, so c, which would bring the total to 1,227 bytes,
        // pushes out b and not a.
        cache.image(a);
        cache.image(c);
        EXPECT_EQ(cache.statistics().entries, 2);
        EXPECT_EQ(cache.statistics().bytes, 2 * 409);
        EXPECT_EQ(cache.statistics().aliases, 2); // b's went with its entry
        cache.image(a);
        EXPECT_EQ(decoder.count(a.png), 1);
        cache.image(b);
        EXPECT_EQ(decoder.count(b.png), 2);

        // Alone above the budget: decoded every time, never cached.
        const Sticker huge = sticker(fakePng(1'000, 4));
        // This image costs 4,000 + 6 bytes. It must not push out the two smaller entries either,
        // as the entry count below shows.
        cache.image(huge);
        cache.image(huge);
        EXPECT_EQ(decoder.count(huge.png), 2);
        EXPECT_EQ(cache.statistics().entries, 2);
    }
    {
        CountingDecoder decoder;
        StickerImageCache cache(StickerImageCache::sharedBudget, decoder.decoder());
        std::vector<Sticker> stickers;
        // Runs one past the cap, so the last insertion evicts stickers[0]. The images are one
        // pixel each to keep the byte budget out of play.
        for (int i = 0; i <= StickerImageCache::maximumEntries; ++i) {
            stickers.push_back(sticker(fakePng(1, i)));
            cache.image(stickers.back());
        }
        EXPECT_EQ(cache.statistics().entries, StickerImageCache::maximumEntries);
        // Checked before stickers[0], whose new decode evicts the oldest entry and could otherwise
        // take this one.
        cache.image(stickers[1]);
        EXPECT_EQ(decoder.count(stickers[1].png), 1);
        cache.image(stickers[0]);
        EXPECT_EQ(decoder.count(stickers[0].png), 2);
    }
    {
        CountingDecoder decoder;
        StickerImageCache cache(StickerImageCache::sharedBudget, decoder.decoder());
        const QByteArray png = fakePng(1, 1);
        // Each round brings a new id for the same PNG. Dropping the oldest alias must leave the
        // entry alone, so there is still one decode.
        for (int i = 0; i <= StickerImageCache::maximumAliases; ++i)
            cache.image(sticker(png));
        EXPECT_EQ(cache.statistics().aliases, StickerImageCache::maximumAliases);
        EXPECT_EQ(cache.statistics().entries, 1);
        EXPECT_EQ(decoder.count(png), 1);
    }
}

TEST(StickerImageCache, TrimKeepsOnlyWhatOpenStickersReach) {
    CountingDecoder decoder;
    StickerImageCache cache(1'000'000, decoder.decoder());
    const Sticker a = sticker(fakePng(10, 1)), b = sticker(fakePng(10, 2)), alsoB = sticker(b.png);
    cache.image(a);
    cache.image(b);
    cache.image(alsoB);

    cache.trim({alsoB.id});
    EXPECT_EQ(cache.statistics().entries, 1);
    EXPECT_EQ(cache.statistics().aliases, 1);
    // The trim dropped b's own alias, but alsoB kept the shared entry, and b finds it again by the
    // digest of its bytes.
    cache.image(b);
    EXPECT_EQ(decoder.count(b.png), 1);

    cache.trim({});
    const auto empty = cache.statistics();
    EXPECT_EQ(empty.entries, 0);
    EXPECT_EQ(empty.aliases, 0);
    EXPECT_EQ(empty.bytes, 0);

    // A trim while an image is being decoded: the finished decode is handed out but not kept.
    decoder.during = [&] {
        // Runs on the decoding thread itself, so it would hang if the cache held a plain mutex
        // while decoding.
        cache.trim({});
    };
    EXPECT_EQ(tagOf(cache.image(a)), 1);
    const auto after = cache.statistics();
    EXPECT_EQ(after.entries, 0);
    EXPECT_EQ(after.aliases, 0);
}

TEST(StickerImageCache, ServesEightThreads) {
    CountingDecoder decoder;
    StickerImageCache cache(StickerImageCache::sharedBudget, decoder.decoder());
    constexpr int distinct = 16;
    std::vector<Sticker> stickers;
    // 64 ids share 16 PNGs, four ids to each.
    for (int i = 0; i < 64; ++i)
        stickers.push_back(sticker(fakePng(50, i % distinct)));

    const auto hammer = [&](bool trimming) {
        std::atomic<int> wrong = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2'000; ++i) {
                    // 7 has no common factor with 64, so each thread passes through all the
                    // stickers; t * 13 gives the threads different starting points.
                    const Sticker& s = stickers[(i * 7 + t * 13) % stickers.size()];
                    if (tagOf(cache.image(s)) != s.png.split(':')[1].toInt())
                        ++wrong;
                    // One thread trims every 50th round, 40 times in a run, down to a single
                    // sticker while the others keep reading.
                    if (trimming && t == 0 && i % 50 == 0)
                        cache.trim({stickers[i % stickers.size()].id});
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        return wrong.load();
    };

    EXPECT_EQ(hammer(false), 0);
    // Threads that miss the same PNG at the same moment must share one decode. This is checked
    // before the trimming run, which makes further decodes legitimate.
    for (int i = 0; i < distinct; ++i)
        EXPECT_EQ(decoder.count(fakePng(50, i)), 1) << i;

    EXPECT_EQ(hammer(true), 0);
    const auto after = cache.statistics();
    EXPECT_LE(after.entries, distinct);
    EXPECT_GE(after.bytes, 0);
}

TEST(StickerImageCache, SessionHoldsEachImageUntilItsLastUse) {
    CountingDecoder decoder;
    // Nothing fits, so every cache lookup decodes and the session's holding shows.
    StickerImageCache cache(0, decoder.decoder());
    const QByteArray png = fakePng(10, 5);
    const QList<Sticker> stickers{sticker(png), sticker(png), sticker(png)};
    // The session learns from the list that this PNG will be needed three times, and holds the
    // decoded image for that long.
    StickerImageCache::DecodingSession session(cache, stickers);

    for (const Sticker& s : stickers)
        EXPECT_EQ(tagOf(session.image(s)), 5);
    EXPECT_EQ(decoder.count(png), 1);

    // Uses spent, unknown stickers and changed bytes all go straight to the cache.
    session.image(stickers[0]);
    session.image(sticker(png));
    // One decode from the loop, one for the spent sticker and one for the unknown id.
    EXPECT_EQ(decoder.count(png), 3);
    const QByteArray changed = fakePng(10, 6);
    StickerImageCache::DecodingSession second(cache, stickers);
    EXPECT_EQ(tagOf(second.image(sticker(changed, stickers[1].id))), 6);
    EXPECT_EQ(tagOf(second.image(stickers[1])), 5);
    // The changed bytes are counted under their own PNG, so the second session adds just one
    // decode here.
    EXPECT_EQ(decoder.count(png), 4);
}

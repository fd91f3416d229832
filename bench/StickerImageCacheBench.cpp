/*
 * Times lookups in the shared sticker image cache, from one thread and from eight at once. Each
 * benchmark looks its stickers up once before the timed loop, so the first decoding stays out of
 * the figures. The stickers are built once and shared by all threads.
 */
#include "Rendering/SceneRenderer.h"
#include "Rendering/StickerImageCache.h"

#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>
#include <vector>

using namespace zavo;

namespace {

const std::vector<Sticker>& stickers() {
    static const std::vector<Sticker> all = [] {
        std::vector<Sticker> list;
        for (int i = 0; i < 64; ++i) {
            QImage image(64, 64, QImage::Format_ARGB32);
            // The colour shifts by 4 per sticker, from (0, 255, 128) to (252, 3, 128), so no two
            // stickers encode the same picture.
            image.fill(qRgba(i * 4, 255 - i * 4, 128, 255));
            list.emplace_back(SceneRenderer::encode(image), Rect(0, 0, 64, 64), 1, false, true, true);
        }
        return list;
    }();
    return all;
}

// The common case: the sticker's id still points at an entry with the same bytes.
void CacheHit(benchmark::State& state) {
    StickerImageCache& cache = StickerImageCache::shared();
    const Sticker& sticker = stickers().front();
    cache.image(sticker);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.image(sticker));
}
BENCHMARK(CacheHit);

// Eight threads looking up 64 cached stickers at once.
void CacheContention(benchmark::State& state) {
    StickerImageCache& cache = StickerImageCache::shared();
    const auto& all = stickers();
    for (const Sticker& sticker : all)
        cache.image(sticker);
    // Threads start 7 stickers apart, so thread 3 begins at 21, and each advances its own index.
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.image(all[i++ % all.size()]));
}
BENCHMARK(CacheContention)->Threads(1)->Threads(8)->UseRealTime();

} // namespace

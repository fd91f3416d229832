#include "Rendering/SceneRenderer.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// A 3840 x 2160 PNG with some texture, so that the compressor and decoder have real work.
const QString& fourKPng() {
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage image(3840, 2160, QImage::Format_ARGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgba(x / 15, y / 9, (x ^ y) & 0xFF, 255 - (random.bounded(8)));
        }
        const QString file = dir.filePath("4k.png");
        image.save(file, "png");
        return file;
    }();
    return path;
}

void LoadImage4K(benchmark::State& state) {
    const QUrl url = QUrl::fromLocalFile(fourKPng());
    // The first decode also loads the codec plugins; leave that out of the figure.
    SceneRenderer::loadImage(url, SceneRenderer::maximumDecodedBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneRenderer::loadImage(url, SceneRenderer::maximumDecodedBytes));
}
BENCHMARK(LoadImage4K)->Unit(benchmark::kMillisecond);

void BareQImageLoad4K(benchmark::State& state) {
    const QString path = fourKPng();
    QImage(path).isNull();
    for (auto _ : state) {
        QImage image;
        image.load(path);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BareQImageLoad4K)->Unit(benchmark::kMillisecond);

} // namespace

/*
 * Compares ImageStitching::render with a plain QPainter that draws the same pictures at the same
 * places, once at full size and once as a preview. The bare side takes its places from
 * ImageStitching::layout, and both sides use the same sources and options, so they have the same
 * composition to produce. The bare runs compute that layout before their loops, so their figures
 * hold only the allocation, filling and drawing of the canvas.
 */
#include "LongImage/ImageStitching.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// Six 2000 × 4000 pictures, each cropped a little narrower than the one before, so that matching their
// widths scales all but the first: a strip of about 2000 × 24,000 pixels.
const std::vector<ImageStitchSource>& sources() {
    static const std::vector<ImageStitchSource> list = [] {
        std::vector<ImageStitchSource> made;
        for (int i = 0; i < 6; ++i) {
            QImage image(2000, 4000, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            painter.fillRect(image.rect(), QColor::fromHsv(40 * i, 120, 230));
            for (int y = 0; y < image.height(); y += 40)
                painter.fillRect(100, y, 1800, 14, QColor::fromHsv(40 * i + 20, 200, 90));
            // Ends the painting before the picture is copied into the list, because copying a
            // QImage that is still being painted on duplicates its pixels.
            painter.end();
            // Crop widths run from 2000 for the first picture down to 1800 for the sixth, each
            // 3900 high, so the lowest 100 rows are cut off everywhere.
            made.emplace_back(image, QStringLiteral("page"), QUuid::createUuid(),
                              Rect(0, 0, 2000 - 40 * i, 3900));
        }
        return made;
    }();
    return list;
}

ImageStitchOptions options() {
    // Inside this body the name means the variable and hides the function.
    ImageStitchOptions options;
    options.gap = 10;
    options.margin = 20;
    return options;
}

// The same pictures drawn at the same places with a bare painter: the floor the stitching is held to.
QImage bareComposition(const ImageStitching::Layout& layout, double scale) {
    // Rounds up so that a partly covered last row or column still gets its pixel, and keeps at
    // least one pixel each way: 1020.1 becomes 1021.
    QImage canvas(std::max(1, int(std::ceil(layout.size.width * scale))),
                  std::max(1, int(std::ceil(layout.size.height * scale))),
                  QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds undefined pixels, and the gaps and margins are never drawn over.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Lets the loop use layout coordinates unchanged at either size.
    painter.scale(scale, scale);
    for (std::size_t i = 0; i < sources().size(); ++i) {
        // Destinations and crops are matched to the sources by index, so the layout has to come
        // from this same list.
        const Rect& target = layout.destinations[i];
        const Rect& crop = layout.crops[i];
        painter.drawImage(QRectF(target.minX(), target.minY(), target.width(), target.height()),
                          sources()[i].image, QRectF(crop.minX(), crop.minY(), crop.width(), crop.height()));
    }
    return canvas;
}

// The 1600 here must equal the limit passed to render in BM_StitchPreview, or the two previews
// would differ in size.
double previewScale() {
    const ImageStitching::Layout layout = ImageStitching::layout(sources(), options());
    return ImageStitching::previewScale(layout.size, 1600);
}

void BM_StitchFullSize(benchmark::State& state) {
    const OperationCancellation token;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageStitching::render(sources(), options(), std::nullopt, token));
}
// Wall time is the measure, as CPU time by default covers only the benchmark's own thread.
BENCHMARK(BM_StitchFullSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePainterFullSize(benchmark::State& state) {
    const ImageStitching::Layout layout = ImageStitching::layout(sources(), options());
    for (auto _ : state)
        benchmark::DoNotOptimize(bareComposition(layout, 1));
}
BENCHMARK(BM_BarePainterFullSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StitchPreview(benchmark::State& state) {
    const OperationCancellation token;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageStitching::render(sources(), options(), 1600, token));
}
BENCHMARK(BM_StitchPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePainterPreview(benchmark::State& state) {
    const ImageStitching::Layout layout = ImageStitching::layout(sources(), options());
    const double scale = previewScale();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareComposition(layout, scale));
}
BENCHMARK(BM_BarePainterPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

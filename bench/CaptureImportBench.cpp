// Placing images dropped on a capture task: 32 screenshots of 1920 × 1080 decoded, re-encoded and placed
// as stickers, beside a bare decode of the same files in the same run.
#include "BenchSupport.h"
#include "Capture/CaptureImagePreparation.h"
#include "Foundation/OperationCancellation.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace zavo;

// Screen-like pictures: flat panels, text-like strokes and a gradient, different in each.
const QList<QByteArray>& screenshots() {
    // Built on the first call and kept for the run, so both benchmarks read the same bytes. Each
    // calls this before its timed loop, which keeps the drawing and encoding out of the figures.
    static const QList<QByteArray> files = [] {
        // The text is drawn with the platform's fonts.
        bench::ensureApplication();
        QList<QByteArray> list;
        for (int i = 0; i < 32; ++i) {
            QImage image(1920, 1080, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 1920, 1080);
            gradient.setColorAt(0, QColor::fromHsv((i * 11) % 360, 60, 240));
            // The wrap keeps the hue below 360: picture 25 gives 275 + 90 = 365, hence 5.
            gradient.setColorAt(1, QColor::fromHsv((i * 11 + 90) % 360, 90, 200));
            painter.fillRect(image.rect(), gradient);
            painter.fillRect(QRect(0, 0, 1920, 40), QColor(40, 40, 48));
            painter.fillRect(QRect(60, 80, 700, 900), Qt::white);
            painter.setPen(Qt::black);
            for (int line = 0; line < 40; ++line)
                painter.drawText(
                    80, 110 + line * 22,
                    QStringLiteral("Line %1 of window %2: the quick brown fox").arg(line).arg(i));
            // Ends the painting before the image is encoded, so that the PNG holds everything
            // drawn.
            painter.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            list.append(bytes);
        }
        return list;
    }();
    return files;
}

// One iteration decodes all 32 files one after another, so the time is for the batch; a
// thirty-second of it is the mean for one file.
void BM_BareDecode(benchmark::State& state) {
    const QList<QByteArray>& files = screenshots();
    for (auto _ : state)
        for (const QByteArray& file : files) {
            QBuffer buffer;
            buffer.setData(file);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "PNG");
            QImage image = reader.read();
            benchmark::DoNotOptimize(image);
        }
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration starts from the same encoded sources and a new empty scene, so no stickers pile
// up between iterations. Nothing cancels the token, so the loop measures complete runs.
void BM_PlaceImported(benchmark::State& state) {
    QList<CaptureResultImageSource> sources;
    for (const QByteArray& file : screenshots())
        sources.append({file});
    const OperationCancellation token;
    for (auto _ : state) {
        PreparedCaptureImages prepared = CaptureImagePreparation::prepare(
            sources, Scene(), Size{1920, 1080}, Rect(0, 0, 1920, 1080), Point{960, 540}, token,
            CaptureImagePreparation::Stacking::onTop);
        benchmark::DoNotOptimize(prepared);
    }
}
// Wall time also covers work done on other threads; by default the main thread's CPU time decides
// the number of iterations.
BENCHMARK(BM_PlaceImported)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

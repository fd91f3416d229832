#include "BenchSupport.h"
#include "Document/Scene.h"
#include "Rendering/SceneRenderer.h"
#include "Settings/CaptureSettingsPreview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

const QImage& fourKCapture() {
    static const QImage image = [] {
        QImage capture(3840, 2160, QImage::Format_RGB32);
        for (int y = 0; y < capture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(capture.scanLine(y));
            for (int x = 0; x < capture.width(); ++x)
                row[x] = qRgb(x / 15, y / 9, (x ^ y) & 0xFF);
        }
        return capture;
    }();
    return image;
}

// 1,000 mixed marks over the capture, in logical points = pixels.
const Scene& thousandMarks() {
    static const Scene scene = bench::mixedMarksOver4K(1000);
    return scene;
}

// The preview's render job: a 3840 x 2160 capture fitted into 512 x 288.
void PreviewOf4KWith1000Marks(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const CaptureSettingsPreview::RenderInput input{fourKCapture(),  Size{3840, 2160},     std::nullopt,
                                                    thousandMarks(), ImageOutputOptions{}, std::nullopt};
    for (auto _ : state)
        benchmark::DoNotOptimize(CaptureSettingsPreview::render(input, Size{3840, 2160}, Size{3840, 2160}));
}
BENCHMARK(PreviewOf4KWith1000Marks)->Unit(benchmark::kMillisecond);

// The bare composite at the same preview pixel size, for comparison in the same run.
void BareCompositeAtPreviewSize(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneRenderer::compositeContent(
            fourKCapture(), thousandMarks(), Size{3840, 2160}, 1, InkColor::white(), false, QSize(512, 288)));
}
BENCHMARK(BareCompositeAtPreviewSize)->Unit(benchmark::kMillisecond);

} // namespace

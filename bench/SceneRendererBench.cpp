/*
 * Times the renderer on whole composites at two image sizes and on a single blur mosaic that
 * covers its canvas. Source images and marks come from fixed arithmetic, so each run draws the
 * same content, and they are built before the timed loops. The application object is set up first
 * in each benchmark.
 */
#include "BenchSupport.h"
#include "Document/Scene.h"
#include "Rendering/SceneRenderer.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// Text needs the font database, which lives with a QGuiApplication.
QImage base(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores each pixel as one 32-bit value, which is what makes the cast to QRgb
        // valid. Pixel (40, 60), for example, becomes red 280 % 256 = 24, green 300 % 256 = 44 and
        // blue 40 ^ 60 = 20.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256);
    }
    return image;
}

// 200 marks of every kind but mosaic, spread over the image.
Scene mixedScene(double width, double height) {
    const Tool tools[] = {Tool::pen,  Tool::line,   Tool::arrow,     Tool::rectangle, Tool::ellipse,
                          Tool::text, Tool::number, Tool::highlight, Tool::cover};
    const ArrowKind kinds[] = {ArrowKind::filled, ArrowKind::outline, ArrowKind::double_,
                               ArrowKind::curve,  ArrowKind::elbow,   ArrowKind::numbered};
    QList<Mark> marks;
    for (int i = 0; i < 200; ++i) {
        // The reduced range leaves room for the points, which reach 228 to the right and 30 down.
        // At width 3840, mark 30 starts at x = 4110 mod 3540 + 20 = 590. The width must be above
        // 300 and the height above 200 for the start to stay in range.
        const double x = std::fmod(i * 137.0, width - 300) + 20;
        const double y = std::fmod(i * 71.0, height - 200) + 20;
        InkStyle style(InkColor{(i % 5) / 5.0, (i % 3) / 3.0, 0.8, 1}, 4, 24, i % 4 == 0, QString());
        style.arrowKind = kinds[i % 6];
        style.filled = i % 2;
        style.opacity = 0.6;
        QList<Point> points;
        for (int k = 0; k < 20; ++k)
            points.append({x + k * 12, y + (k % 2) * 30});
        // Numbers run from 1 to 99 and then start over, so mark 98 gets 99 and mark 99 gets 1.
        marks.append(Mark(tools[i % 9], points, QStringLiteral("Note %1 标注").arg(i), style, i % 99 + 1));
    }
    return Scene(marks, {});
}

void BM_Composite4KWith200Marks(benchmark::State& state) {
    bench::ensureApplication();
    const QImage image = base(3840, 2160);
    const Scene scene = mixedScene(3840, 2160);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SceneRenderer::composite(image, scene, {3840, 2160}, 1, InkColor::white(), false, true));
}
BENCHMARK(BM_Composite4KWith200Marks)->Unit(benchmark::kMillisecond);

// The blur of a mosaic costs the same whatever its radius (the block size is twice the radius).
void BM_BlurMosaic2048(benchmark::State& state) {
    bench::ensureApplication();
    const QImage source = base(2048, 2048);
    InkStyle style(InkColor::black(), 1, 12, false, QString());
    style.mosaicMode = MosaicMode::blur;
    // The argument is the radius, so 10 and 100 give block sizes of 20 and 200.
    style.mosaicBlockSize = 2.0 * state.range(0);
    const Mark mark(Tool::mosaic, {{0, 0}, {2048, 2048}}, QString(), style, 1);
    for (auto _ : state) {
        // A fresh deep copy keeps each pass from blurring an already blurred picture. Its cost is
        // part of the figure.
        QImage canvas = source.copy();
        QPainter painter(&canvas);
        SceneRenderer::drawMark(mark, painter);
        painter.end();
        benchmark::DoNotOptimize(canvas);
    }
}
BENCHMARK(BM_BlurMosaic2048)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_CompositeLargest(benchmark::State& state) {
    bench::ensureApplication();
    // This is 99,975,168 pixels, about 400 MB at four bytes each, so the iteration count is fixed
    // at three.
    const QImage image = base(32768, 3051);
    const Scene scene = mixedScene(32768, 3051);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SceneRenderer::composite(image, scene, {32768, 3051}, 1, InkColor::white(), false, false));
}
BENCHMARK(BM_CompositeLargest)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

/*
 * Breaks the cost of a 4K export into its parts: the whole export, the rendering alone, the
 * encoding of a finished picture in each format, and Qt's own PNG writer as the baseline. The
 * export, render and baseline runs share one capture, one scene and the same options, so their
 * figures can be set against each other. Capture and scene are built on first use and then kept
 * for the whole run.
 */
#include "BenchSupport.h"
#include "Document/Scene.h"
#include "Output/ImageOutputEncoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// A 3840 x 2160 screen-like capture: gradients with many flat panels, as windows and text make.
const QImage& fourKCapture() {
    static const QImage image = [] {
        QImage capture(3840, 2160, QImage::Format_RGB32);
        for (int y = 0; y < capture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(capture.scanLine(y));
            for (int x = 0; x < capture.width(); ++x)
                row[x] = qRgb(x / 15, y / 9, (x ^ y) & 0xFF);
        }
        QPainter painter(&capture);
        // The multipliers scatter the panels while keeping every run identical. Panel 10 sits at x
        // = 3970 % 3700 = 270, y = 2110 % 2050 = 60 and measures 50 x 22. Panels that reach past
        // the right or bottom edge are clipped by the painter.
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 397) % 3700, (i * 211) % 2050, 40 + i % 300, 12 + i % 90,
                             QColor::fromHsv((i * 37) % 360, 60 + i % 160, 120 + i % 130));
        return capture;
    }();
    return image;
}

// Scene with 200 mixed marks (no mosaic) over the 4K capture, in logical points = pixels.
const Scene& twoHundredMarks() {
    static const Scene scene = bench::mixedMarksOver4K(200);
    return scene;
}

// Argument: 1 keeps transparency (an RGBA file), 0 flattens (an RGB file like the bare encode).
void ExportPng4KWith200Marks(benchmark::State& state) {
    // Comes before the capture and the scene are first asked for, since Qt needs its application
    // object before it can draw text.
    bench::ensureApplication();
    ImageOutputOptions options;
    options.format = ImageOutputFormat::png;
    options.quality = 0.9;
    options.transparent = state.range(0) != 0;
    const ImageOutputEncoder encoder(options);
    // Shares the capture's pixels with the static picture; no copy of the 4K data is made here.
    const std::optional<QImage> base = fourKCapture();
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.encode(base, twoHundredMarks(), Size{3840, 2160}, false));
}
BENCHMARK(ExportPng4KWith200Marks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Same input and options as the export, but it stops at the finished picture, so the gap between
// the two figures is the price of encoding.
void Render4KWith200Marks(benchmark::State& state) {
    bench::ensureApplication();
    ImageOutputOptions options;
    options.format = ImageOutputFormat::png;
    options.quality = 0.9;
    options.transparent = state.range(0) != 0;
    const ImageOutputEncoder encoder(options);
    const std::optional<QImage> base = fourKCapture();
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.render(base, twoHundredMarks(), Size{3840, 2160}, false));
}
BENCHMARK(Render4KWith200Marks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void EncodeFormat4K(benchmark::State& state) {
    bench::ensureApplication();
    const auto format = static_cast<ImageOutputFormat>(state.range(0));
    state.SetLabel(std::string(toString(format)));
    // Leaves before the loop, so a format this system cannot write shows up as an error under its
    // label and not as a time.
    if (!ImageOutputEncoder::isAvailable(format)) {
        state.SkipWithError("format not available");
        return;
    }
    const QImage& image = fourKCapture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageOutputEncoder::encode(image, format, 0.9));
}
// The arguments 0 to 6, both included, are cast straight to ImageOutputFormat, so this range has
// to follow any change to that enum.
BENCHMARK(EncodeFormat4K)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The baseline of the export: Qt's own PNG encode of exactly the pixels the export writes.
void BareQImageWriterPng4K(benchmark::State& state) {
    bench::ensureApplication();
    ImageOutputOptions options;
    options.format = ImageOutputFormat::png;
    options.quality = 0.9;
    options.transparent = state.range(0) != 0;
    // Rendered ahead of the loop, so that only the writing is timed.
    const QImage image =
        ImageOutputEncoder(options).render(fourKCapture(), twoHundredMarks(), Size{3840, 2160}, false);
    for (auto _ : state) {
        // A new array each round makes the growth of the output part of every measurement.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(image);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BareQImageWriterPng4K)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

#include "LongImage/LongImageStitcher.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

using namespace zavo;

namespace {

constexpr int frameWidth = 1200;
constexpr int frameHeight = 800;
constexpr int scrollStep = 300;
constexpr int heldFrames = 20;

// A long text-like page: white, with lines of dark word blocks of varying widths and blank gaps, as a
// scrolled document shows. Frames are cut from it as an X11 capture delivers them (RGB32).
const QImage& textPage() {
    static const QImage image = [] {
        QImage page(frameWidth, frameHeight + scrollStep * (heldFrames + 1), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        std::mt19937 random(7);
        for (int line = 0; 24 * line + 40 < page.height(); ++line) {
            const int y = 24 * line + 20;
            int x = 40;
            while (x < frameWidth - 80) {
                const int word = 12 + static_cast<int>(random() % 90);
                painter.fillRect(x, y + static_cast<int>(random() % 3), word,
                                 11 + static_cast<int>(random() % 3),
                                 QColor(20 + random() % 40, 20 + random() % 40, 30 + random() % 60));
                x += word + 6 + static_cast<int>(random() % 6);
            }
        }
        return page;
    }();
    return image;
}

QImage frameAt(int index) {
    return textPage().copy(0, index * scrollStep, frameWidth, frameHeight);
}

// The job of one "Collect next frame": append the frame, hand out the image, list the summaries.
void BM_SampleJobOnTwentyFrames(benchmark::State& state) {
    LongImageStitcher stitcher(LongImageBudget::longScreenshot());
    for (int i = 0; i < heldFrames; ++i)
        stitcher.append(frameAt(i));
    const QImage next = frameAt(heldFrames);
    for (auto _ : state) {
        const bool grew = stitcher.append(next);
        QImage output = stitcher.finish();
        auto summaries = stitcher.frameSummaries();
        benchmark::DoNotOptimize(grew);
        benchmark::DoNotOptimize(output.constBits());
        state.PauseTiming();
        if (!grew || output.height() != frameHeight + heldFrames * scrollStep)
            state.SkipWithError("the frame was not stitched");
        stitcher.removeFrame(summaries.back().id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SampleJobOnTwentyFrames)->Unit(benchmark::kMillisecond);

// The floor: bringing the frame into the compared format and copying an output of the same height.
void BM_ConvertFrameAndCopyOutput(benchmark::State& state) {
    const QImage next = frameAt(heldFrames);
    const QImage output = textPage()
                              .copy(0, 0, frameWidth, frameHeight + heldFrames * scrollStep)
                              .convertToFormat(LongImageStitcher::pixelFormat);
    for (auto _ : state) {
        QImage converted = next.convertToFormat(LongImageStitcher::pixelFormat);
        QImage copy(output.width(), output.height(), output.format());
        memcpy(copy.bits(), output.constBits(), static_cast<std::size_t>(output.sizeInBytes()));
        benchmark::DoNotOptimize(converted.constBits());
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_ConvertFrameAndCopyOutput)->Unit(benchmark::kMillisecond);

} // namespace

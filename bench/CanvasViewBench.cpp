#include "Application/NotificationCenter.h"
#include "BenchSupport.h"
#include "Canvas/CanvasView.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "MemoryDefaults.h"
#include "WidgetTestSupport.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace zavo;

namespace {

QImage baseOf(Size size) {
    QImage image(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(210, 222, 238));
    return image;
}

// A canvas over its own history, defaults and notices, starting with `count` marks. They are the history's
// initial scene: committed as one step, 100,000 marks pass the history's editing budget and are refused.
struct Bench {
    Bench(qsizetype count, Size size, bool withBase = true)
        : model(std::make_unique<CanvasSceneHistory>(
                    std::make_unique<CanvasHistory>(bench::scatteredMarks(count, size)), center),
                defaults, center) {
        test::ensureWidgetApplication();
        canvas = std::make_unique<CanvasView>(model, size,
                                              withBase ? std::optional(baseOf(size)) : std::nullopt, center);
        pointer = std::make_unique<test::PointerScript>(*canvas);
    }
    test::MemoryDefaults defaults;
    NotificationCenter center;
    SceneModel model;
    std::unique_ptr<CanvasView> canvas;
    std::unique_ptr<test::PointerScript> pointer;
};

constexpr Size uhd{3840, 2160};

// A full repaint of a 3840 x 2160 canvas with 200 marks and one selected.
void BM_CanvasPaintIdle(benchmark::State& state) {
    Bench bench(200, uhd);
    bench.model.selectTool(Tool::select);
    bench.model.setSelected({bench.model.scene().marks()[10].id});
    QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bench.canvas->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CanvasPaintIdle)->Unit(benchmark::kMillisecond);

// One frame of drawing a rectangle on that canvas: the drag event, then the repaint of the whole canvas
// (the worst case; the canvas itself asks only for the area the shape covers).
void BM_CanvasPaintDragFrameWhole(benchmark::State& state) {
    Bench bench(200, uhd);
    bench.model.selectTool(Tool::rectangle);
    QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    bench.pointer->press({1000, 800});
    double step = 0;
    for (auto _ : state) {
        step = step > 400 ? 0 : step + 3;
        bench.pointer->move({1200 + step, 900 + step});
        bench.canvas->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    bench.pointer->release({1200, 900});
}
BENCHMARK(BM_CanvasPaintDragFrameWhole)->Unit(benchmark::kMillisecond);

// The same frame repainting only the area the rectangle covers before and after the event.
void BM_CanvasPaintDragFrameExposed(benchmark::State& state) {
    Bench bench(200, uhd);
    bench.model.selectTool(Tool::rectangle);
    QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    bench.pointer->press({1000, 800});
    double step = 0;
    for (auto _ : state) {
        const double before = step;
        step = step > 400 ? 0 : step + 3;
        bench.pointer->move({1200 + step, 900 + step});
        const double far = std::max(before, step);
        const QRegion exposed(QRect(990, 790, int(220 + far), int(120 + far)));
        bench.canvas->render(&target, exposed.boundingRect().topLeft(), exposed);
        benchmark::DoNotOptimize(target.constBits());
    }
    bench.pointer->release({1200, 900});
}
BENCHMARK(BM_CanvasPaintDragFrameExposed)->Unit(benchmark::kMillisecond);

// The object under the pointer among 10,000 marks.
void BM_CanvasHitTest10k(benchmark::State& state) {
    Bench bench(10'000, uhd);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, uhd.width), y(0, uhd.height);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.canvas->object({x(random), y(random)}));
}
BENCHMARK(BM_CanvasHitTest10k)->Unit(benchmark::kMicrosecond);

// Placing the handles of one selected mark among 10,000 (the cache is defeated by switching the
// selection between two marks).
void BM_CanvasHandlePlacement10k(benchmark::State& state) {
    Bench bench(10'000, uhd);
    bench.model.selectTool(Tool::select);
    const QUuid a = bench.model.scene().marks()[100].id, b = bench.model.scene().marks()[200].id;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        bench.model.setSelected({flip ? a : b});
        benchmark::DoNotOptimize(bench.canvas->selectionGeometry(bench.canvas->chromeScene()));
    }
}
BENCHMARK(BM_CanvasHandlePlacement10k)->Unit(benchmark::kMicrosecond);

// One drag event moving a selected mark in a scene of 100,000 marks.
void BM_CanvasMoveDragEvent100k(benchmark::State& state) {
    Bench bench(100'000, uhd, false);
    bench.model.selectTool(Tool::select);
    if (bench.model.scene().marks().size() != 100'000) {
        state.SkipWithError("the scene was not set up");
        return;
    }
    // Copied: a reference into the scene would not outlive the next change of it.
    const Mark target = bench.model.scene().marks()[50'000];
    bench.model.setSelected({target.id});
    const Point p = target.points.first();
    bench.pointer->press({p.x, p.y});
    bench.pointer->move({p.x + 1, p.y + 1}); // the first event takes the working copy
    double step = 1;
    for (auto _ : state) {
        step = step > 50 ? 1 : step + 1;
        bench.pointer->move({p.x + step, p.y + step});
    }
    state.counters["moved"] = bench.canvas->dragScene() ? 1 : 0;
    bench.pointer->release({p.x, p.y});
}
BENCHMARK(BM_CanvasMoveDragEvent100k)->Unit(benchmark::kMicrosecond);

// One drag event extending a rectangle drawn over 100,000 marks.
void BM_CanvasDrawDragEvent100k(benchmark::State& state) {
    Bench bench(100'000, uhd, false);
    bench.model.selectTool(Tool::rectangle);
    bench.pointer->press({100, 100});
    double step = 1;
    for (auto _ : state) {
        step = step > 50 ? 1 : step + 1;
        bench.pointer->move({200 + step, 200 + step});
    }
    bench.pointer->release({200, 200});
}
BENCHMARK(BM_CanvasDrawDragEvent100k)->Unit(benchmark::kMicrosecond);

} // namespace

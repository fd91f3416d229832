// The Operate shape of a desktop overlay without a compositing manager: its painted area is worked out
// from a render of the display's scene after every change. Measured beside the render alone, in one
// run, so the two figures are comparable (goal: shape no more than 1.5 times the render).
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "MemoryDefaults.h"
#include "WidgetTestSupport.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace zavo;

namespace {

const Size displaySize{1920, 1080};

Scene sceneOf(qsizetype count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, displaySize.width - 120), y(0, displaySize.height - 120),
        d(10, 120);
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
    const Tool tools[] = {Tool::rectangle, Tool::line, Tool::pen, Tool::ellipse, Tool::arrow};
    QList<Mark> marks;
    for (qsizetype i = 0; i < count; ++i) {
        const Point a{x(random), y(random)};
        const Point b{a.x + d(random), a.y + d(random)};
        const Tool tool = tools[i % 5];
        QList<Point> points{a, b};
        if (tool == Tool::pen)
            points = {a, {a.x + 3, b.y}, {b.x, a.y + 2}, b};
        marks.append(Mark(tool, points, QString(), style, 1));
    }
    return Scene(marks, {});
}

// A display's overlay canvas (no base image) holding 200 marks.
struct Overlay {
    Overlay() {
        test::ensureWidgetApplication();
        model.commit(sceneOf(200));
        canvas = std::make_unique<CanvasView>(model, displaySize, std::nullopt, center);
        canvas->resize(int(displaySize.width), int(displaySize.height));
    }
    test::MemoryDefaults defaults;
    NotificationCenter center;
    SceneModel model{std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(Scene()), center),
                     defaults, center};
    std::unique_ptr<CanvasView> canvas;
};

void BM_OverlayRender(benchmark::State& state) {
    Overlay overlay;
    for (auto _ : state)
        benchmark::DoNotOptimize(overlay.canvas->renderedImage(1));
}
BENCHMARK(BM_OverlayRender)->Unit(benchmark::kMillisecond);

void BM_OverlayOperateShape(benchmark::State& state) {
    Overlay overlay;
    for (auto _ : state)
        benchmark::DoNotOptimize(DesktopOverlayPanel::paintedRegion(overlay.canvas->renderedImage(1)));
}
BENCHMARK(BM_OverlayOperateShape)->Unit(benchmark::kMillisecond);

} // namespace

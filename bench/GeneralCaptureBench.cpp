/*
 * Measures one output-options change on ten open canvases two ways: through
 * GeneralCaptureSettings::apply, and as ten direct SceneModel::commit calls on equal scenes. Both
 * loops take their options from outputFor by a running round number, so successive rounds differ
 * in quality. Both also replace their OpenDocuments every 90 rounds with the clock paused, which
 * keeps each history below its limit.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "MemoryDefaults.h"
#include "Settings/GeneralCaptureSettings.h"
#include "WidgetTestSupport.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace zavo;

namespace {

constexpr int documents = 10;
constexpr qsizetype marksPerDocument = 1'000;
// A history holds at most 100 actions; both figures start afresh well before that.
constexpr int rounds = 90;

Scene sceneOf(qsizetype count) {
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
    QList<Mark> marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Forty marks fill a row. The row number relies on the integer division taking place
        // before the cast: mark 41 lands at x = 20, y = 20.
        const Point at{double(i % 40) * 20, double(i / 40) * 20};
        marks.append(Mark(Tool::rectangle, {at, Point{at.x + 12, at.y + 9}}, QString(), style, 1));
    }
    return Scene(std::move(marks), {});
}

// Ten open documents of 1,000 marks each, their canvases as the settings reach them.
struct OpenDocuments {
    OpenDocuments() {
        const Scene scene = sceneOf(marksPerDocument);
        for (int i = 0; i < documents; ++i) {
            // All ten models start from the same scene, but each gets a history and a canvas of
            // its own, so a commit on one adds nothing to another's history.
            models.push_back(std::make_unique<SceneModel>(
                std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(scene), center),
                defaults, center));
            canvases.push_back(
                std::make_unique<CanvasView>(*models.back(), Size{800, 600}, std::nullopt, center));
        }
    }
    // The order of these fields matters. They are destroyed from the last to the first, so
    // canvases go before the models they were built on, and models before the center and defaults
    // they were given.
    test::MemoryDefaults defaults;
    NotificationCenter center;
    std::vector<std::unique_ptr<SceneModel>> models;
    std::vector<std::unique_ptr<CanvasView>> canvases;
};

ImageOutputOptions outputFor(std::int64_t round) {
    ImageOutputOptions options;
    options.format = ImageOutputFormat::jpeg;
    options.customWidth = 1920;
    options.customHeight = 1080;
    // Even rounds give 0.9 and odd rounds 0.8. A fixed value would make every round after the
    // first commit a scene equal to the current one.
    options.quality = round % 2 ? 0.8 : 0.9;
    return options;
}

// One output change applied to every open document: checks, one history action per canvas, the stored
// default and the notice.
void outputChangeOnTenDocumentsOf1000Marks(benchmark::State& state) {
    test::ensureWidgetApplication();
    auto open = std::make_unique<OpenDocuments>();
    std::int64_t round = 0;
    for (auto _ : state) {
        // Round 0 is left out because its documents have just been built; the first rebuild comes
        // at round 90.
        if (round && round % rounds == 0) {
            state.PauseTiming();
            open = std::make_unique<OpenDocuments>();
            state.ResumeTiming();
        }
        GeneralCaptureServices services;
        // Captures the pointer by reference, so the list comes from the documents of the current
        // round, also after a rebuild.
        services.canvases = [&open] {
            QList<CanvasView*> list;
            for (const auto& canvas : open->canvases)
                list.append(canvas.get());
            return list;
        };
        services.defaults = &open->defaults;
        services.center = &open->center;
        GeneralCaptureParameters parameters{CaptureSelectionDefaults{}, std::nullopt, outputFor(round++)};
        if (!GeneralCaptureSettings::apply(services, parameters, false, false, true))
            state.SkipWithError("refused");
    }
}
BENCHMARK(outputChangeOnTenDocumentsOf1000Marks)->Unit(benchmark::kMicrosecond);

// The same scenes committed bare: ten SceneModel::commit calls, nothing else.
void tenBareCommitsOf1000Marks(benchmark::State& state) {
    test::ensureWidgetApplication();
    auto open = std::make_unique<OpenDocuments>();
    std::int64_t round = 0;
    for (auto _ : state) {
        if (round && round % rounds == 0) {
            state.PauseTiming();
            open = std::make_unique<OpenDocuments>();
            state.ResumeTiming();
        }
        const ImageOutputOptions options = outputFor(round++);
        for (const auto& model : open->models) {
            // Works on a copy of the current scene and leaves its marks alone, so that the commit
            // carries the same kind of change as the settings do.
            Scene scene = model->scene();
            scene.outputOptions = options;
            if (!model->commit(scene))
                state.SkipWithError("refused");
        }
    }
}
BENCHMARK(tenBareCommitsOf1000Marks)->Unit(benchmark::kMicrosecond);

} // namespace

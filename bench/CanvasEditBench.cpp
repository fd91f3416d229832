// Whole edits of a 100,000-mark scene as the user makes them: the events reach the canvas, which asks its
// model, which checks the scene and records it in the history. Each figure is the median of its rounds,
// printed beside its goal; the edit's cost should follow what it changes, not the size of the scene.
#include "Application/NotificationCenter.h"
#include "BenchSupport.h"
#include "Canvas/CanvasView.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "MemoryDefaults.h"
#include "WidgetTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace zavo;

namespace {

constexpr Size uhd{3840, 2160};

// A canvas over its own history, defaults and notices. The marks are the history's initial scene:
// committed as one step, 100,000 marks pass the history's editing budget.
struct Editor {
    explicit Editor(const Scene& scene)
        : model(std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(scene), center),
                defaults, center) {
        test::ensureWidgetApplication();
        canvas = std::make_unique<CanvasView>(model, uhd, std::nullopt, center);

        pointer = std::make_unique<test::PointerScript>(*canvas);
    }
    void key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &release);
    }
    // The middle mark, selected with the selection tool.
    Mark selectMiddle() {
        model.selectTool(Tool::select);
        const Mark mark = model.scene().marks()[model.scene().marks().size() / 2];
        model.setSelected({mark.id});
        return mark;
    }
    test::MemoryDefaults defaults;
    NotificationCenter center;
    SceneModel model;
    std::unique_ptr<CanvasView> canvas;
    std::unique_ptr<test::PointerScript> pointer;
};

// Runs `edit` once per round on an editor made by `prepare` (made again every few rounds, so that the
// history stays small) and reports the median time of `edit` beside the goal. `happened` tells, untimed,
// whether the edit changed the scene it was given as it should.
using Happened = std::function<bool(const Scene& before, Editor&)>;
void measure(benchmark::State& state, qsizetype marks, double goalMs,
             const std::function<void(Editor&)>& prepare, const std::function<void(Editor&)>& edit,
             const Happened& happened) {
    static const Scene full = bench::scatteredMarks(100'000, uhd);
    Scene scene = full;
    scene.updateMarks([&](MarkList& list) {
        while (list.size() > marks)
            list.removeLast();
    });
    std::unique_ptr<Editor> editor;
    int used = 0;
    std::vector<double> times;
    for (auto _ : state) {
        if (!editor || used == 8) {
            editor.reset();
            editor = std::make_unique<Editor>(scene);
            used = 0;
        }
        prepare(*editor);
        const Scene before = editor->model.scene();
        QElapsedTimer clock;
        clock.start();
        edit(*editor);
        const double seconds = clock.nsecsElapsed() / 1e9;
        ++used;
        if (!happened(before, *editor)) {
            state.SkipWithError("the edit did not happen");
            break;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["goal_ms"] = goalMs;
    state.SetLabel(median < goalMs ? "meets its goal" : "misses its goal");
}

// The same marks, one of them changed.
bool oneChanged(const Scene& before, Editor& editor) {
    const Scene& after = editor.model.scene();
    return after.marks().size() == before.marks().size() && !(after == before);
}

// A rectangle drawn on 99,999 marks: press, drag, release. The rectangle of the round before is undone.
void BM_EditNewMark(benchmark::State& state) {
    measure(
        state, 99'999, 2,
        [](Editor& editor) {
            if (editor.model.history().canUndo())
                editor.model.undo();
            editor.model.selectTool(Tool::rectangle);
        },
        [](Editor& editor) {
            editor.pointer->press({100, 100});
            editor.pointer->move({180, 160});
            editor.pointer->release({200, 200});
        },
        [](const Scene& before, Editor& editor) {
            return editor.model.scene().marks().size() == before.marks().size() + 1;
        });
}
BENCHMARK(BM_EditNewMark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// One selected mark among 100,000 dragged by the pointer: press on it, one move, release. The mark is the
// topmost one under the middle mark's first point, so the press lands on the selection.
void BM_EditMoveMark(benchmark::State& state) {
    static Point at;
    measure(
        state, 100'000, 20,
        [](Editor& editor) {
            at = editor.selectMiddle().points.first();
            if (const std::optional<SceneObject> top = editor.canvas->object(at))
                editor.model.setSelected({top->id()});
        },
        [](Editor& editor) {
            editor.pointer->press({at.x, at.y});
            editor.pointer->move({at.x + 7, at.y + 5});
            editor.pointer->release({at.x + 7, at.y + 5});
        },
        oneChanged);
}
BENCHMARK(BM_EditMoveMark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// One selected mark among 100,000 nudged by an arrow key.
void BM_EditNudgeMark(benchmark::State& state) {
    measure(
        state, 100'000, 20, [](Editor& editor) { editor.selectMiddle(); },
        [](Editor& editor) { editor.key(Qt::Key_Right); }, oneChanged);
}
BENCHMARK(BM_EditNudgeMark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// One selected mark among 100,000 deleted by its key.
void BM_EditDeleteMark(benchmark::State& state) {
    measure(
        state, 100'000, 20, [](Editor& editor) { editor.selectMiddle(); },
        [](Editor& editor) { editor.key(Qt::Key_Delete); },
        [](const Scene& before, Editor& editor) {
            return editor.model.scene().marks().size() == before.marks().size() - 1;
        });
}
BENCHMARK(BM_EditDeleteMark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Undoing the nudge of one mark among 100,000.
void BM_EditUndo(benchmark::State& state) {
    measure(
        state, 100'000, 20,
        [](Editor& editor) {
            editor.selectMiddle();
            editor.key(Qt::Key_Right);
        },
        [](Editor& editor) { editor.model.undo(); },
        [](const Scene&, Editor& editor) { return !editor.model.history().canUndo(); });
}
BENCHMARK(BM_EditUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

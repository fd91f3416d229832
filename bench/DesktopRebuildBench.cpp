// Rebuilding every display of the desktop session from its history (after each recorded change, undo,
// redo and history command), measured beside a bare adoption of the same journals by the displays'
// canvas histories, in one run, so the two figures are comparable (goal: the rebuild no more than 1.3
// times the bare adoption). Two displays sharing 100 groups, the most one version holds.
#include "../Tests/Zavo/Desktop/DesktopTestSupport.h"
#include "Editing/CanvasSceneHistory.h"
#include "History/CanvasHistory.h"

#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

Mark bar(double x, double y) {
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
    return Mark(Tool::rectangle, {Point{x, y}, Point{x + 40, y + 20}}, QString(), style, 1);
}

// A session over two displays whose history holds 100 groups, alternating between them.
struct Desk {
    Desk() {
        fixture.controller->show(std::nullopt);
        for (qsizetype i = 0; i < DesktopSceneHistory::maximumGroups; ++i) {
            SceneModel& model = *fixture.at(i % 2 + 1).model;
            Scene scene = model.scene();
            scene.updateMarks([&](MarkList& marks) { marks.append(bar(double(i % 300), double(i % 200))); });
            model.commit(scene);
        }
    }
    CanvasHistory& history(std::uint32_t display) {
        return dynamic_cast<CanvasSceneHistory&>(fixture.at(display).model->history()).canvas();
    }
    test::DesktopFixture fixture;
};

void BM_DesktopRebuild(benchmark::State& state) {
    Desk desk;
    for (auto _ : state)
        benchmark::DoNotOptimize(desk.fixture.controller->restoreHistoryProjection(false));
    state.counters["groups"] = double(desk.fixture.controller->sceneHistory().current().groups.size());
}
BENCHMARK(BM_DesktopRebuild)->Unit(benchmark::kMicrosecond);

void BM_BareJournalAdoption(benchmark::State& state) {
    Desk desk;
    const DesktopSceneHistory::Projection projection = desk.fixture.controller->sceneHistory().projection();
    for (auto _ : state)
        for (const auto& [display, journal] : projection.journals)
            desk.history(display).adoptJournal(journal);
}
BENCHMARK(BM_BareJournalAdoption)->Unit(benchmark::kMicrosecond);

} // namespace

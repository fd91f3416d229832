#include "Document/Mark.h"
#include "History/ActionHistoryJournal.h"

#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

Mark markAt(double x, double y) {
    return Mark(Tool::pen, {Point{x, y}, Point{x + 20, y + 10}, Point{x + 40, y}}, QString(),
                InkStyle(InkColor(1, 0, 0, 1), 3, 16, false, QStringLiteral("Helvetica")), 1);
}

// A journal over `marks` marks with 99 recorded moves of single marks, and the scene it shows.
struct Fixture {
    ActionHistoryJournal journal;
    Scene shown;
};

Fixture fixture(int markCount) {
    QList<Mark> marks;
    marks.reserve(markCount);
    for (int i = 0; i < markCount; ++i)
        marks.append(markAt(i % 3900, (i / 3900) * 15 % 2900));
    // As in the canvas, the journal starts from the very scene that is shown, so both share its marks.
    const Scene initial(marks, {});
    Fixture result{ActionHistoryJournal(initial, Size{4000, 3000}), initial};
    for (int i = 0; i < 99; ++i) {
        Scene next = result.shown;
        next.updateMarks([&](MarkList& list) { list[(i * 7919) % markCount].translate(3, 4); });
        result.journal.append(next, "Move", Date{1}, std::nullopt, std::nullopt, std::nullopt, result.shown);
        result.shown = next;
    }
    return result;
}

// The canvas's road: it hands over the scene it shows, so nothing is replayed.
void BM_AppendOneMarkEdit(benchmark::State& state) {
    const int markCount = static_cast<int>(state.range(0));
    const Fixture f = fixture(markCount);
    Scene edited = f.shown;
    edited.updateMarks([&](MarkList& list) { list[markCount / 2].translate(1, 1); });
    for (auto _ : state) {
        ActionHistoryJournal journal = f.journal;
        benchmark::DoNotOptimize(
            journal.append(edited, "Move", Date{2}, std::nullopt, std::nullopt, std::nullopt, f.shown));
    }
    state.SetComplexityN(markCount);
}

// Without the shown scene the journal replays its 99 actions first.
void BM_AppendOneMarkEditReplaying(benchmark::State& state) {
    const int markCount = static_cast<int>(state.range(0));
    const Fixture f = fixture(markCount);
    Scene edited = f.shown;
    edited.updateMarks([&](MarkList& list) { list[markCount / 2].translate(1, 1); });
    for (auto _ : state) {
        ActionHistoryJournal journal = f.journal;
        benchmark::DoNotOptimize(journal.append(edited, "Move", Date{2}));
    }
    state.SetComplexityN(markCount);
}

// A new mark on top of the shown scene: its creation and the new layer order are recorded.
void BM_AppendNewMark(benchmark::State& state) {
    const int markCount = static_cast<int>(state.range(0));
    const Fixture f = fixture(markCount);
    Scene edited = f.shown;
    edited.updateMarks([&](MarkList& list) { list.append(markAt(10, 10)); });
    for (auto _ : state) {
        ActionHistoryJournal journal = f.journal;
        benchmark::DoNotOptimize(
            journal.append(edited, "Add", Date{2}, std::nullopt, std::nullopt, std::nullopt, f.shown));
    }
    state.SetComplexityN(markCount);
}

// A settings change keeps the very same mark list, which is not compared at all.
void BM_AppendSettingsEdit(benchmark::State& state) {
    const int markCount = static_cast<int>(state.range(0));
    const Fixture f = fixture(markCount);
    Scene edited = f.shown;
    edited.captureRegion = Rect(0, 0, 100, 100);
    for (auto _ : state) {
        ActionHistoryJournal journal = f.journal;
        benchmark::DoNotOptimize(
            journal.append(edited, "Region", Date{2}, std::nullopt, std::nullopt, std::nullopt, f.shown));
    }
    state.SetComplexityN(markCount);
}

} // namespace

BENCHMARK(BM_AppendOneMarkEdit)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_AppendOneMarkEditReplaying)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_AppendNewMark)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_AppendSettingsEdit)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

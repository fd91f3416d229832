#include "Localization/Localizer.h"
#include "Localization/TranslationTable.h"

#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// Cycles through every key of the table, so each run measures hits in the real map.
void lookups(benchmark::State& state, LocaleChoice choice) {
    static const QList<TranslationEntry> entries = TranslationTable::parse(TranslationTable::compiledData());
    Localizer localizer;
    localizer.setChoice(choice);
    benchmark::DoNotOptimize(localizer.string(entries.first().key)); // builds the tables
    qsizetype index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(localizer.string(entries[index].key));
        if (++index == entries.size())
            index = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(lookups, english, LocaleChoice::english)->Iterations(1'000'000);
BENCHMARK_CAPTURE(lookups, chinese, LocaleChoice::chinese)->Iterations(1'000'000);
BENCHMARK_CAPTURE(lookups, thai, LocaleChoice::thai)->Iterations(1'000'000);
// Reads the system's preferred languages on every lookup, as the interface does.
BENCHMARK_CAPTURE(lookups, system, LocaleChoice::system)->Iterations(1'000'000);

/*
 * Times building a JSON array of 1,000 points together with dumping it.
 */
#include "Foundation/Json.h"

#include <benchmark/benchmark.h>

using namespace zavo;

static void BM_WritePoints(benchmark::State& state) {
    for (auto _ : state) {
        Json points = Json::array();
        for (int i = 0; i < 1000; ++i)
            points.push_back(json::point(Point{i * 0.5, i * 0.25}));
        // Without this the compiler could drop the unused result.
        benchmark::DoNotOptimize(json::dump(points));
    }
}
BENCHMARK(BM_WritePoints);

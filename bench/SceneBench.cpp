/*
 * Times parsing, reading, refusing, copying, comparing, validating and writing scenes that hold
 * the maximum number of marks or one more. Scenes and JSON bytes are prepared before each timed
 * loop, so only the operation itself is measured. Plain parsing runs on the same bytes as the full
 * read and the refusal, so the difference between the figures shows what the scene reader adds to
 * or saves over JSON parsing.
 */
#include "Document/ProjectValidation.h"
#include "Document/Scene.h"

#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

// The largest scene the document limits allow: 100,000 marks with 1,000,000 points in total.
Scene largestScene(qsizetype markCount = Scene::maximumMarks) {
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QStringLiteral("Helvetica"));
    QList<Mark> marks;
    marks.reserve(markCount);
    for (qsizetype i = 0; i < markCount; ++i) {
        QList<Point> points;
        // One mark too many must not also mean too many points: 100,001 marks of 9 points make
        // 900,009, while 10 each would make 1,000,010 and pass both limits.
        const qsizetype pointCount = markCount == Scene::maximumMarks ? 10 : 9;
        points.reserve(pointCount);
        for (qsizetype p = 0; p < pointCount; ++p)
            points.append(Point{double(i % 1000) + p * 0.5, double(i / 1000) + p * 0.25});
        // Marks start on a grid 1,000 columns wide, so mark 12,345 begins at (345, 12) and its
        // tenth point lies at (349.5, 14.25).
        marks.append(Mark(Tool::pen, std::move(points), QString(), style, 1));
    }
    return Scene(std::move(marks), {});
}

const QByteArray& largestSceneBytes() {
    // Serialised at the first call and kept, so the benchmarks that share these bytes do not build
    // the scene again.
    static const QByteArray bytes = json::dumpBytes(largestScene().toJson());
    return bytes;
}

// One mark past the limit; every mark is small, so only the count is at fault.
const QByteArray& tooManyMarksBytes() {
    static const QByteArray bytes = json::dumpBytes(largestScene(Scene::maximumMarks + 1).toJson());
    return bytes;
}

void parseOnly(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(bytes.begin(), bytes.end()));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

static void BM_ParseLargestScene(benchmark::State& state) {
    parseOnly(state, largestSceneBytes());
}
BENCHMARK(BM_ParseLargestScene)->Unit(benchmark::kMillisecond);

static void BM_ReadLargestScene(benchmark::State& state) {
    const QByteArray& bytes = largestSceneBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(Scene::fromJsonBytes(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadLargestScene)->Unit(benchmark::kMillisecond);

static void BM_ParseTooManyMarks(benchmark::State& state) {
    parseOnly(state, tooManyMarksBytes());
}
BENCHMARK(BM_ParseTooManyMarks)->Unit(benchmark::kMillisecond);

static void BM_RejectTooManyMarks(benchmark::State& state) {
    const QByteArray& bytes = tooManyMarksBytes();
    for (auto _ : state) {
        // The refusal by CoreError is the expected result, and the cost of throwing and catching
        // it is part of the figure. Getting past the read means the limit did not hold, which
        // marks the run as failed.
        try {
            Scene::fromJsonBytes(bytes);
            state.SkipWithError("a scene past the mark limit was read");
        } catch (const CoreError&) {
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_RejectTooManyMarks)->Unit(benchmark::kMillisecond);

static void BM_CopyLargestScene(benchmark::State& state) {
    const Scene scene = largestScene();
    for (auto _ : state) {
        Scene copy = scene;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyLargestScene);

static void BM_CopyAndCompareLargestScene(benchmark::State& state) {
    const Scene scene = largestScene();
    for (auto _ : state) {
        // The copy is made inside the loop, so its cost is included. Both sides are equal, so no
        // differing mark can end the comparison early.
        const Scene copy = scene;
        benchmark::DoNotOptimize(copy == scene);
    }
}
BENCHMARK(BM_CopyAndCompareLargestScene);

static void BM_ValidateLargestScene(benchmark::State& state) {
    const Scene scene = largestScene();
    for (auto _ : state)
        ProjectStore::validateScene(scene, Size{1920, 1080}, false);
}
BENCHMARK(BM_ValidateLargestScene)->Unit(benchmark::kMillisecond);

static void BM_WriteLargestScene(benchmark::State& state) {
    const Scene scene = largestScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::dumpBytes(scene.toJson()));
}
BENCHMARK(BM_WriteLargestScene)->Unit(benchmark::kMillisecond);

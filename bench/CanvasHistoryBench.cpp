/*
 * Measures the time and peak memory of walking a long image history back and forth. storedHistory
 * assembles a journal's stored form by hand, reads it back through fromJson and pairs it with the
 * encoded base image and the navigation revisions. The benchmark restores that archive once,
 * outside the timed loop; each iteration then undoes to the start and redoes to the end, so the
 * next one begins from the same state.
 */
#include "Document/Mark.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistory.h"
#include "Rendering/SceneRenderer.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace zavo;

namespace {

constexpr int imageSide = 8000;
constexpr int actionCount = 100;
constexpr int cropEvery = 10;

Mark markAt(double x, double y) {
    return Mark(Tool::pen, {Point{x, y}, Point{x + 20, y + 10}, Point{x + 40, y}}, QString(),
                InkStyle(InkColor(1, 0, 0, 1), 3, 16, false, QStringLiteral("Helvetica")), 1);
}

// ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB. It is the high-water mark of the
// whole process: it never falls, and it includes building the history and whatever ran before.
double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A stored history of 100 actions on an 8000 x 8000 image, one undo state per action: every tenth a crop
// of 10 pixels off each side, the others one new mark each.
ActionHistoryArchive storedHistory() {
    const QUuid imageID = QUuid::createUuid();
    Size size{imageSide, imageSide};
    QList<QUuid> imageActions;
    HistoryVersion version{QUuid::createUuid(), "Original", {}, {}};
    QList<HistoryNavigationRevision> revisions{{{version}, version.id, QUuid::createUuid()}};
    Json actions = Json::array();
    for (int i = 1; i <= actionCount; ++i) {
        HistoryAction action;
        action.id = QUuid::createUuid();
        // Taken before this action's own ID is appended, so a crop lists only earlier crops:
        // action 25 lists 10 and 20, action 20 only 10.
        action.imageDependencies = imageActions;
        if (i % cropEvery == 0) {
            action.name = "Crop";
            action.imageEdit = HistoryImageEdit::crop(Rect{10, 10, size.width - 20, size.height - 20});
            action.inputSize = size;
            size = Size{size.width - 20, size.height - 20};
            imageActions.append(action.id);
        } else {
            action.name = "Pen";
            const Mark mark = markAt(20.0 * i, 15.0 * i);
            HistoryMutation create;
            create.kind = HistoryMutation::Kind::createMark;
            create.objectID = mark.id;
            create.payload = json::dumpBytes(mark.toJson());
            action.mutations = {create};
        }
        actions.push_back(action.toJson());
        version.actionIDs.append(action.id);
        // Each revision copies the version as it stands, so revision n holds the first n action
        // IDs. With the empty one at the start that makes 101, the last at index 100.
        revisions.append({{version}, version.id, QUuid::createUuid()});
    }
    Json stored = ActionHistoryJournal(Scene{}, Size{imageSide, imageSide}, imageID).toJson();
    stored["actions"] = std::move(actions);
    stored["versions"] = Json::array({version.toJson()});
    stored["currentVersionID"] = json::uuid(version.id);

    QImage image(imageSide, imageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    HistoryNavigationArchive navigation{revisions, actionCount, std::nullopt};
    return ActionHistoryArchive(ActionHistoryJournal::fromJson(stored),
                                {HistoryImageResource{imageID, SceneRenderer::encode(image)}}, navigation);
}

// One iteration undoes all 100 actions and redoes them again: 200 steps, each swapping the journal and
// replaying the state it reaches, crops included.
void BM_UndoRedoThroughCrops(benchmark::State& state) {
    CanvasHistory history{Scene{}};
    history.restore(storedHistory());
    for (auto _ : state) {
        while (history.canUndo())
            history.undo();
        while (history.canRedo())
            history.redo();
        benchmark::DoNotOptimize(history.state().base);
    }
    // Ten crops take 20 pixels each off the width, so 7800 of 8000 must remain.
    if (history.state().base->width() != imageSide - 2 * (actionCount / cropEvery) * 10)
        state.SkipWithError("the history did not end on the last crop");
    // An iteration is 200 steps, and the inverted rate gives seconds per step: an iteration of 10
    // s reads as 50 ms.
    state.counters["time_per_step"] = benchmark::Counter(
        2.0 * actionCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_UndoRedoThroughCrops)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

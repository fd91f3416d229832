/*
 * Times ActionHistoryJournal::replay over journals of a chosen size. The journal function builds
 * the actions by hand, puts them into the JSON of an empty journal and reads that back with
 * fromJson, so nothing is recorded through append. The replay helper builds one journal before its
 * loop, and both benchmarks differ only in the crops and turns they ask of it.
 */
#include "Document/Mark.h"
#include "History/ActionHistoryJournal.h"

#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

const Size imageSize{4000, 3000};

Mark markAt(double x, double y) {
    return Mark(Tool::pen, {Point{x, y}, Point{x + 20, y + 10}, Point{x + 40, y}}, QString(),
                InkStyle(InkColor(1, 0, 0, 1), 3, 16, false, QStringLiteral("Helvetica")), 1);
}

// Like the canvas records it: adding a mark is a creation and the new layer order, a move a patch with
// the two point lists. Every action rests on the image actions recorded before it.
ActionHistoryJournal journal(int initialMarks, int actionCount, int crops, int turns) {
    QList<Mark> marks;
    // Marks fill rows of 3,900 at one point apart, with rows 15 apart: mark 4,000 starts at x =
    // 100, y = 15.
    for (int i = 0; i < initialMarks; ++i)
        marks.append(markAt(i % 3900, (i / 3900) * 15 % 2900));
    Scene scene(marks, {});
    // Runs along with the actions and gains one id per added mark, so each later order payload is
    // longer than the one before.
    QList<QUuid> order = scene.layerOrder().toList();

    QList<HistoryAction> actions;
    QList<QUuid> imageActions;
    Size size = imageSize;
    // Image actions are spread evenly over the journal.
    const int imageEvery = crops + turns > 0 ? actionCount / (crops + turns) : actionCount + 1;
    int cropsLeft = crops;
    int turnsLeft = turns;
    for (int i = 0; i < actionCount; ++i) {
        HistoryAction action;
        action.id = QUuid::createUuid();
        action.name = "Edit";
        // Copied before this action's own id can join the list, so an image action never depends
        // on itself.
        action.imageDependencies = imageActions;
        // With 100 actions, 10 crops and 4 turns, imageEvery is 100 / 14 = 7, so the image actions
        // fall at i = 6, 13, 20 and on to 97. With none asked for it is actionCount + 1, which i +
        // 1 never reaches. Crops and turns together must not exceed actionCount, or the divisor
        // becomes zero.
        if ((i + 1) % imageEvery == 0 && (cropsLeft > 0 || turnsLeft > 0)) {
            action.inputSize = size;
            // Turns take the odd positions until they run out. In the example above they fall at i
            // = 13, 27, 41 and 55, and the crops get the other ten.
            if (turnsLeft > 0 && (cropsLeft == 0 || i % 2 == 1)) {
                action.imageEdit = HistoryImageEdit::rotateClockwise();
                size = Size{size.height, size.width};
                --turnsLeft;
            } else {
                // Ten points go from every side, so a first crop turns 4000 x 3000 into 3980 x
                // 2980. The running size must follow, because the next image action records it as
                // its input.
                action.imageEdit = HistoryImageEdit::crop(Rect(10, 10, size.width - 20, size.height - 20));
                size = Size{size.width - 20, size.height - 20};
                --cropsLeft;
            }
            imageActions.append(action.id);
        } else {
            const Mark added = markAt(100 + i, 100 + i);
            HistoryMutation create;
            create.kind = HistoryMutation::Kind::createMark;
            create.objectID = added.id;
            create.payload = json::dumpBytes(added.toJson());
            // Has to precede the loop below, so that the recorded order already holds the new
            // mark.
            order.append(added.id);
            Json orderList = Json::array();
            for (const QUuid& id : order)
                orderList.push_back(json::uuid(id));
            HistoryMutation reorder;
            reorder.kind = HistoryMutation::Kind::order;
            reorder.payload = json::dumpBytes(orderList);
            HistoryMutation move;
            move.kind = HistoryMutation::Kind::patchMark;
            // The old points come from the initial list, which is never updated. That suits marks
            // moved once, and with at least 2,500 marks and at most 100 actions no mark comes
            // round twice. The list must not be empty, as its size is the divisor.
            move.objectID = marks[i % marks.size()].id;
            move.oldPoints = marks[i % marks.size()].points;
            QList<Point> moved = *move.oldPoints;
            for (Point& p : moved)
                p = p + Point{3, 4};
            move.newPoints = moved;
            action.mutations = {create, reorder, move};
        }
        actions.append(std::move(action));
    }

    HistoryVersion version{QUuid::createUuid(), "Original", {}, {}};
    // An empty journal over the same scene supplies the rest of the stored form; only the three
    // keys set below are replaced.
    Json stored = ActionHistoryJournal(scene, imageSize).toJson();
    Json list = Json::array();
    for (const auto& action : actions) {
        version.actionIDs.append(action.id);
        list.push_back(action.toJson());
    }
    stored["actions"] = std::move(list);
    stored["versions"] = Json::array({version.toJson()});
    stored["currentVersionID"] = json::uuid(version.id);
    return ActionHistoryJournal::fromJson(stored);
}

void replay(benchmark::State& state, int crops, int turns) {
    const int marks = static_cast<int>(state.range(0));
    const int actions = static_cast<int>(state.range(1));
    const ActionHistoryJournal history = journal(marks, actions, crops, turns);
    for (auto _ : state)
        benchmark::DoNotOptimize(history.replay());
    // The cast comes first so that the product is formed in 64 bits. The fit is thus against marks
    // times actions, up to 10,000 x 100 = 1,000,000.
    state.SetComplexityN(static_cast<std::int64_t>(marks) * actions);
}

} // namespace

static void BM_ReplayPlainActions(benchmark::State& state) {
    replay(state, 0, 0);
}
BENCHMARK(BM_ReplayPlainActions)
    ->ArgsProduct({{2'500, 5'000, 10'000}, {25, 50, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

static void BM_ReplayWithCropsAndTurns(benchmark::State& state) {
    replay(state, 10, 4);
}
BENCHMARK(BM_ReplayWithCropsAndTurns)
    ->ArgsProduct({{2'500, 5'000, 10'000}, {100}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

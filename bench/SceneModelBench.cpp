#include "Application/NotificationCenter.h"
#include "Editing/SceneModel.h"
#include "MemoryDefaults.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace zavo;

namespace {

// Keeps the user's real preferences out of the figures.
using test::MemoryDefaults;

// The model's own share of a commit: a history that keeps the newest scene and nothing else.
class LatestSceneHistory : public SceneHistory {
public:
    explicit LatestSceneHistory(const Scene& scene) : scene_(scene), journal_(scene) {}
    const Scene& currentScene() const override { return scene_; }
    std::optional<Size> imageSize() const override { return std::nullopt; }
    bool commit(const Scene& scene) override {
        scene_ = scene;
        return true;
    }
    bool canUndo() const override { return false; }
    bool canRedo() const override { return false; }
    void undo() override {}
    void redo() override {}
    badgeNumbering::Sources numberingSources() const override { return {journal_, nullptr, nullptr, scene_}; }

private:
    Scene scene_;
    ActionHistoryJournal journal_;
};

Scene sceneOf(Tool tool, qsizetype count) {
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
    QList<Mark> marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Point at{double(i % 1000), double(i / 1000)};
        marks.append(Mark(tool, {at, Point{at.x + 5, at.y + 5}}, QString(), style, i + 1));
    }
    return Scene(std::move(marks), {});
}

// The number tool asks for the next number on every placement: 100,000 number marks hold 1 ... 100,000,
// so the search walks all of them, and the reservations are gathered afresh each time.
void nextAvailableNumberWith100000Reserved(benchmark::State& state) {
    MemoryDefaults defaults;
    NotificationCenter center;
    SceneModel model(std::make_unique<LatestSceneHistory>(sceneOf(Tool::number, 100'000)), defaults, center);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.nextAvailableNumber(Tool::number, 1));
}
BENCHMARK(nextAvailableNumberWith100000Reserved)->Unit(benchmark::kMillisecond);

// One moved mark of a 10,000-mark scene through the model's commit: the comparison with the current
// scene, validation and the selection upkeep.
void commitOneMarkEditOn10000Marks(benchmark::State& state) {
    MemoryDefaults defaults;
    NotificationCenter center;
    SceneModel model(std::make_unique<LatestSceneHistory>(sceneOf(Tool::line, 10'000)), defaults, center);
    model.setSelected({model.scene().marks()[5'000].id});
    int commits = 0;
    for (auto _ : state) {
        Scene next = model.scene();
        next.updateMarks([&](MarkList& marks) { marks[5'000].translate(commits % 2 ? -1 : 1, 0); });
        if (!model.commit(next))
            state.SkipWithError("commit refused");
        ++commits;
    }
}
BENCHMARK(commitOneMarkEditOn10000Marks)->Unit(benchmark::kMicrosecond);

} // namespace

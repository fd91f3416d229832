/*
 * Times the desktop's shared history: committing a stroke, undo and redo, reading the scenes, and
 * the budget check on states with large stickers. Two fixtures are built once on first use, one
 * with many strokes on four displays and one with incompressible images on two. They are const,
 * and benchmarks that change a history do so on a copy, so all start from the same data. New
 * strokes come from `drawn`, which extends a copy of a display's journal that the caller then
 * commits.
 */
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/Mark.h"
#include "Document/Sticker.h"

#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>
#include <random>

using namespace zavo;

namespace {

constexpr DisplayID displayCount = 4;
// One short of the history's limit, so that one more stroke can still be committed.
constexpr int groupCount = 99;

// Derived from `n` alone, so every run draws the same strokes. For n = 1 the point i = 2 lies at x
// = 10 + 7 + 6 = 23 and y = 20 + 17 = 37. The remainder keeps y between 20 and 919, while x grows
// with `n`.
Mark stroke(int n) {
    QList<Point> points;
    for (int i = 0; i < 24; ++i)
        points.append(Point{10.0 + n * 7 + i * 3, 20.0 + (n * 13 + i * i) % 900});
    return Mark(Tool::pen, points, QString(),
                InkStyle(InkColor(1, 0, 0, 1), 3, 16, false, QStringLiteral("Helvetica")), 1);
}

// `display`'s journal with one more stroke, as its canvas records it.
ActionHistoryJournal drawn(const DesktopSceneHistory& history, DisplayID display, int n) {
    // A copy, so `history` stays as it is until the caller commits the result. The display must
    // already have been included.
    ActionHistoryJournal journal = history.current().journals.at(display);
    // `append` is given the whole new scene, so the current one is first rebuilt by replay and the
    // stroke added to that.
    Scene scene = journal.replay().scene;
    scene.updateMarks([&](MarkList& marks) { marks.append(stroke(n)); });
    journal.append(scene, "Pen", Date{1000.0 + n});
    return journal;
}

// Four displays and 99 groups; every fourth group draws on two displays at once.
const DesktopSceneHistory& desktop() {
    static const DesktopSceneHistory history = [] {
        DesktopSceneHistory built;
        DesktopSceneHistory::Scenes scenes;
        for (DisplayID display = 1; display <= displayCount; ++display)
            scenes.emplace(display, Scene());
        // Has to precede the loop, since `drawn` looks up an existing journal for the display.
        built.includeDisplays(scenes);
        for (int g = 0; g < groupCount; ++g) {
            // The displays take turns. Groups 0, 4, 8 and so on start at display 1 and also draw
            // on display 2, so display 2 gets 50 strokes and the others 24 or 25.
            const DisplayID first = 1 + g % displayCount;
            DesktopSceneHistory::Journals journals{{first, drawn(built, first, g)}};
            if (g % 4 == 0) {
                const DisplayID second = 1 + (g + 1) % displayCount;
                // Adding 1000 keeps the number clear of the 0 to 98 used for first strokes, so no
                // stroke occurs twice.
                journals.insert_or_assign(second, drawn(built, second, g + 1000));
            }
            // Both journals go into a single commit, which is what makes them one group.
            built.commitJournals(journals);
        }
        return built;
    }();
    return history;
}

void BM_CommitOneStroke(benchmark::State& state) {
    const DesktopSceneHistory& history = desktop();
    // Prepared outside the loop, so that replaying and drawing are not part of the commit's
    // figure.
    const DesktopSceneHistory::Journals journals{{2, drawn(history, 2, 5000)}};
    for (auto _ : state) {
        // The journal extends the history as it stood, and there is room for just one more group,
        // so each commit needs a fresh copy. The copy is timed as well.
        DesktopSceneHistory copy = history;
        benchmark::DoNotOptimize(copy.commitJournals(journals));
    }
}
BENCHMARK(BM_CommitOneStroke)->Unit(benchmark::kMillisecond);

// The yardstick of the commit: every display's journal replayed once.
void BM_ReplayEveryJournal(benchmark::State& state) {
    const DesktopSceneHistory& history = desktop();
    for (auto _ : state) {
        for (const auto& [display, journal] : history.current().journals)
            benchmark::DoNotOptimize(journal.replay());
    }
}
BENCHMARK(BM_ReplayEveryJournal)->Unit(benchmark::kMillisecond);

void BM_UndoStep(benchmark::State& state) {
    DesktopSceneHistory history = desktop();
    // Starts with undo, as the built history has nothing to redo. Alternating steps back and forth
    // over the same last group, so the loop cannot run out of steps, and the figure is the mean of
    // both directions.
    bool back = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(back ? history.undo() : history.redo());
        back = !back;
    }
}
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMillisecond);

void BM_Scenes(benchmark::State& state) {
    const DesktopSceneHistory& history = desktop();
    for (auto _ : state)
        benchmark::DoNotOptimize(history.scenes());
}
BENCHMARK(BM_Scenes)->Unit(benchmark::kMillisecond);

// Noise does not compress: each image is about 4 MB of PNG.
QByteArray largePng(unsigned seed) {
    std::mt19937 random(seed);
    QImage image(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 makes Qt write the PNG uncompressed, so the size is close to 1024 x 1024 x 4
    // bytes, or 4 MiB.
    image.save(&buffer, "PNG", 100);
    return bytes;
}

Sticker stickerOf(const QByteArray& png, double x) {
    return Sticker(png, Rect{Point{x, 0}, Size{100, 100}}, 1, false, true, true);
}

// Two displays with two large stickers each in their initial scenes and two more added by actions.
struct StickerDesktop {
    DesktopSceneHistory history;
    DesktopSceneHistory::State first;
    DesktopSceneHistory::State second;

    StickerDesktop() {
        DesktopSceneHistory::Scenes scenes;
        // Display 1 uses the seeds 10 and 11 here and 15 and 16 below, display 2 uses 20, 21, 25
        // and 26, so all eight images differ.
        for (DisplayID display : {1u, 2u})
            scenes.emplace(display, Scene({}, {stickerOf(largePng(display * 10), 0),
                                               stickerOf(largePng(display * 10 + 1), 200)}));
        history.includeDisplays(scenes);
        for (DisplayID display : {1u, 2u}) {
            for (unsigned n = 0; n < 2; ++n) {
                // Read again for each sticker, so that the second one extends the journal that
                // already holds the first.
                ActionHistoryJournal journal = history.current().journals.at(display);
                Scene scene = journal.replay().scene;
                scene.updateStickers([&](QList<Sticker>& stickers) {
                    stickers.append(stickerOf(largePng(display * 10 + 5 + n), 400));
                });
                journal.append(scene, "Add sticker", Date{});
                history.commitJournals({{display, journal}});
            }
        }
        // The two states are one pen stroke apart and carry the same stickers, so the order of
        // these three steps must be kept.
        first = history.state();
        history.commitJournals({{1, drawn(history, 1, 1)}});
        second = history.state();
    }
};

const StickerDesktop& stickerDesktop() {
    static const StickerDesktop built;
    return built;
}

void BM_BudgetFirstState(benchmark::State& state) {
    const StickerDesktop& desk = stickerDesktop();
    for (auto _ : state) {
        // A new history per pass has validated nothing before, so this is the full price of the
        // check.
        DesktopSceneHistory fresh;
        fresh.validateBudget(desk.second);
    }
}
BENCHMARK(BM_BudgetFirstState)->Unit(benchmark::kMillisecond);

void BM_BudgetSecondState(benchmark::State& state) {
    const StickerDesktop& desk = stickerDesktop();
    // Has already validated the state one stroke earlier. Compared with `BM_BudgetFirstState`, the
    // figure shows how much of that work carries over.
    DesktopSceneHistory warm;
    warm.validateBudget(desk.first);
    for (auto _ : state) {
        // Copied in each pass so that the second state is new to the history every time; checking
        // it on `warm` itself could make later passes cheaper.
        DesktopSceneHistory copy = warm;
        copy.validateBudget(desk.second);
    }
}
BENCHMARK(BM_BudgetSecondState)->Unit(benchmark::kMillisecond);

} // namespace

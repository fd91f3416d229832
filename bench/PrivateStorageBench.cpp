#include "Storage/PrivateStorageFiles.h"
#include "Storage/PrivateStorageQueue.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

// Pruning a screenshot history folder of 10,000 images of 1 KiB, each with a distinct modification
// date (creation dates hidden, so the order is known), half of them favourites with a marker.

namespace {

using namespace zavo;
namespace fs = std::filesystem;

constexpr int imageCount = 10'000;
constexpr std::int64_t imageBytes = 1024;

std::string imageName(int index) {
    return "image-" + std::to_string(index) + ".png";
}

void makeImage(const fs::path& history, int index) {
    const fs::path path = history / imageName(index);
    std::ofstream(path, std::ios::binary) << std::string(imageBytes, 'p');
    // Older with every index, so the newest come first.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(index));
    if (index % 2 == 0) {
        // Appended one by one: GCC 12 warns falsely (-Wrestrict) on a chain of + over a returned string.
        std::string marker = ".";
        marker.append(imageName(index)).append(".favorite.json");
        std::ofstream(history / marker, std::ios::binary)
            << R"({"owner":"zavo.screenshot-favorite","version":1,"filename":")" << imageName(index)
            << R"("})";
    }
}

struct History {
    QTemporaryDir temporary;
    fs::path root = fs::path(temporary.path().toStdString()) / "zavo.orvik.app";
    fs::path folder = root / "History";
    History() {
        fs::create_directories(folder);
        for (int index = 0; index < imageCount; ++index)
            makeImage(folder, index);
    }
};

// Every image fits: one listing, one status per entry, one sort, no removal.
void BM_PruneHistoryKeepingAll(benchmark::State& state) {
    History history;
    for (auto _ : state)
        PrivateStorageFiles::prune(history.root, history.folder, imageCount * imageBytes, 30, Date::now(),
                                   true);
    state.counters["images"] = imageCount;
}
BENCHMARK(BM_PruneHistoryKeepingAll)->Unit(benchmark::kMillisecond);

// The byte limit holds half: the older 5,000 images go, with the markers of the favourites among them.
void BM_PruneHistoryRemovingHalf(benchmark::State& state) {
    History history;
    for (auto _ : state) {
        PrivateStorageFiles::prune(history.root, history.folder, imageCount / 2 * imageBytes, 30, Date::now(),
                                   true);
        state.PauseTiming();
        for (int index = imageCount / 2; index < imageCount; ++index)
            makeImage(history.folder, index);
        state.ResumeTiming();
    }
    state.counters["images"] = imageCount;
}
BENCHMARK(BM_PruneHistoryRemovingHalf)->Unit(benchmark::kMillisecond);

// One whole history write through the queue: the new image written and synced, then the pruning.
void BM_WriteHistoryIntoFullFolder(benchmark::State& state) {
    PrivateStorageQueue::setCreationDatesHidden(true);
    History history;
    PrivateStorageQueue queue(history.root, [](PrivateStorageQueue::Kind) { return true; });
    for (auto _ : state) {
        std::promise<bool> done;
        queue.writeHistory(
            *queue.ticket(PrivateStorageQueue::Kind::history, "new"), (imageCount + 1) * imageBytes, 30,
            [] { return QByteArray(imageBytes, 'n'); }, nullptr,
            [&](AsyncResult<bool> result) { done.set_value(result.get()); });
        benchmark::DoNotOptimize(done.get_future().get());
    }
    PrivateStorageQueue::setCreationDatesHidden(false);
}
BENCHMARK(BM_WriteHistoryIntoFullFolder)->Unit(benchmark::kMillisecond);

} // namespace

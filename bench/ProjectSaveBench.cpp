#include "History/ActionHistoryArchive.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

// Saving and reopening a project whose history holds a large image: about 300 MB of "history.json".
// Besides the wall time, each run reports the peak resident memory it added, against the package size.

namespace {

using namespace zavo;

// Resets the process's peak resident size, so the next reading covers only what follows.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double residentMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

const ProjectSnapshot& largeProject() {
    static const ProjectSnapshot snapshot = [] {
        // Noise does not compress, so the PNG is as large as the pixels: 8000 x 8700 x 4 bytes.
        QImage image(8000, 8700, QImage::Format_ARGB32_Premultiplied);
        auto* random = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = random->generate() | 0xff000000u;
        }
        const QByteArray png = SceneRenderer::encode(image);
        const QUuid imageID = QUuid::createUuid();
        ProjectSnapshot project;
        project.size = {8000, 8700};
        project.revision = QUuid::createUuid();
        project.history = std::make_shared<const ActionHistoryArchive>(
            ActionHistoryJournal(Scene(), Size{8000, 8700}, imageID),
            QList<HistoryImageResource>{{imageID, png}});
        return project;
    }();
    return snapshot;
}

std::int64_t packageBytes(const std::filesystem::path& package) {
    std::int64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(package))
        total += static_cast<std::int64_t>(entry.file_size());
    return total;
}

void BM_SaveLargeHistory(benchmark::State& state) {
    const auto& project = largeProject();
    QTemporaryDir folder;
    const std::filesystem::path target = folder.path().toStdString() + "/Large.zavo";
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        std::filesystem::remove_all(ProjectStore::backupURL(target));
        const double before = residentMegabytes("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();
        ProjectStore::save(project, target);
        added = std::max(added, residentMegabytes("VmHWM:") - before);
    }
    const double package = static_cast<double>(packageBytes(target)) / 1048576.0;
    state.counters["package_MB"] = package;
    state.counters["peak_added_MB"] = added;
    state.counters["peak_over_package"] = added / package;
}

void BM_LoadLargeHistory(benchmark::State& state) {
    QTemporaryDir folder;
    const std::filesystem::path target = folder.path().toStdString() + "/Large.zavo";
    ProjectStore::save(largeProject(), target);
    double added = 0;
    for (auto _ : state) {
        const double before = residentMegabytes("VmRSS:");
        resetPeakMemory();
        const ProjectSnapshot loaded = ProjectStore::load(target);
        added = std::max(added, residentMegabytes("VmHWM:") - before);
        benchmark::DoNotOptimize(loaded.history.get());
    }
    const double package = static_cast<double>(packageBytes(target)) / 1048576.0;
    state.counters["package_MB"] = package;
    state.counters["peak_added_MB"] = added;
    state.counters["peak_over_package"] = added / package;
}

} // namespace

BENCHMARK(BM_SaveLargeHistory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LoadLargeHistory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

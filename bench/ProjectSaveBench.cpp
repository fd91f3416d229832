#include "Foundation/Sha256.h"
#include "History/ActionHistoryArchive.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

// Saving and reopening a project whose history holds a large image: about 300 MB of "history.json".
// Besides the wall time, each run reports the peak resident memory it added, against the package size.
// Each round first does the least any save or load must do with the same bytes (the floor: one PNG
// decode, one hash pass, one write and one flush to disk, or one read), so the two are measured side by
// side on the same warm or cold machine, and reports the ratio.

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

const ProjectStore::Resources& largeMembers() {
    static const ProjectStore::Resources members = ProjectStore::package(largeProject());
    return members;
}

const QByteArray& largePng() {
    return largeProject().history->images.front().png;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void decodePng() {
    benchmark::DoNotOptimize(
        SceneRenderer::decodeImage(largePng(), ActionHistoryArchive::maximumDecodedBytes).constBits());
}

std::string hashAll(const ProjectStore::Resources& members) {
    Sha256 hash;
    for (const auto& [name, bytes] : members)
        hash.add(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return hash.hexResult();
}

// The floor of a save: the image decoded once (the check of its size), the members hashed once, written
// once and flushed to disk.
double saveFloor(const std::filesystem::path& folder) {
    const auto start = Clock::now();
    decodePng();
    benchmark::DoNotOptimize(hashAll(largeMembers()));
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : largeMembers()) {
        const int file = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count =
                ::write(file, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
            if (count <= 0)
                break;
            done += count;
        }
        ::fsync(file);
        ::close(file);
    }
    return secondsSince(start);
}

// The floor of a load: the members read once, hashed once and the image decoded once.
double loadFloor(const std::filesystem::path& folder) {
    const auto start = Clock::now();
    ProjectStore::Resources members;
    for (const auto& [name, expected] : largeMembers()) {
        QByteArray bytes(expected.size(), Qt::Uninitialized);
        const int file = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count =
                ::read(file, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
            if (count <= 0)
                break;
            done += count;
        }
        ::close(file);
        members.emplace(name, std::move(bytes));
    }
    benchmark::DoNotOptimize(hashAll(members));
    decodePng();
    return secondsSince(start);
}

std::int64_t packageBytes(const std::filesystem::path& package) {
    std::int64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(package))
        total += static_cast<std::int64_t>(entry.file_size());
    return total;
}

void BM_SaveLargeHistory(benchmark::State& state) {
    const auto& project = largeProject();
    largeMembers();
    QTemporaryDir folder;
    const std::filesystem::path target = folder.path().toStdString() + "/Large.zavo";
    const std::filesystem::path floorFolder = folder.path().toStdString() + "/Floor";
    double added = 0;
    double floorAdded = 0;
    double floor = 0;
    double save = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(floorFolder);
        double before = residentMegabytes("VmRSS:");
        resetPeakMemory();
        floor += saveFloor(floorFolder);
        floorAdded = std::max(floorAdded, residentMegabytes("VmHWM:") - before);

        std::filesystem::remove_all(target);
        std::filesystem::remove_all(ProjectStore::backupURL(target));
        before = residentMegabytes("VmRSS:");
        resetPeakMemory();
        const auto start = Clock::now();
        ProjectStore::save(project, target);
        const double seconds = secondsSince(start);
        save += seconds;
        state.SetIterationTime(seconds);
        added = std::max(added, residentMegabytes("VmHWM:") - before);
    }
    const double package = static_cast<double>(packageBytes(target)) / 1048576.0;
    const double rounds = static_cast<double>(state.iterations());
    state.counters["package_MB"] = package;
    state.counters["floor_ms"] = floor / rounds * 1000;
    state.counters["over_floor"] = save / floor;
    state.counters["peak_added_MB"] = added;
    state.counters["peak_over_package"] = added / package;
    state.counters["floor_peak_over_package"] = floorAdded / package;
}

void BM_LoadLargeHistory(benchmark::State& state) {
    QTemporaryDir folder;
    const std::filesystem::path target = folder.path().toStdString() + "/Large.zavo";
    ProjectStore::save(largeProject(), target);
    double added = 0;
    double floorAdded = 0;
    double floor = 0;
    double load = 0;
    for (auto _ : state) {
        double before = residentMegabytes("VmRSS:");
        resetPeakMemory();
        floor += loadFloor(target);
        floorAdded = std::max(floorAdded, residentMegabytes("VmHWM:") - before);

        before = residentMegabytes("VmRSS:");
        resetPeakMemory();
        const auto start = Clock::now();
        const ProjectSnapshot loaded = ProjectStore::load(target);
        const double seconds = secondsSince(start);
        load += seconds;
        state.SetIterationTime(seconds);
        added = std::max(added, residentMegabytes("VmHWM:") - before);
        benchmark::DoNotOptimize(loaded.history.get());
    }
    const double package = static_cast<double>(packageBytes(target)) / 1048576.0;
    const double rounds = static_cast<double>(state.iterations());
    state.counters["package_MB"] = package;
    state.counters["floor_ms"] = floor / rounds * 1000;
    state.counters["over_floor"] = load / floor;
    state.counters["peak_added_MB"] = added;
    state.counters["peak_over_package"] = added / package;
    state.counters["floor_peak_over_package"] = floorAdded / package;
}

} // namespace

BENCHMARK(BM_SaveLargeHistory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_LoadLargeHistory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

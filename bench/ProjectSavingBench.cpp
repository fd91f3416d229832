#include "BenchSupport.h"
#include "Document/Mark.h"
#include "Foundation/OperationCancellation.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/DocumentLoading.h"
#include "Storage/ProjectStore.h"

#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

// What a user waits for when saving a project from an image document and opening it again: a 3840 x
// 2160 screenshot with 100 drawn actions. The floor beside it is writing the same picture as a PNG
// file alone, in the same run, so the two figures come from the same machine state.

using namespace zavo;

namespace {

constexpr int width = 3840;
constexpr int height = 2160;
constexpr int actionCount = 100;

// A screenshot-like picture: a gradient desktop with window-like panels and text-like stripes, which
// compresses the way real captures do.
QImage screenshot() {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient desktop(0, 0, width, height);
    desktop.setColorAt(0, QColor(40, 70, 120));
    desktop.setColorAt(1, QColor(120, 60, 90));
    painter.fillRect(image.rect(), desktop);
    for (int w = 0; w < 12; ++w) {
        const QRect panel(100 + (w % 4) * 920, 120 + (w / 4) * 680, 860, 620);
        painter.fillRect(panel, QColor(245, 245, 245));
        painter.fillRect(panel.x(), panel.y(), panel.width(), 36, QColor(210, 210, 215));
        for (int line = 0; line < 40; ++line)
            painter.fillRect(panel.x() + 20, panel.y() + 60 + line * 14, 200 + (line * 37 + w * 53) % 600, 6,
                             QColor(60, 60, 60));
    }
    return image;
}

Mark markAt(double x, double y) {
    return Mark(Tool::rectangle, {Point{x, y}, Point{x + 120, y + 80}}, QString(),
                InkStyle(InkColor(1, 0, 0, 1), 3, 16, false, QStringLiteral("Helvetica")), 1);
}

// The document's state: its shown scene, base image and history after 100 drawn actions.
struct DocumentState {
    QImage base;
    Scene scene;
    QUuid revision;
    CanvasHistoryPersistence persistence;
};

const DocumentState& document() {
    static const DocumentState state = [] {
        const QImage image = screenshot();
        CanvasHistory history{Scene()};
        history.setInitialImage(image, std::nullopt);
        for (int i = 0; i < actionCount; ++i) {
            Scene next = history.currentScene();
            next.updateMarks([&](MarkList& marks) { marks.append(markAt(30.0 * i, 20.0 * i)); });
            if (!history.commit(next))
                throw std::runtime_error("commit refused");
        }
        return DocumentState{image, history.state().scene, history.state().revision, history.persistence()};
    }();
    return state;
}

std::filesystem::path pathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The background step of the document's save: destination state, base PNG, history, package.
std::string saveProject(const std::filesystem::path& package) {
    const DocumentState& state = document();
    const ProjectDestinationState destination = ProjectStore::destinationState(package);
    ProjectSnapshot snapshot;
    snapshot.base = SceneRenderer::encode(state.base);
    snapshot.history = std::make_shared<const ActionHistoryArchive>(state.persistence.encode());
    snapshot.scene = state.scene;
    snapshot.size = {double(width), double(height)};
    snapshot.revision = state.revision;
    return ProjectStore::save(snapshot, package, std::nullopt, std::nullopt, destination);
}

void BM_SaveProject(benchmark::State& run) {
    bench::ensureApplication();
    document();
    QTemporaryDir folder;
    int index = 0;
    for (auto _ : run) {
        const auto package = pathOf(folder.filePath(QStringLiteral("Project%1.zavo").arg(index++)));
        benchmark::DoNotOptimize(saveProject(package));
    }
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening it again the way the program does (package read and checked, base decoded), then the
// document's takeover of the history, so undo works.
void BM_ReopenProject(benchmark::State& run) {
    bench::ensureApplication();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Project.zavo"));
    saveProject(pathOf(path));
    for (auto _ : run) {
        LoadedDocument loaded = DocumentLoading::load(path, OperationCancellation());
        CanvasHistory history{loaded.scene};
        history.setInitialImage(loaded.image, std::nullopt);
        history.restore(*loaded.history);
        if (!history.canUndo())
            run.SkipWithError("history lost");
        benchmark::DoNotOptimize(history.state().revision);
    }
}
BENCHMARK(BM_ReopenProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of a save, to tell where its time goes: the history's stored form alone (its one image
// encoded and its journal validated), and the package members with every reader check.
void BM_EncodeHistoryAlone(benchmark::State& run) {
    bench::ensureApplication();
    const DocumentState& state = document();
    for (auto _ : run)
        benchmark::DoNotOptimize(state.persistence.encode().images.size());
}
BENCHMARK(BM_EncodeHistoryAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackageMembersAlone(benchmark::State& run) {
    bench::ensureApplication();
    const DocumentState& state = document();
    ProjectSnapshot snapshot;
    snapshot.base = SceneRenderer::encode(state.base);
    snapshot.history = std::make_shared<const ActionHistoryArchive>(state.persistence.encode());
    snapshot.scene = state.scene;
    snapshot.size = {double(width), double(height)};
    snapshot.revision = state.revision;
    for (auto _ : run)
        benchmark::DoNotOptimize(ProjectStore::package(snapshot).size());
}
BENCHMARK(BM_PackageMembersAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same picture encoded as PNG and written to a file, flushed like the package members.
void BM_WritePngAlone(benchmark::State& run) {
    bench::ensureApplication();
    const QImage& image = document().base;
    QTemporaryDir folder;
    int index = 0;
    for (auto _ : run) {
        const QByteArray png = SceneRenderer::encode(image);
        QFile file(folder.filePath(QStringLiteral("Picture%1.png").arg(index++)));
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush())
            run.SkipWithError("write failed");
        ::fsync(file.handle());
        run.counters["png_MB"] = double(png.size()) / 1e6;
    }
}
BENCHMARK(BM_WritePngAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

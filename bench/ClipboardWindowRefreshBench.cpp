#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Clipboard/ClipboardHistoryController.h"
#include "Clipboard/ClipboardHistoryService.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "MemoryDefaults.h"
#include "Output/ImageWorkQueue.h"
#include "Pasteboard/FakePasteboard.h"
#include "WidgetTestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zavo;

namespace {

// A full store of 500 text records behind a shown clipboard window; made once for the whole run.
struct FullWindow {
    FullWindow() {
        test::ensureWidgetApplication();
        ClipboardHistoryService::Environment environment;
        environment.center = &center;
        environment.pollsOnTimer = false;
        service = std::make_unique<ClipboardHistoryService>(
            std::filesystem::path(folder.path().toStdString()), pasteboard, defaults, queue,
            ClipboardHistoryService::AccessProbe(), environment);
        service->start();
        test::spinUntil([this] { return !service->isBusy(); });
        for (int i = 0; i < 500; ++i) {
            service->addText("copied text number " + std::to_string(i) + " with a few more words",
                             std::string(), std::vector<std::string>{"tag" + std::to_string(i % 7)},
                             [](bool) {});
            test::spinUntil([this] { return !service->isBusy(); });
        }
        ClipboardControllerEnvironment windowEnvironment;
        windowEnvironment.defaults = &defaults;
        windowEnvironment.center = &center;
        window = std::make_unique<ClipboardHistoryController>(*service, nullptr, false, windowEnvironment);
        window->window()->setAttribute(Qt::WA_DontShowOnScreen);
        window->window()->resize(1000, 800);
        window->showWindow();
        test::spinUntil([this] { return !service->isBusy(); });
    }
    QTemporaryDir folder;
    test::MemoryDefaults defaults;
    NotificationCenter center;
    platform::FakePasteboard pasteboard;
    ImageWorkQueue queue;
    std::unique_ptr<ClipboardHistoryService> service;
    std::unique_ptr<ClipboardHistoryController> window;
};

// Made on first use and ended in `main` while the application still runs: a window outliving it would
// be destroyed after Qt's own statics.
std::unique_ptr<FullWindow>& sharedWindow() {
    static std::unique_ptr<FullWindow> shared;
    return shared;
}

FullWindow& fullWindow() {
    if (!sharedWindow())
        sharedWindow() = std::make_unique<FullWindow>();
    return *sharedWindow();
}

// One keystroke in the search field: the list is filtered, sorted and the table reloaded with every record
// still matching, so the whole 500 rows are shown each time.
void BM_ClipboardWindowRefreshPerKeystroke(benchmark::State& state) {
    FullWindow& full = fullWindow();
    const QString queries[] = {QStringLiteral("c"), QStringLiteral("co")};
    int turn = 0;
    for (auto _ : state) {
        full.window->search()->setText(queries[turn++ % 2]);
        full.window->refresh();
        benchmark::DoNotOptimize(full.window->visibleEntries().size());
    }
}

// The bare reset of a model of the same 500 rows in the same kind of table, for comparison.
void BM_ClipboardWindowBareModelReset(benchmark::State& state) {
    FullWindow& full = fullWindow();
    const std::vector<ClipboardHistoryEntry> records = full.service->entries();
    auto lookup = [&records](int row) {
        ClipboardRecordRowState rowState;
        if (row >= 0 && std::size_t(row) < records.size())
            rowState.record = &records[std::size_t(row)];
        return rowState;
    };
    ClipboardRecordTable table;
    ClipboardRecordModel model([&records] { return int(records.size()); }, lookup);
    ClipboardRecordDelegate delegate(lookup);
    table.setModel(&model);
    table.setItemDelegate(&delegate);
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(480, 600);
    table.show();
    for (auto _ : state) {
        model.reload();
        benchmark::DoNotOptimize(model.rowCount());
    }
}

BENCHMARK(BM_ClipboardWindowRefreshPerKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClipboardWindowBareModelReset)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedWindow().reset();
    return 0;
}

#include "BenchSupport.h"
#include "Document/Scene.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Kit/KitClock.h"
#include "Output/ClipboardCopy.h"
#include "Output/FileExportQueue.h"
#include "Output/ImageOutputEncoder.h"
#include "Preferences/UserDefaults.h"
#include "Shell/DocumentLoading.h"
#include "Shell/DraftsAndHistory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

// Large images where the user waits: a copy, an export and an opening, each beside the bare Qt call that
// does the same work (a PNG encode, a PNG read). Each iteration takes the bare way and the program's road
// in turns, so that both meet the same load on a shared machine; the counters hold the medians of both
// and their ratio. The goals: copy and export at most 1.3 times the bare encode (an export of a 4K
// capture with 200 marks at most 1.15 times), opening at most 1.2 times the bare read.
//
//   LargeImageBench --benchmark_filter=... (arguments: width, height, marks)

using namespace zavo;

namespace {

// A screen-like picture: gradients, fine texture and flat panels, as windows and text make.
QImage screenLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xFF);
    }
    QPainter painter(&image);
    for (int i = 0; i < 600; ++i)
        painter.fillRect((i * 397) % (width - 100), (i * 211) % (height - 100), 40 + i % 500, 12 + i % 160,
                         QColor::fromHsv((i * 37) % 360, 60 + i % 160, 120 + i % 130));
    return image;
}

const QImage& picture(int width, int height) {
    static std::map<std::pair<int, int>, QImage> made;
    auto& image = made[{width, height}];
    if (image.isNull())
        image = screenLike(width, height);
    return image;
}

Scene marks(int count, int width, int height) {
    const Tool tools[] = {Tool::pen, Tool::arrow, Tool::rectangle, Tool::ellipse, Tool::text, Tool::number};
    QList<Mark> list;
    for (int i = 0; i < count; ++i) {
        const Tool tool = tools[i % 6];
        const double x = (i * 173) % (width - 200) + 20;
        const double y = (i * 97) % (height - 200) + 20;
        QList<Point> points{{x, y}, {x + 120, y + 60}};
        if (tool == Tool::pen)
            for (int k = 2; k < 40; ++k)
                points.append({x + k * 4, y + (k % 7) * 5});
        const InkStyle style(InkColor(0.9, 0.2, 0.1, 1), 4, 24, false, "Helvetica");
        list.append(Mark(tool, points, tool == Tool::text ? QString("Note %1").arg(i) : QString(), style,
                         tool == Tool::number ? i + 1 : 0));
    }
    return Scene(list, {});
}

QByteArray bareEncode(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return data;
}

// Runs the main thread's events until `done`, sleeping between them as the program's own loop does: a
// polling wait would take a core from the work it waits for.
void waitFor(const bool& done) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    tick.start(1);
    if (!done)
        loop.exec();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(benchmark::State& state, const char* bareName, const std::vector<double>& bare,
            const char* roadName, const std::vector<double>& road) {
    state.counters[bareName] = median(bare);
    state.counters[roadName] = median(road);
    state.counters["ratio"] = median(road) / median(bare);
}

class Pasteboard : public CopyPasteboard, public ToastSink {
public:
    std::int64_t changeCount() const override { return changes; }
    bool writePng(const QByteArray& png) override {
        ++changes;
        bytes = png.size();
        return true;
    }
    void toast(const QString&) override {}
    void error(const std::exception_ptr&) override { failed = true; }
    std::int64_t changes = 0;
    qsizetype bytes = 0;
    bool failed = false;
};

// "Copy and keep task" and "Copy and finish": render and encode on the image work queue, then the
// pasteboard on the main thread, as the image document asks the application's copier.
void CopyBesideBareEncode(benchmark::State& state) {
    bench::ensureApplication();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const QImage& base = picture(width, height);
    const Scene scene = marks(static_cast<int>(state.range(2)), width, height);
    ImageOutputOptions options;
    options.format = ImageOutputFormat::png;
    Pasteboard pasteboard;
    ClipboardCopier copier(pasteboard, pasteboard);
    std::vector<double> bare, copy;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(bareEncode(base));
        bare.push_back(clock.nsecsElapsed() / 1e6);

        clock.restart();
        bool done = false;
        ClipboardCopier::Callbacks callbacks;
        callbacks.onFinish = [&] {
            done = true;
        };
        copier.copyComposite(base, scene, Size{double(width), double(height)}, options, std::nullopt,
                             std::move(callbacks));
        waitFor(done);
        const double seconds = clock.nsecsElapsed() / 1e9;
        copy.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    if (pasteboard.failed || pasteboard.bytes == 0)
        state.SkipWithError("the copy failed");
    report(state, "bare_encode_ms", bare, "copy_ms", copy);
}

// Export to a PNG file: render and encode on the export queue, written under a staged name and moved
// into place, as the image document's export does once its destination is chosen. The bare encode is
// of the very pixels the export writes, marks included. Arguments: width, height, marks, and 1 for
// "Transparent background" (the preferences' default) over the opaque capture.
void ExportBesideBareEncode(benchmark::State& state) {
    bench::ensureApplication();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::optional<QImage> base = picture(width, height);
    const Scene scene = marks(static_cast<int>(state.range(2)), width, height);
    ImageOutputOptions options;
    options.format = ImageOutputFormat::png;
    options.transparent = state.range(3) != 0;
    const QImage written =
        ImageOutputEncoder(options).render(base, scene, Size{double(width), double(height)}, false);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.png"));
    FileExportQueue queue;
    QObject context;
    std::vector<double> bare, exported;
    bool failed = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(bareEncode(written));
        bare.push_back(clock.nsecsElapsed() / 1e6);

        clock.restart();
        bool done = false;
        const FileExportQueue::Ticket ticket = queue.begin(path, false);
        const Size size{double(width), double(height)};
        queue.write(
            ticket, nullptr,
            [options, base, scene, size] {
                return ImageOutputEncoder(options).encode(base, scene, size, false);
            },
            &context,
            [&](AsyncResult<bool> written) {
                failed = failed || !written.hasValue() || !written.get();
                done = true;
            });
        waitFor(done);
        const double seconds = clock.nsecsElapsed() / 1e9;
        exported.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    if (failed)
        state.SkipWithError("the export failed");
    report(state, "bare_encode_ms", bare, "export_ms", exported);
}

// Opening a PNG file as a document: the file read whole and decoded within the document's limits.
void OpenBesideBareRead(benchmark::State& state) {
    bench::ensureApplication();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.png"));
    picture(width, height).save(path, "png");
    const auto cancellation = OperationCancellation::make();
    // The first read also loads the codec plugin; leave that out.
    QImageReader(path).read();
    std::vector<double> bare, opened;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read());
        bare.push_back(clock.nsecsElapsed() / 1e6);

        clock.restart();
        benchmark::DoNotOptimize(DocumentLoading::load(path, *cancellation));
        const double seconds = clock.nsecsElapsed() / 1e9;
        opened.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    report(state, "bare_read_ms", bare, "open_ms", opened);
}

// The draft of an opened image, as it is written two seconds after the opening and again when "Copy and
// finish" ends the task: the base and the history that holds it as its initial image.
void DraftBesideBareEncode(benchmark::State& state) {
    bench::ensureApplication();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const QImage& base = picture(width, height);
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("enableDrafts"), DefaultsValue(true));
    bool failed = false;
    DraftsAndHistory::Services services;
    services.defaults = &defaults;
    services.supportURL = folder.filePath(QStringLiteral("support"));
    services.clock = &KitClock::system();
    services.toast = [&](const QString&) {
        failed = true;
    };
    services.error = [&](const std::exception_ptr&) {
        failed = true;
    };
    services.localizedError = [](const std::exception_ptr&) {
        return QString();
    };
    DraftsAndHistory drafts(services);
    CanvasHistory history{Scene{}};
    QImage current = base;
    const QUuid id = QUuid::createUuid();
    drafts.setDraftDocuments([&] {
        DraftDocument document;
        document.id = id;
        document.eligible = true;
        document.capture = [&] {
            return DraftDocumentContent{Scene{},
                                        current,
                                        Size{double(width), double(height)},
                                        QUuid::createUuid(),
                                        history.persistence(),
                                        nullptr};
        };
        return std::vector<DraftDocument>{document};
    });
    // The blocking form, as the program writes its drafts when it quits: the same work as the write off
    // the main thread, without the waits of the queue.
    const auto write = [&] {
        QElapsedTimer clock;
        clock.start();
        failed = failed || !drafts.saveDraftsSynchronously();
        return clock.nsecsElapsed() / 1e6;
    };
    std::vector<double> bare, first, next;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(bareEncode(base));
        bare.push_back(clock.nsecsElapsed() / 1e6);
        // A new copy of the pixels, as an opening makes: nothing of an earlier write is reused.
        current = base.copy();
        history.setInitialImage(current);
        first.push_back(write());
        next.push_back(write());
        state.SetIterationTime((first.back() + next.back()) / 1e3);
    }
    if (failed)
        state.SkipWithError("a draft write failed");
    report(state, "bare_encode_ms", bare, "first_draft_ms", first);
    state.counters["next_draft_ms"] = median(next);
}

} // namespace

BENCHMARK(DraftBesideBareEncode)
    ->Args({6000, 4000})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(CopyBesideBareEncode)
    ->Args({6000, 4000, 0})
    ->Args({6000, 4000, 20})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(ExportBesideBareEncode)
    ->Args({6000, 4000, 0, 0})
    ->Args({6000, 4000, 20, 0})
    ->Args({3840, 2160, 0, 0})
    ->Args({3840, 2160, 20, 0})
    ->Args({3840, 2160, 200, 0})
    ->Args({3840, 2160, 200, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(OpenBesideBareRead)
    ->Args({6000, 4000})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

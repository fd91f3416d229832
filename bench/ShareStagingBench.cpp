// Staging a shared image against a bare chunked copy of the same file in the same run: the staging's own
// work (header check of the copy, naming, folders, the move into place) must stay small beside the copy.
#include "Foundation/OperationCancellation.h"
#include "ShareImageTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct Fixture {
    QTemporaryDir folder;
    QString image = folder.filePath(QStringLiteral("shared.png"));
    Fixture() {
        // About 200 MB: noise does not compress, and PNG without compression keeps the encoding quick.
        QImage pixels(7100, 7100, QImage::Format_ARGB32);
        auto* data = reinterpret_cast<quint32*>(pixels.bits());
        QRandomGenerator generator(7);
        generator.fillRange(data, pixels.sizeInBytes() / 4);
        pixels.save(image, "PNG", 100);
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void chunkedCopy(const QString& from, const QString& to) {
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int target =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto buffer = std::make_unique<char[]>(zavo::share::ShareImageTransfer::chunkBytes);
    ssize_t count = 0;
    while ((count = ::read(source, buffer.get(), zavo::share::ShareImageTransfer::chunkBytes)) > 0)
        benchmark::DoNotOptimize(::write(target, buffer.get(), static_cast<size_t>(count)));
    ::fsync(target);
    ::close(target);
    ::close(source);
}

void BM_BareChunkedCopy(benchmark::State& state) {
    Fixture& shared = fixture();
    const QString copy = shared.folder.filePath(QStringLiteral("copy.png"));
    for (auto _ : state) {
        chunkedCopy(shared.image, copy);
        QFile::remove(copy);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(shared.image).size());
}

void BM_StageSharedImage(benchmark::State& state) {
    Fixture& shared = fixture();
    const QString root = shared.folder.filePath(QStringLiteral("SharedImages"));
    zavo::OperationCancellation cancellation;
    for (auto _ : state) {
        const QStringList staged =
            zavo::share::ShareImageTransfer::prepare({shared.image}, root, cancellation);
        zavo::share::ShareImageTransfer::discard(staged);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(shared.image).size());
}

BENCHMARK(BM_BareChunkedCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StageSharedImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

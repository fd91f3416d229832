/*
 * Times the update client's file operations and their bare counterparts over the same test data.
 * The data is made on first use in function-local statics and shared by the benchmarks that need
 * it, so neither side pays for it inside its timed loop. The bundle benchmarks only read their
 * files. The package benchmarks write a new target in each iteration and must remove it before the
 * next one, which they do with the timer paused.
 */
#include "Foundation/OperationCancellation.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"
#include "Update/AppPayloadFingerprint.h"
#include "Update/AppUpdateDestination.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// The update client's own file work against the bare cost of the same bytes, measured in the same run:
// - the content fingerprint of a built bundle (this benchmark's own executable as the program, with the
//   Qt libraries a self-contained bundle carries) and of a bundle of 5,000 small files, against one
//   SHA-256 over the same files read the same way;
// - the verified save of a 512 MiB package (read, hash, write, flush, exclusive rename) against a bare
//   read-and-write copy that is flushed the same way.

namespace {

using namespace zavo;
namespace fs = std::filesystem;

// The unit of the reads and writes here, 1 MiB. `packageBytes` must stay a multiple of it, because
// the package is written in whole blocks: 512 MiB makes 512 of them.
constexpr std::size_t chunk = 1'048'576;

void writeInfo(const fs::path& bundle) {
    // An ofstream does not create missing folders, so `Contents` has to exist first.
    fs::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents/Info.json") << R"({"CFBundleIdentifier":"zavo.orvik.app"})";
}

struct Bundle {
    // Declared first because `root` is initialized from its path. The folder and the files in it
    // are removed when this object is destroyed.
    QTemporaryDir temporary;
    fs::path root = fs::path(temporary.path().toStdString()) / "Zavo.app";
    std::vector<fs::path> files;

    // Takes a snapshot of the regular files under `root`, so it has to run after the last file is
    // written.
    void list() {
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        // Directory iteration has no defined order; sorting makes the bare digest read the files
        // in the same sequence on each run.
        std::sort(files.begin(), files.end());
    }
};

Bundle& builtBundle() {
    static Bundle bundle = [] {
        Bundle made;
        writeInfo(made.root);
        fs::create_directories(made.root / "Contents/bin");
        // The copy follows this link, so the bundle receives the executable's contents and not a
        // link.
        fs::copy_file("/proc/self/exe", made.root / "Contents/bin/zavo");
        fs::create_directories(made.root / "Contents/lib");
        for (const char* library : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6",
                                    "libQt6Network.so.6", "libQt6DBus.so.6"}) {
            const fs::path source = fs::path("/usr/lib/x86_64-linux-gnu") / library;
            // A library that is not installed is left out, so the bundle's size depends on the
            // machine; the "files" counter shows how many files were used. The real file behind a
            // link is copied under the plain library name.
            if (fs::exists(source))
                fs::copy_file(fs::canonical(source), made.root / "Contents/lib" / library);
        }
        made.list();
        return made;
    }();
    return bundle;
}

Bundle& smallFileBundle() {
    static Bundle bundle = [] {
        Bundle made;
        writeInfo(made.root);
        for (int index = 0; index < 5'000; ++index) {
            // 5,000 files over 50 folders, 100 in each. With `Info.json` the "files" counter comes
            // to 5,001.
            const fs::path folder =
                made.root / "Contents/Resources" / ("group-" + std::to_string(index % 50));
            fs::create_directories(folder);
            // Sizes run from 512 to at most 8,191 bytes and follow from the index alone, so each
            // run builds the same bundle: index 0 gives 512, index 1 gives 512 + 239 = 751, and
            // index 33 wraps round to 512 + 207 = 719.
            const std::size_t size = 512 + (static_cast<std::size_t>(index) * 7919) % 7680;
            std::ofstream(folder / ("item-" + std::to_string(index) + ".dat"), std::ios::binary)
                << std::string(size, static_cast<char>('a' + index % 26));
        }
        made.list();
        return made;
    }();
    return bundle;
}

// One SHA-256 over every file's bytes, each opened and read in the same chunks the fingerprint reads.
void bareDigest(const Bundle& bundle, benchmark::State& state) {
    std::vector<char> buffer(chunk);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        Sha256 digest;
        for (const fs::path& path : bundle.files) {
            const ScopedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ssize_t count = 0;
            while ((count = ::read(file.get(), buffer.data(), buffer.size())) > 0) {
                digest.add(buffer.data(), static_cast<std::size_t>(count));
                bytes += count;
            }
        }
        benchmark::DoNotOptimize(digest.hexResult());
    }
    // `bytes` has grown through all the iterations already, so unlike in `fingerprint` it is not
    // multiplied by their number.
    state.SetBytesProcessed(bytes);
    state.counters["files"] = static_cast<double>(bundle.files.size());
}

void fingerprint(const Bundle& bundle, benchmark::State& state) {
    const QString root = QString::fromStdString(bundle.root.string());
    std::int64_t total = 0;
    // Added up before the timed loop, so that looking up the sizes is not charged to the
    // fingerprint.
    for (const fs::path& path : bundle.files)
        total += static_cast<std::int64_t>(fs::file_size(path));
    for (auto _ : state)
        benchmark::DoNotOptimize(AppPayloadFingerprint::bundle(root));
    state.SetBytesProcessed(total * state.iterations());
    state.counters["files"] = static_cast<double>(bundle.files.size());
}

void BM_FingerprintBuiltBundle(benchmark::State& state) {
    fingerprint(builtBundle(), state);
}
void BM_BareSha256BuiltBundle(benchmark::State& state) {
    bareDigest(builtBundle(), state);
}
void BM_FingerprintSmallFiles(benchmark::State& state) {
    fingerprint(smallFileBundle(), state);
}
void BM_BareSha256SmallFiles(benchmark::State& state) {
    bareDigest(smallFileBundle(), state);
}
// Real time is used so that waiting for the disk counts as well as processor time.
BENCHMARK(BM_BareSha256BuiltBundle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FingerprintBuiltBundle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSha256SmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FingerprintSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::int64_t packageBytes = 512LL * 1024 * 1024;

// The members depend on their order: `folder` comes from `temporary`, `source` from `folder`, and
// the constructor then writes to `source`.
struct Package {
    QTemporaryDir temporary;
    fs::path folder = temporary.path().toStdString();
    fs::path source = folder / "download.part";
    AppUpdatePackage package;
    Package() {
        std::vector<char> block(chunk);
        Sha256 digest;
        std::ofstream out(source, std::ios::binary);
        for (std::int64_t written = 0; written < packageBytes; written += static_cast<std::int64_t>(chunk)) {
            // Only the first byte of each 4 KiB changes. As 4,096 is a multiple of 256, `index`
            // drops out in the cast and the block's number modulo 256 remains: block 3 is stamped
            // with 3 throughout, and so is block 259.
            for (std::size_t index = 0; index < block.size(); index += 4096)
                block[index] = static_cast<char>(written / static_cast<std::int64_t>(chunk) + index);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            // Hashing the block as it is written gives the expected digest without reading the
            // file back.
            digest.add(block.data(), block.size());
        }
        package = {"zip", "p.zip", digest.hexResult(), packageBytes};
    }
};

Package& package512() {
    static Package package;
    return package;
}

void BM_BareCopy512MiB(benchmark::State& state) {
    Package& package = package512();
    const fs::path target = package.folder / "copy.zip";
    std::vector<char> buffer(chunk);
    for (auto _ : state) {
        const ScopedDescriptor input(::open(package.source.c_str(), O_RDONLY | O_CLOEXEC));
        // O_EXCL makes the open fail if the target exists, hence the removal at the end of each
        // iteration.
        ScopedDescriptor output(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ssize_t count = 0;
        while ((count = ::read(input.get(), buffer.data(), buffer.size())) > 0)
            if (::write(output.get(), buffer.data(), static_cast<std::size_t>(count)) != count)
                state.SkipWithError("write failed");
        ::fsync(output.get());
        // Closed here and not at the end of the scope, so that closing is timed and is done before
        // the file is removed.
        output.close();
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(packageBytes * state.iterations());
}

void BM_VerifiedSave512MiB(benchmark::State& state) {
    Package& package = package512();
    const fs::path target = package.folder / "Zavo.zip";
    for (auto _ : state) {
        // Nothing here cancels the token, so the save is measured without interruption.
        OperationCancellation token;
        AppUpdateDestination destination(QString::fromStdString(target.string()));
        destination.saveVerified(QString::fromStdString(package.source.string()), package.package, token);
        state.PauseTiming();
        // The save will not replace an existing file, so the next iteration needs the name free.
        fs::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(packageBytes * state.iterations());
}
// A fixed count keeps the disk traffic bounded: four iterations write 2 GiB.
BENCHMARK(BM_BareCopy512MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_VerifiedSave512MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace

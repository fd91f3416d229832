/*
 * Builds signed bundles in temporary folders and times two ways of reading them: one running
 * SHA-256 over the listed files, and BundleManifest::verify on the bundle's root. A Bundle is
 * filled, then signed, then listed, and that order has to stay. Each bundle is a function-local
 * static shared by its bare and its verifying benchmark, so both see the same files and the
 * building stays out of the timed loops.
 */
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"
#include "Install/BundleManifest.h"
#include "Install/InstallerServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

// The installer's signature check of a bundle against one bare SHA-256 over the same files, read the same
// way, in the same run: a built bundle (this benchmark's own executable as the program, with the Qt
// libraries a self-contained bundle carries) and the same with 2,000 small resources added, where the
// cost per file shows.

namespace {

namespace fs = std::filesystem;
using namespace zavo;
using namespace zavo::installer;

constexpr std::size_t chunk = 1'048'576;

// The folder macro must expand to a string literal, because it is joined to the rest of the path
// at compile time.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(ZAVO_FIXTURES_DIR "/Installer/") + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

struct Bundle {
    // Must stay ahead of root, which is initialized from its path. The folder lasts as long as the
    // bundle, which for the static ones means until the program ends.
    QTemporaryDir temporary;
    fs::path root = fs::path(temporary.path().toStdString()) / "Zavo.app";
    std::vector<fs::path> files;
    QByteArray publicKey = BundleManifest::publicKeyOf(fixture("throwaway-public.pem"));

    explicit Bundle(int smallFiles) {
        fs::create_directories(root / "Contents/bin");
        std::ofstream(root / "Contents/Info.json") << R"({"CFBundleIdentifier":"zavo.orvik.app"})";
        // The path is a link to the running program; copy_file follows it and copies the
        // executable itself.
        fs::copy_file("/proc/self/exe", root / "Contents/bin/zavo");
        fs::create_directories(root / "Contents/lib");
        for (const char* library : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6",
                                    "libQt6Network.so.6", "libQt6DBus.so.6"}) {
            const fs::path source = fs::path("/usr/lib/x86_64-linux-gnu") / library;
            // Libraries this machine lacks are skipped, so the number of files can vary between
            // machines; the counter reports it. The canonical path resolves the version links, and
            // the copy keeps the plain library name.
            if (fs::exists(source))
                fs::copy_file(fs::canonical(source), root / "Contents/lib" / library);
        }
        for (int index = 0; index < smallFiles; ++index) {
            // Files are dealt out over 20 folders, with sizes from 512 to 8,191 bytes that repeat
            // from run to run. Item 21 goes to group-1 and holds 512 + 166,299 % 7,680 = 5,531
            // bytes of the letter v.
            const fs::path folder = root / "Contents/Resources" / ("group-" + std::to_string(index % 20));
            fs::create_directories(folder);
            std::ofstream(folder / ("item-" + std::to_string(index) + ".dat"), std::ios::binary)
                << std::string(512 + (static_cast<std::size_t>(index) * 7919) % 7680,
                               static_cast<char>('a' + index % 26));
        }
        // Signing follows the last write, since a file added or changed afterwards would not match
        // what was signed.
        BundleManifest::sign(QString::fromStdString(root.string()),
                             QString::fromLatin1(applicationIdentifier), fixture("throwaway-private.pem"));
        // Leaves out the signature's own folder, so that the bare digest reads the content of the
        // bundle and not the files signing added.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().parent_path().filename() != "_CodeSignature")
                files.push_back(entry.path());
        // Directory iteration has no guaranteed order, while a digest over several files depends
        // on it.
        std::sort(files.begin(), files.end());
    }
};

Bundle& builtBundle() {
    static Bundle made(0);
    return made;
}

Bundle& smallFileBundle() {
    static Bundle made(2'000);
    return made;
}

void bareDigest(Bundle& bundle, benchmark::State& state) {
    // One buffer serves all files and rounds, which keeps allocation out of the loop.
    std::vector<char> buffer(chunk);
    for (auto _ : state) {
        // A single digest runs through all files, so the bare figure has no hash to finish per
        // file. Such costs appear only on the verifying side, most clearly with many small files.
        Sha256 digest;
        for (const fs::path& path : bundle.files) {
            const ScopedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ssize_t count = 0;
            // Only the bytes actually read are hashed, as a read may return less than a full
            // buffer.
            while ((count = ::read(file.get(), buffer.data(), buffer.size())) > 0)
                digest.add(buffer.data(), static_cast<std::size_t>(count));
        }
        benchmark::DoNotOptimize(digest.hexResult());
    }
    state.counters["files"] = static_cast<double>(bundle.files.size());
}

void verify(Bundle& bundle, benchmark::State& state) {
    // Converted once, outside the timing.
    const QString root = QString::fromStdString(bundle.root.string());
    for (auto _ : state)
        BundleManifest::verify(root, QString::fromLatin1(applicationIdentifier), bundle.publicKey);
    state.counters["files"] = static_cast<double>(bundle.files.size());
}

void BM_BareSha256BuiltBundle(benchmark::State& state) {
    bareDigest(builtBundle(), state);
}
void BM_VerifyBuiltBundle(benchmark::State& state) {
    verify(builtBundle(), state);
}
void BM_BareSha256SmallFiles(benchmark::State& state) {
    bareDigest(smallFileBundle(), state);
}
void BM_VerifySmallFiles(benchmark::State& state) {
    verify(smallFileBundle(), state);
}
// Real time also counts the waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_BareSha256BuiltBundle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyBuiltBundle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSha256SmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifySmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

/*
 * Writes a complete history folder by hand into a temporary directory, then times the store
 * loading it and rewriting it after a flag change. The baselines parse, hash or replace the same
 * kind of content with plain library and system calls. Every benchmark builds its own folder
 * before its timed loop, so setup is not measured and changes made by one do not reach another.
 */
#include "ClipboardStore/ClipboardHistoryStore.h"
#include "ClipboardStore/ClipboardStoreFiles.h"
#include "Foundation/Json.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

// A full clipboard store: 500 records, either texts or images that together hold the 200 MB limit.
// Each figure has a baseline beside it: what the same bytes cost without the store's checks.

namespace {

using namespace zavo;
namespace fs = std::filesystem;
namespace Files = ClipboardStoreFiles;

constexpr int recordCount = 500;
// The division rounds down, so 500 images together cannot exceed the limit.
constexpr std::int64_t imageBytes = ClipboardHistoryStore::maximumTotalBytes / recordCount;

// The number fills the first eight hex digits, which keeps ids unique: record 26 becomes
// 0000001A-1111-4111-8111-111111111111.
std::string recordId(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%08X-1111-4111-8111-111111111111", n);
    return text;
}

std::string imageName(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000.png", n);
    return text;
}

// The fields common to both kinds of store; `FullStore` adds the kind, the byte count and the text
// or image name.
nlohmann::json record(int n) {
    return {{"id", recordId(n)},    {"title", "Record " + std::to_string(n)},
            {"createdAt", 1e8 + n}, {"updatedAt", 1e8 + n},
            {"isFavorite", false},  {"isPinned", false},
            {"copyCount", 0},       {"tags", nlohmann::json::array()}};
}

enum class Content { texts, images };

struct FullStore {
    // Must stay declared before `folder`, whose initializer reads its path. The directory is
    // removed together with this struct.
    QTemporaryDir temporary;
    fs::path folder = fs::path(temporary.path().toStdString()) / "Clipboard";
    QByteArray indexBytes;

    // `textBytes` is the length of each text of a text store.
    FullStore(Content content, std::size_t textBytes) {
        fs::create_directories(folder);
        nlohmann::json entries = nlohmann::json::array();
        for (int n = 0; n < recordCount; ++n) {
            nlohmann::json entry = record(n);
            if (content == Content::texts) {
                // The letter repeats every 26 records, so records 0 and 26 are both filled with
                // 'a'. Writing the number over the start makes them differ without changing the
                // length: record 26 begins "26aaa".
                std::string text(textBytes, 'a' + static_cast<char>(n % 26));
                text.replace(0, std::to_string(n).size(), std::to_string(n));
                entry["kind"] = "text";
                entry["byteCount"] = text.size();
                entry["text"] = text;
            } else {
                // The fill byte repeats after 256 records, so here too the number at the start is
                // what keeps the images different.
                std::string image(static_cast<std::size_t>(imageBytes), static_cast<char>(n));
                image.replace(0, std::to_string(n).size(), std::to_string(n));
                // The temporary stream closes at the end of this statement, so the file is written
                // out before the next one is begun.
                std::ofstream(folder / imageName(n), std::ios::binary) << image;
                entry["kind"] = "image";
                entry["byteCount"] = imageBytes;
                entry["imageFileName"] = imageName(n);
            }
            entries.push_back(entry);
        }
        // The bytes are kept as well as written, so that baselines can work on exactly what the
        // index file holds at the start.
        indexBytes = QByteArray::fromStdString(nlohmann::json{{"entries", entries}, {"version", 3}}.dump());
        std::ofstream(folder / "index.json", std::ios::binary) << indexBytes.toStdString();
        // The disk is idle before timing starts, not still writing back the images.
        ::sync();
    }
};

// The baseline for `BM_LoadTextIndex`: a parse from memory, with no file read and no records
// built.
void BM_ParseTextIndex(benchmark::State& state) {
    FullStore store(Content::texts, 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(store.indexBytes.begin(), store.indexBytes.end()));
    state.counters["indexBytes"] = static_cast<double>(store.indexBytes.size());
}
BENCHMARK(BM_ParseTextIndex)->Unit(benchmark::kMillisecond);

void BM_LoadTextIndex(benchmark::State& state) {
    FullStore store(Content::texts, 1024);
    for (auto _ : state) {
        // A new store per pass, so that no load can profit from an earlier one. Its construction
        // and destruction are part of the figure.
        ClipboardHistoryStore loaded(store.folder, 500, ClipboardHistoryStore::maximumTotalBytes);
        benchmark::DoNotOptimize(loaded.load());
    }
}
BENCHMARK(BM_LoadTextIndex)->Unit(benchmark::kMillisecond);

// The baseline for `BM_LoadImageIndex`: it reads and hashes all 500 image files but leaves the
// index alone.
void BM_ReadAndHashImages(benchmark::State& state) {
    FullStore store(Content::images, 0);
    for (auto _ : state) {
        for (int n = 0; n < recordCount; ++n) {
            std::ifstream in(store.folder / imageName(n), std::ios::binary);
            // Left uninitialized because the read overwrites it; zeroing some 200 MB per pass
            // would add to the baseline.
            QByteArray bytes(imageBytes, Qt::Uninitialized);
            in.read(bytes.data(), imageBytes);
            benchmark::DoNotOptimize(Sha256::hex(bytes));
        }
    }
}
BENCHMARK(BM_ReadAndHashImages)->Unit(benchmark::kMillisecond);

void BM_LoadImageIndex(benchmark::State& state) {
    FullStore store(Content::images, 0);
    for (auto _ : state) {
        ClipboardHistoryStore loaded(store.folder, 500, ClipboardHistoryStore::maximumTotalBytes);
        benchmark::DoNotOptimize(loaded.load());
    }
}
BENCHMARK(BM_LoadImageIndex)->Unit(benchmark::kMillisecond);

// The bare cost of replacing the index: one exclusive write, fsync and rename of the same bytes; with
// `flushFolder`, also the flush of the folder that makes the rename durable.
void writeAndRename(const fs::path& folder, const QByteArray& bytes, bool flushFolder) {
    const fs::path staged = folder / ".staged.tmp";
    // O_EXCL refuses an existing file. Passes can reuse the name because the rename at the end of
    // the previous one took it away.
    const ScopedDescriptor file(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // The order matters: the data is synced before the rename, so that the index name does not
    // come to stand for contents still missing on disk. If the open failed, the write on the
    // invalid descriptor fails too, and any failure or short write aborts instead of yielding a
    // figure.
    if (::write(file.get(), bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size() ||
        ::fsync(file.get()) != 0 || ::rename(staged.c_str(), (folder / "index.json").c_str()) != 0)
        std::abort();
    if (flushFolder && !Files::flushDirectory(folder))
        std::abort();
}

void flagChange(benchmark::State& state, Content content) {
    // Short texts keep the text store's index about the size of the image store's.
    FullStore full(content, 40);
    ClipboardHistoryStore store(full.folder, 500, ClipboardHistoryStore::maximumTotalBytes);
    store.load();
    // Copied out once, before timing. `load` has to come first, since `front` needs a list that is
    // not empty.
    const QUuid id = store.entries(true).front().id;
    bool favorite = false;
    for (auto _ : state) {
        // The records start as not favorite, so the first pass sets true and the next false. Every
        // call thus asks for a real change.
        favorite = !favorite;
        store.setFavorite(id, favorite);
    }
    // Taken from the file after the last pass, so it is the size of the index as the store leaves
    // it, not as the setup wrote it.
    state.counters["indexBytes"] = static_cast<double>(fs::file_size(full.folder / "index.json"));
}

void BM_WriteFsyncRenameIndex(benchmark::State& state) {
    FullStore full(Content::images, 0);
    for (auto _ : state)
        writeAndRename(full.folder, full.indexBytes, false);
    state.counters["indexBytes"] = static_cast<double>(full.indexBytes.size());
}
BENCHMARK(BM_WriteFsyncRenameIndex)->Unit(benchmark::kMillisecond);

void BM_WriteFsyncRenameFlushIndex(benchmark::State& state) {
    FullStore full(Content::images, 0);
    for (auto _ : state)
        writeAndRename(full.folder, full.indexBytes, true);
    state.counters["indexBytes"] = static_cast<double>(full.indexBytes.size());
}
BENCHMARK(BM_WriteFsyncRenameFlushIndex)->Unit(benchmark::kMillisecond);

void BM_FlagChangeTextStore(benchmark::State& state) {
    flagChange(state, Content::texts);
}
BENCHMARK(BM_FlagChangeTextStore)->Unit(benchmark::kMillisecond);

void BM_FlagChangeImageStore(benchmark::State& state) {
    flagChange(state, Content::images);
}
BENCHMARK(BM_FlagChangeImageStore)->Unit(benchmark::kMillisecond);

} // namespace

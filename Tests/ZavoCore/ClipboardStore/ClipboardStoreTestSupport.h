/*
 * Gives clipboard store tests a temporary folder, a movable clock and hand-written JSON records,
 * so a test can lay out an index, open a store on it and compare the folder's contents before and
 * after. makeStore ties the pieces together: the store it returns takes the time from clockSeconds
 * and is given a removal callback that notes each file name in removals. outcomeOf turns a thrown
 * store or platform error into a short string that a test can compare.
 */
#pragma once

#include "ClipboardStore/ClipboardHistoryStore.h"
#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>

namespace zavo::test {

namespace fs = std::filesystem;

// A store folder in a temporary directory, a clock the test moves, and helpers to lay out an index and
// its images by hand.
class ClipboardStoreFixture : public ::testing::Test {
public:
    QTemporaryDir temporary;
    // Built from temporary, which therefore has to be declared first. The folder itself is not
    // created here, so a store starts without one unless a test writes a file.
    fs::path folder = fs::path(temporary.path().toStdString()) / "Clipboard";
    double clockSeconds = 1000;
    std::vector<std::string> removals;

    ClipboardHistoryStore::Clock clock() {
        // The lambda reads clockSeconds through this at each call, so a test can move time for a
        // store that already exists. The store must not use the clock after the fixture is gone.
        return [this] {
            return Date{clockSeconds};
        };
    }

    // Each call opens a separate store on the same folder, as a restart would. The default byte
    // capacity is 200 MiB, 200 * 1024 * 1024.
    std::unique_ptr<ClipboardHistoryStore> makeStore(std::int64_t maxEntries = 500,
                                                     std::int64_t maxBytes = 209'715'200) {
        return std::make_unique<ClipboardHistoryStore>(
            folder, maxEntries, maxBytes,
            [this](const fs::path& path) {
                // Noted before the file is removed, so an attempt that throws is in the list too.
                removals.push_back(path.filename().string());
                ClipboardHistoryStore::removeFile(path);
            },
            clock());
    }

    void writeFile(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void writeIndex(const nlohmann::json& index) { writeFile(folder / "index.json", index.dump()); }
    nlohmann::json readIndex() { return nlohmann::json::parse(readFile(folder / "index.json")); }

    // Every entry of the folder and below with its bytes ("<dir>" or "<link>" for others).
    std::map<std::string, std::string> snapshot() {
        std::map<std::string, std::string> result;
        // symlink_status looks at the entry itself, so a dangling link in the folder's place is
        // not taken for a missing folder.
        if (!fs::exists(fs::symlink_status(folder)))
            return result;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            const auto relative = fs::relative(item.path(), folder).string();
            // Links are classed as links and not by what they point to.
            const auto status = fs::symlink_status(item.path());
            if (fs::is_symlink(status))
                result[relative] = "<link>";
            else if (fs::is_regular_file(status))
                result[relative] = readFile(item.path());
            else
                result[relative] = "<other>";
        }
        return result;
    }

    static std::string imageName(int n) {
        char text[64];
        // The number is padded to eight hex digits: 10 gives a name starting with 0000000A.
        std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000.png", n);
        return text;
    }

    static std::string idText(int n) {
        char text[64];
        std::snprintf(text, sizeof text, "%08X-1111-4111-8111-111111111111", n);
        return text;
    }

    static nlohmann::json textRecord(int n, const std::string& text) {
        // Both times are ten times the number, so a record with a higher number is the newer one.
        return {{"id", idText(n)},
                {"kind", "text"},
                {"title", "T" + std::to_string(n)},
                {"text", text},
                {"createdAt", 10.0 * n},
                {"updatedAt", 10.0 * n},
                {"isFavorite", false},
                {"isPinned", false},
                {"byteCount", text.size()},
                {"copyCount", 0},
                {"tags", nlohmann::json::array()}};
    }

    static nlohmann::json imageRecord(int n, const std::string& fileName, std::int64_t byteCount) {
        // The byte count comes from the caller and is not compared with the file, so a test can
        // make the two disagree.
        return {{"id", idText(n)},
                {"kind", "image"},
                {"title", "Image"},
                {"imageFileName", fileName},
                {"createdAt", 10.0 * n},
                {"updatedAt", 10.0 * n},
                {"isFavorite", false},
                {"isPinned", false},
                {"byteCount", byteCount},
                {"copyCount", 0},
                {"tags", nlohmann::json::array()}};
    }
};

// Runs `body` and reports which error it threw: the ClipboardHistoryError case name, "errno N" for a
// POSIX error, or "none".
template <class F> std::string outcomeOf(F&& body) {
    try {
        body();
    } catch (const ClipboardHistoryError& error) {
        using Kind = ClipboardHistoryError::Kind;
        // A kind without a case here would drop out of the switch and be reported as none.
        switch (error.kind()) {
        case Kind::notLoaded:
            return "notLoaded";
        case Kind::emptyPayload:
            return "emptyPayload";
        case Kind::textTooLarge:
            return "textTooLarge";
        case Kind::imageTooLarge:
            return "imageTooLarge";
        case Kind::titleTooLong:
            return "titleTooLong";
        case Kind::invalidTags:
            return "invalidTags";
        case Kind::capacityExceeded:
            return "capacityExceeded";
        case Kind::entryNotFound:
            return "entryNotFound";
        case Kind::wrongContentKind:
            return "wrongContentKind";
        case Kind::corruptIndex:
            return "corruptIndex";
        case Kind::unsafePath:
            return "unsafePath";
        case Kind::changedOnDisk:
            return "changedOnDisk";
        }
    } catch (const PlatformError& error) {
        return "errno " + std::to_string(error.code());
    }
    return "none";
}

} // namespace zavo::test

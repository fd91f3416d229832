#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavo {

// The release notes the application carries for itself, shown without any network access. Read all or
// nothing: a file that breaks any rule gives no history at all, never part of one.
struct AppReleaseHistory {
    static constexpr std::int64_t maximumBytes = 2'000'000;
    static constexpr std::size_t maximumReleases = 500;
    static constexpr std::size_t maximumNotes = 20;
    static constexpr std::size_t maximumNoteCharacters = 1000;
    static constexpr const char* resourceName = "ReleaseHistory.json";

    struct Entry {
        std::string version;
        std::int64_t build = 0;
        std::string date;
        std::map<std::string, std::vector<std::string>> notes;

        // The notes of `languageCode`, else the English ones, else none.
        std::vector<std::string> localizedNotes(const std::string& languageCode) const;

        bool operator==(const Entry&) const = default;
    };

    std::int64_t schema = 1;
    std::vector<Entry> releases;

    // The history in the file at `path`; nothing for no path, an unreadable, oversized (checked before
    // reading) or malformed file, or any broken rule.
    static std::optional<AppReleaseHistory> load(const std::optional<QString>& path);
    // The rules on the content alone.
    static std::optional<AppReleaseHistory> fromBytes(std::string_view bytes);

    bool operator==(const AppReleaseHistory&) const = default;
};

} // namespace zavo

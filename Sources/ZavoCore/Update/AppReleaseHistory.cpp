/*
 * Reads the release notes history from JSON, accepting it whole or not at all. load fetches the
 * file under a size limit, and fromBytes checks the outer structure. It then has readEntry decode
 * each release by type, and entryFollowsRules judge the decoded contents. localizedNotes later
 * picks the list to show for a language.
 */
#include "Update/AppReleaseHistory.h"

#include "Foundation/CappedFile.h"
#include "Foundation/Json.h"
#include "Foundation/JsonReader.h"
#include "Update/AppUpdateRelease.h"

#include <QFile>
#include <QRegularExpression>
#include <set>

namespace zavo {

namespace {

// A release lacking notes in one of these makes the whole history unusable, so a language added
// here must be present in every listed release.
constexpr const char* requiredLanguages[] = {"zh-Hans", "en", "th"};

// Notes holding nothing but white space count as blank, as does an empty one.
bool isBlank(const std::string& note) {
    return QString::fromStdString(note).trimmed().isEmpty();
}

std::optional<AppReleaseHistory::Entry> readEntry(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto version = value.find("version");
    const auto build = value.find("build");
    const auto date = value.find("date");
    const auto notes = value.find("notes");
    if (version == value.end() || build == value.end() || date == value.end() || notes == value.end())
        return std::nullopt;
    // Types are strict: a build of 12 passes, while 12.0 and "12" do not.
    if (!version->is_string() || !build->is_number_integer() || !date->is_string() || !notes->is_object())
        return std::nullopt;
    // A build beyond a signed 64-bit integer does not decode, as any other wrong type does not.
    if (build->is_number_unsigned() && build->get<std::uint64_t>() > INT64_MAX)
        return std::nullopt;
    AppReleaseHistory::Entry entry;
    entry.version = version->get<std::string>();
    entry.build = build->get<std::int64_t>();
    entry.date = date->get<std::string>();
    // Lists of every language are decoded, also those not required, so one wrongly typed note in
    // an extra language refuses the entry.
    for (const auto& [language, list] : notes->items()) {
        if (!list.is_array())
            return std::nullopt;
        std::vector<std::string> texts;
        for (const Json& note : list) {
            if (!note.is_string())
                return std::nullopt;
            texts.push_back(note.get<std::string>());
        }
        entry.notes.emplace(language, std::move(texts));
    }
    return entry;
}

bool entryFollowsRules(const AppReleaseHistory::Entry& entry) {
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]+\\.[0-9]+(?:\\.[0-9]+)?$"));
    if (entry.build < 1 || !versionPattern.match(QString::fromStdString(entry.version)).hasMatch())
        return false;
    for (const char* language : requiredLanguages) {
        const auto found = entry.notes.find(language);
        // The count and length limits apply to the required languages; lists in other languages
        // pass with their types alone checked.
        if (found == entry.notes.end() || found->second.empty() ||
            found->second.size() > AppReleaseHistory::maximumNotes)
            return false;
        for (const std::string& note : found->second) {
            if (isBlank(note) || update::characterCount(note) > AppReleaseHistory::maximumNoteCharacters)
                return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> AppReleaseHistory::Entry::localizedNotes(const std::string& languageCode) const {
    // An exact match of the code wins, even when its list is empty; English is used only when the
    // code has no list.
    if (const auto found = notes.find(languageCode); found != notes.end())
        return found->second;
    if (const auto english = notes.find("en"); english != notes.end())
        return english->second;
    return {};
}

std::optional<AppReleaseHistory> AppReleaseHistory::fromBytes(std::string_view bytes) {
    // Size and nesting are tested before the parser sees the bytes.
    if (bytes.size() > static_cast<std::size_t>(maximumBytes) || !json::nestingWithinLimit(bytes))
        return std::nullopt;
    const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto schema = root.find("schema");
    const auto releases = root.find("releases");
    // The integer test matters for the comparison below, where a schema of 1.0 would also equal 1.
    if (schema == root.end() || releases == root.end() || !schema->is_number_integer() ||
        !releases->is_array())
        return std::nullopt;
    if (*schema != 1 || releases->empty() || releases->size() > maximumReleases)
        return std::nullopt;
    AppReleaseHistory history;
    std::set<std::string> versions;
    for (const Json& value : *releases) {
        auto entry = readEntry(value);
        // insert reports false for a version already present, so a repeated version refuses the
        // history just as an undecodable entry does.
        if (!entry || !versions.insert(entry->version).second)
            return std::nullopt;
        history.releases.push_back(std::move(*entry));
    }
    // Runs once all entries have decoded, so these checks can rely on complete, correctly typed
    // entries.
    for (const Entry& entry : history.releases) {
        if (!entryFollowsRules(entry))
            return std::nullopt;
    }
    return history;
}

// No path, a failed read and refused content all give the same empty result.
std::optional<AppReleaseHistory> AppReleaseHistory::load(const std::optional<QString>& path) {
    if (!path)
        return std::nullopt;
    const CappedFileRead read = readCappedFile(QFile::encodeName(*path), maximumBytes, true);
    if (read.failure)
        return std::nullopt;
    return fromBytes(std::string_view(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size())));
}

} // namespace zavo

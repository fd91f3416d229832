/*
 * Exercises the loader of the release history: a document is accepted as a whole or gives no
 * history at all. Most tests start from a small valid document built by release and history,
 * change one thing and pass it through read, which serialises it and has it parsed again. One test
 * loads the history in the source tree, and another covers the file itself, from a missing path to
 * the exact size bound. Lookup of notes by language, with English as the fallback, is tested on a
 * loaded entry.
 */
#include "Foundation/Json.h"
#include "Update/AppReleaseHistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

Json release(const std::string& version) {
    return Json{{"version", version},
                {"build", 3},
                {"date", "2026-01-02"},
                {"notes", {{"zh-Hans", {"中文"}}, {"en", {"English"}}, {"th", {"ไทย"}}}}};
}

// Two entries, so that a case can break the second while the first stays valid and shows that one
// bad entry voids the document. The versions also cover both accepted lengths, two components and
// three.
Json history() {
    return Json{{"schema", 1}, {"releases", Json::array({release("1.2"), release("1.2.3")})}};
}

// Going through text keeps the number types apart: an integer 2 is written as 2 and a float as
// 2.0, so the parser sees the difference that the build rule depends on.
std::optional<AppReleaseHistory> read(const Json& value) {
    return AppReleaseHistory::fromBytes(value.dump());
}

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(AppReleaseHistoryTests, ShippedHistoryLoadsAndListsEveryLanguage) {
    const auto loaded =
        AppReleaseHistory::load(QStringLiteral(ZAVO_SOURCE_DIR "/packaging/ReleaseHistory.json"));
    // Must be an ASSERT: the lines below dereference loaded.
    ASSERT_TRUE(loaded.has_value());
    ASSERT_FALSE(loaded->releases.empty());
    for (const auto& entry : loaded->releases) {
        // localizedNotes falls back to English, so this check alone would not reveal a missing
        // translation. The rule that refuses an entry without "th" does that during loading.
        for (const char* language : {"zh-Hans", "en", "th"})
            EXPECT_FALSE(entry.localizedNotes(language).empty()) << entry.version << ' ' << language;
    }
}

TEST(AppReleaseHistoryTests, RulesDecideAllOrNothing) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool accepted;
    };
    // Limits come in pairs, the last accepted value and the first refused one: 500 and 501
    // releases, 20 and 21 notes, 1000 and 1001 characters. The accepted 1000 are accented letters
    // that take more than 1000 bytes in UTF-8, so the limit counts characters and not bytes. The
    // 64-bit case uses 2^63, one more than the largest signed value.
    const std::vector<Case> cases = {
        {"unchanged", [](Json&) {}, true},
        {"further language and unknown key kept",
         [](Json& h) {
             h["releases"][0]["notes"]["de"] = {"Deutsch"};
             h["extra"] = true;
         },
         true},
        {"schema 2", [](Json& h) { h["schema"] = 2; }, false},
        {"schema as text", [](Json& h) { h["schema"] = "1"; }, false},
        {"no releases", [](Json& h) { h["releases"] = Json::array(); }, false},
        {"501 releases",
         [](Json& h) {
             // The versions run from "1.0" to "1.500" without a repeat, so the count is the only
             // rule broken and the duplicate check cannot cause the refusal.
             h["releases"] = Json::array();
             for (int i = 0; i < 501; ++i)
                 h["releases"].push_back(release("1." + std::to_string(i)));
         },
         false},
        {"500 releases",
         [](Json& h) {
             h["releases"] = Json::array();
             for (int i = 0; i < 500; ++i)
                 h["releases"].push_back(release("1." + std::to_string(i)));
         },
         true},
        {"duplicate version", [](Json& h) { h["releases"][1]["version"] = "1.2"; }, false},
        {"build 0", [](Json& h) { h["releases"][1]["build"] = 0; }, false},
        {"build as float", [](Json& h) { h["releases"][1]["build"] = 2.0; }, false},
        {"build beyond 64 signed bits", [](Json& h) { h["releases"][1]["build"] = std::uint64_t{1} << 63; },
         false},
        {"one component", [](Json& h) { h["releases"][1]["version"] = "1"; }, false},
        {"four components", [](Json& h) { h["releases"][1]["version"] = "1.2.3.4"; }, false},
        {"leading letter", [](Json& h) { h["releases"][1]["version"] = "v1.2"; }, false},
        {"missing date", [](Json& h) { h["releases"][1].erase("date"); }, false},
        {"notes lack th", [](Json& h) { h["releases"][1]["notes"].erase("th"); }, false},
        {"further language not texts", [](Json& h) { h["releases"][1]["notes"]["de"] = {1}; }, false},
        {"empty note list", [](Json& h) { h["releases"][1]["notes"]["en"] = Json::array(); }, false},
        {"blank note", [](Json& h) { h["releases"][1]["notes"]["en"] = {" \n\t"}; }, false},
        {"1000 characters", [](Json& h) { h["releases"][1]["notes"]["th"] = {repeated("é", 1000)}; }, true},
        {"1001 characters", [](Json& h) { h["releases"][1]["notes"]["th"] = {repeated("a", 1001)}; }, false},
        {"20 notes",
         [](Json& h) { h["releases"][1]["notes"]["en"] = Json(std::vector<std::string>(20, "n")); }, true},
        {"21 notes",
         [](Json& h) { h["releases"][1]["notes"]["en"] = Json(std::vector<std::string>(21, "n")); }, false},
    };
    for (const Case& c : cases) {
        // A fresh document for each case, because change edits it in place.
        Json value = history();
        c.change(value);
        EXPECT_EQ(read(value).has_value(), c.accepted) << c.name;
    }
}

TEST(AppReleaseHistoryTests, NotesFallBackToEnglish) {
    const auto loaded = read(history());
    ASSERT_TRUE(loaded.has_value());
    AppReleaseHistory::Entry entry = loaded->releases[0];
    EXPECT_EQ(entry.localizedNotes("th"), std::vector<std::string>{"ไทย"});
    EXPECT_EQ(entry.localizedNotes("fr"), std::vector<std::string>{"English"});
    // With neither the asked language nor English present, the result is an empty list and not an
    // error.
    entry.notes.erase("en");
    EXPECT_TRUE(entry.localizedNotes("fr").empty());
}

TEST(AppReleaseHistoryTests, FilesMissingOversizedOrNotRegularGiveNoHistory) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("ReleaseHistory.json"));
    EXPECT_FALSE(AppReleaseHistory::load(std::nullopt));
    // Nothing has been written at this path yet, so this is the missing file; the next line passes
    // an existing folder, which is not a regular file.
    EXPECT_FALSE(AppReleaseHistory::load(path));
    EXPECT_FALSE(AppReleaseHistory::load(folder.path()));

    // A valid document padded with white space to exactly the bound loads; one byte more does not.
    QByteArray bytes = QByteArray::fromStdString(history().dump());
    bytes.append(QByteArray(AppReleaseHistory::maximumBytes - bytes.size(), ' '));
    // The first round writes exactly maximumBytes and the second one byte more. Both texts are
    // valid JSON, so only the size separates them.
    for (const auto& [extra, accepted] : {std::pair{0, true}, std::pair{1, false}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes + QByteArray(extra, ' '));
        // Without closing first, load could find a file whose last bytes are still buffered.
        file.close();
        EXPECT_EQ(AppReleaseHistory::load(path).has_value(), accepted) << extra;
    }
}

} // namespace

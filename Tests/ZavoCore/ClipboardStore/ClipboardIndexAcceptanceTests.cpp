/*
 * Alters a small valid clipboard index and checks how a store answers when it loads the result. A
 * test edits the JSON in memory, writes it with writeIndex and loads it through a new store;
 * outcomeOf turns the result into text: "none", the name of an error, or "errno" with its number.
 * The table test also compares snapshots of the folder, so a refused load must leave the disk
 * alone. The later tests cover defaults for older records, the limit on the total size, and an
 * index or folder that is a link, a pipe or a directory.
 */
#include "ClipboardStoreTestSupport.h"

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::test {
namespace {

using Json = nlohmann::json;

// A small store: one text record and two image records whose files lie beside the index.
class ClipboardIndexAcceptanceTest : public ClipboardStoreFixture {
public:
    // Lives in memory alone: a store sees a change to it only after writeIndex has put it on disk.
    Json index;

    // Writes the images but not the index. The byte counts 4 and 5 are the lengths of "PNG1" and
    // "PNG-2" and must stay in step with them, or the unaltered index would be refused.
    void SetUp() override {
        fs::create_directories(folder);
        writeFile(folder / imageName(1), "PNG1");
        writeFile(folder / imageName(2), "PNG-2");
        index = {
            {"version", 3},
            {"entries",
             {textRecord(1, "hello"), imageRecord(2, imageName(1), 4), imageRecord(3, imageName(2), 5)}}};
    }
};

// One row of the table. The change gets the fixture as well as the JSON, because some damage lies
// in the files and not in the index.
struct AcceptanceCase {
    const char* name;
    std::function<void(Json& index, ClipboardIndexAcceptanceTest& test)> change;
    std::string outcome;
};

// Repeats a whole piece, which std::string's own fill constructor cannot do for a character of
// several bytes. 32 pieces of three bytes make 96 bytes but 32 characters, and such a tag is
// accepted while 33 plain letters are refused, so the tag limit counts characters.
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST_F(ClipboardIndexAcceptanceTest, EachRuleRefusesItsCaseAndLeavesEveryFileAsItWas) {
    // Well formed but the digest of no file here, so the cases that use it are refused for their
    // names or their number.
    const auto digestA = std::string(64, 'a');
    const std::vector<AcceptanceCase> cases = {
        {"the index as written", [](Json&, auto&) {}, "none"},
        {"an older index without copy count and tags",
         [](Json& i, auto&) {
             // Covers both ways a field can be absent: the first record lacks the members
             // altogether, the second has tags set to null.
             i["version"] = 1;
             i["entries"][0].erase("copyCount");
             i["entries"][0].erase("tags");
             i["entries"][1]["tags"] = nullptr;
         },
         "none"},
        {"unknown members", [](Json& i, auto&) { i["entries"][0]["colour"] = "red"; }, "none"},
        {"32 three-byte characters in a tag",
         [&](Json& i, auto&) { i["entries"][0]["tags"] = {repeated("\xe2\x82\xac", 32)}; }, "none"},
        {"version 0", [](Json& i, auto&) { i["version"] = 0; }, "corruptIndex"},
        {"version 4", [](Json& i, auto&) { i["version"] = 4; }, "corruptIndex"},
        {"version as text", [](Json& i, auto&) { i["version"] = "3"; }, "corruptIndex"},
        {"no entries", [](Json& i, auto&) { i.erase("entries"); }, "corruptIndex"},
        {"501 records",
         [](Json& i, auto&) {
             // 10 to 507 makes 498 records, and with the three already there 501, one more than
             // may be listed. Starting at 10 keeps the new ids clear of 1 to 3, so a repeated id
             // cannot be the cause.
             for (int n = 10; n < 508; ++n)
                 i["entries"].push_back(ClipboardStoreFixture::textRecord(n, "t" + std::to_string(n)));
         },
         "corruptIndex"},
        {"a title of the wrong type", [](Json& i, auto&) { i["entries"][0]["title"] = 5; }, "corruptIndex"},
        {"a flag as text", [](Json& i, auto&) { i["entries"][0]["isFavorite"] = "true"; }, "corruptIndex"},
        {"an unknown kind", [](Json& i, auto&) { i["entries"][0]["kind"] = "video"; }, "corruptIndex"},
        {"a missing creation date", [](Json& i, auto&) { i["entries"][0].erase("createdAt"); },
         "corruptIndex"},
        {"a fractional byte count", [](Json& i, auto&) { i["entries"][0]["byteCount"] = 5.5; },
         "corruptIndex"},
        {"a repeated id", [](Json& i, auto&) { i["entries"][2]["id"] = i["entries"][1]["id"]; },
         "corruptIndex"},
        {"a title of 1,025 bytes", [](Json& i, auto&) { i["entries"][0]["title"] = std::string(1025, 't'); },
         "corruptIndex"},
        {"a zero byte count",
         [](Json& i, auto&) {
             // The text is emptied too, so that the count of 0 agrees with it and the refusal is
             // for the zero itself.
             i["entries"][0]["text"] = "";
             i["entries"][0]["byteCount"] = 0;
         },
         "corruptIndex"},
        {"a negative copy count", [](Json& i, auto&) { i["entries"][0]["copyCount"] = -1; }, "corruptIndex"},
        {"17 tags",
         [](Json& i, auto&) {
             // The names all differ, which leaves the number of tags as the thing refused.
             for (int n = 0; n < 17; ++n)
                 i["entries"][0]["tags"].push_back("tag" + std::to_string(n));
         },
         "corruptIndex"},
        {"a tag of 33 characters", [](Json& i, auto&) { i["entries"][0]["tags"] = {std::string(33, 'x')}; },
         "corruptIndex"},
        {"tags not in normal form",
         [](Json& i, auto&) {
             // The two differ only in case, which is enough for the list not to be in normal form.
             i["entries"][0]["tags"] = {"work", "Work"};
         },
         "corruptIndex"},
        {"a tag with a leading space", [](Json& i, auto&) { i["entries"][0]["tags"] = {" work"}; },
         "corruptIndex"},
        {"a source name of 1,025 bytes",
         [](Json& i, auto&) { i["entries"][0]["sourceName"] = std::string(1025, 's'); }, "corruptIndex"},
        {"a deletion date as text", [](Json& i, auto&) { i["entries"][0]["deletedAt"] = "now"; },
         "corruptIndex"},
        {"a text byte count one too large", [](Json& i, auto&) { i["entries"][0]["byteCount"] = 6; },
         "corruptIndex"},
        {"a text record naming an image",
         [](Json& i, auto&) { i["entries"][0]["imageFileName"] = ClipboardStoreFixture::imageName(9); },
         "corruptIndex"},
        {"an image record with a text", [](Json& i, auto&) { i["entries"][1]["text"] = "x"; },
         "corruptIndex"},
        {"a lower-case image name",
         [](Json& i, auto&) {
             // Apart from its one lower-case letter the name has the accepted form. The name is
             // judged before the missing file matters: the outcome is unsafePath and not ENOENT.
             i["entries"][1]["imageFileName"] = "00000001-0000-4000-8000-00000000000a.png";
         },
         "unsafePath"},
        {"an image name leaving the folder",
         [](Json& i, auto&) { i["entries"][1]["imageFileName"] = "../0001-0000-4000-8000-000000000000.png"; },
         "unsafePath"},
        {"two records naming one image",
         [](Json& i, auto&) {
             i["entries"][2]["imageFileName"] = i["entries"][1]["imageFileName"];
             // The shared file "PNG1" is 4 bytes long. Without this line the third record would
             // still claim 5 and could be refused for its size instead of for sharing.
             i["entries"][2]["byteCount"] = 4;
         },
         "corruptIndex"},
        {"an image that is missing",
         [](Json& i, auto&) { i["entries"][1]["imageFileName"] = ClipboardStoreFixture::imageName(7); },
         "errno " + std::to_string(ENOENT)},
        {"an image shorter than its byte count", [](Json& i, auto&) { i["entries"][1]["byteCount"] = 5; },
         "corruptIndex"},
        {"an image that is a link",
         [](Json&, auto& t) {
             // The link leads to a real image in the same folder and is still refused. Its target
             // has 5 bytes where the record says 4, yet the outcome names the link and not the
             // size.
             fs::remove(t.folder / ClipboardStoreFixture::imageName(1));
             fs::create_symlink(t.folder / ClipboardStoreFixture::imageName(2),
                                t.folder / ClipboardStoreFixture::imageName(1));
         },
         "unsafePath"},
        {"an upper-case pending digest",
         [&](Json& i, auto&) {
             // nlohmann::json turns a list of pairs that start with a string into an object, so
             // this is one name mapped to one digest. The digest has the full 64 characters, which
             // leaves the capital letter as its fault.
             i["pendingImageCleanup"] = {{ClipboardStoreFixture::imageName(8), std::string(63, 'a') + "A"}};
         },
         "corruptIndex"},
        {"a pending digest of 63 digits",
         [&](Json& i, auto&) {
             i["pendingImageCleanup"] = {{ClipboardStoreFixture::imageName(8), std::string(63, 'a')}};
         },
         "corruptIndex"},
        {"a pending name a record still uses",
         [&](Json& i, auto&) {
             // The second record still names this image. Were the entry accepted, a clean-up could
             // be asked to delete a picture that is in use.
             i["pendingImageCleanup"] = {{ClipboardStoreFixture::imageName(1), digestA}};
         },
         "corruptIndex"},
        {"a lower-case pending name",
         [&](Json& i, auto&) {
             i["pendingImageCleanup"] = {{"00000008-0000-4000-8000-00000000000a.png", digestA}};
         },
         "unsafePath"},
        {"2,001 pending names",
         [&](Json& i, auto&) {
             // 100 to 2100 makes 2,001 names, one above the 2,000 that the next test loads.
             for (int n = 100; n < 2101; ++n)
                 i["pendingImageCleanup"][ClipboardStoreFixture::imageName(n)] = digestA;
         },
         "corruptIndex"},
    };

    // The cases edit index in place, so each starts again from this copy.
    const Json original = index;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A case may leave links behind or lack an image, so the folder is emptied and SetUp
        // builds its files anew.
        fs::remove_all(folder);
        SetUp();
        index = original;
        testCase.change(index, *this);
        writeIndex(index);
        // Taken after the index is written and before the store exists, so that it would show
        // anything the store itself changes, from its construction on.
        const auto before = snapshot();
        auto store = makeStore();
        EXPECT_EQ(outcomeOf([&] { store->load(); }), testCase.outcome);
        EXPECT_EQ(store->isLoaded(), testCase.outcome == "none");
        // A refused load must leave the store empty and closed to changes; otherwise a later
        // commit could overwrite the damaged index. The accepted cases are not held to an
        // unchanged folder.
        if (testCase.outcome != "none") {
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(store->entries(true).empty());
            EXPECT_EQ(outcomeOf([&] { store->addText("x", ""); }), "notLoaded");
        }
    }
}

TEST_F(ClipboardIndexAcceptanceTest, OlderRecordsReadWithDefaultsAndPendingListsUpToTheirLimit) {
    index["version"] = 2;
    index["entries"][0].erase("copyCount");
    index["entries"][0]["tags"] = nullptr;
    // 100 to 2099 makes exactly 2,000 names, the largest list accepted. None of these files
    // exists.
    for (int n = 100; n < 2100; ++n)
        index["pendingImageCleanup"][imageName(n)] = std::string(64, 'b');
    writeIndex(index);
    auto store = makeStore();
    store->load();
    const auto records = store->entries(true);
    ASSERT_EQ(records.size(), 3u);
    // Finds the record by its having a text, as the two image records have none, so the test does
    // not depend on the order of the entries.
    const auto text = std::find_if(records.begin(), records.end(), [](const auto& e) { return e.text; });
    EXPECT_EQ(text->copyCount, 0);
    EXPECT_TRUE(text->tags.empty());
    // Every pending file was already gone: the list is tidied away, in the loaded version.
    EXPECT_FALSE(store->cleanupNotice());
    // Read from disk, not from the store, so this shows that the load itself rewrote the index.
    EXPECT_FALSE(readIndex().contains("pendingImageCleanup"));
    EXPECT_EQ(readIndex()["version"], 2);
}

TEST_F(ClipboardIndexAcceptanceTest, TheTotalMayReachTheLimitButNotPassIt) {
    // Ten images of the largest size, as sparse files, make exactly the total limit.
    Json entries = Json::array();
    // 10 times 20,971,520 is 209,715,200 bytes. The images from SetUp stay in the folder without a
    // record; their 9 bytes would pass the limit if unlisted files counted.
    for (int n = 0; n < 10; ++n) {
        const fs::path path = folder / imageName(n + 10);
        writeFile(path, "");
        fs::resize_file(path, 20'971'520);
        entries.push_back(imageRecord(n + 10, imageName(n + 10), 20'971'520));
    }
    writeIndex({{"version", 3}, {"entries", entries}});
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "none");
    // One byte of text brings the total to 209,715,201, which also shows that texts and images
    // share one limit.
    entries.push_back(textRecord(1, "x"));
    writeIndex({{"version", 3}, {"entries", entries}});
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "corruptIndex");
}

TEST_F(ClipboardIndexAcceptanceTest, IndexAndFolderMustBeWhatTheyClaim) {
    writeIndex(index);
    // The index moves out of the folder whole and valid, so the link in its place is the one thing
    // wrong.
    const fs::path real = folder.parent_path() / "real-index.json";
    fs::rename(folder / "index.json", real);
    fs::create_symlink(real, folder / "index.json");
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "unsafePath");

    fs::remove(folder / "index.json");
    fs::create_directory(folder / "index.json");
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "corruptIndex");

    fs::remove(folder / "index.json");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // careless open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "index.json").c_str(), 0600), 0);
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "corruptIndex");

    fs::remove(folder / "index.json");
    writeFile(folder / "index.json", "");
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "corruptIndex");

    // Deep nesting is refused like any other damage, without exhausting the stack.
    writeFile(folder / "index.json", R"({"version":3,"entries":[)" + std::string(1'000'000, '[') +
                                         std::string(1'000'000, ']') + "]}");
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "corruptIndex");

    // The folder itself replaced by a link to a real folder.
    const fs::path moved = folder.parent_path() / "elsewhere";
    // The deeply nested index moves along with the folder. Reading it would give corruptIndex, so
    // unsafePath shows that the linked folder is refused first.
    fs::rename(folder, moved);
    fs::create_symlink(moved, folder);
    EXPECT_EQ(outcomeOf([&] { makeStore()->load(); }), "unsafePath");
}

} // namespace
} // namespace zavo::test

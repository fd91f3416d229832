/*
 * Drives the clipboard history store against a real folder and checks both what it returns and
 * what it leaves on disk. A store must be loaded before it accepts changes; after that each tested
 * change is written to the index file, with image bytes in files of their own. The tests share a
 * settable clock, so the expected dates are exact, and compare folder snapshots to show that
 * refused calls write nothing. Flags, trash, eviction and changes made on disk by others each have
 * their own test.
 */
#include "ClipboardStoreTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace zavo::test {
namespace {

using Entry = ClipboardHistoryEntry;

class ClipboardHistoryStoreTest : public ClipboardStoreFixture {
public:
    std::unique_ptr<ClipboardHistoryStore> store;

    // Loading here lets the tests start with a usable store; those that need an unloaded one make
    // their own.
    void SetUp() override {
        store = makeStore();
        store->load();
    }

    // Moves the clock on by a second before adding, so that successive records have distinct dates
    // and a definite order.
    Entry added(const std::string& text, const std::string& title = "") {
        clockSeconds += 1;
        return store->addText(text, title);
    }
};

TEST_F(ClipboardHistoryStoreTest, OperationsRefuseUntilLoadedAndTheFirstCommitCreatesTheIndex) {
    auto fresh = makeStore();
    EXPECT_EQ(outcomeOf([&] { fresh->addText("x", ""); }), "notLoaded");
    EXPECT_EQ(outcomeOf([&] { fresh->setCapacity(1, 1); }), "notLoaded");
    EXPECT_TRUE(fresh->entries(true).empty());
    // The folder exists after the load in SetUp, but loading alone writes no index. The file
    // appears with the first added text.
    EXPECT_FALSE(fs::exists(folder / "index.json"));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
    added("first");
    EXPECT_EQ(fs::status(folder / "index.json").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(folder / ".clipboard-store.lock").permissions(), fs::perms(0600));
    // A second store reading the same folder must arrive at the same records, which shows that the
    // index holds their full state.
    EXPECT_EQ(makeStore()->load(), store->entries(false));
}

TEST_F(ClipboardHistoryStoreTest, TheIndexIsCompactWithSortedKeysAndNeverAnEmptyPendingList) {
    // The half second shows that dates are written as fractional seconds. The empty title is
    // filled from the text, and optional fields without a value, such as the copy and deletion
    // dates, are left out of the index.
    clockSeconds = 12.5;
    const Entry entry = store->addText("hi", "", std::string("Terminal"), std::vector<std::string>{"Work"});
    const std::string id = json::uuidText(entry.id);
    EXPECT_EQ(
        readFile(folder / "index.json"),
        R"({"entries":[{"byteCount":2,"copyCount":0,"createdAt":12.5,"id":")" + id +
            R"(","isFavorite":false,"isPinned":false,"kind":"text","sourceName":"Terminal","tags":["Work"],"text":"hi","title":"hi","updatedAt":12.5}],"version":3})");
}

TEST_F(ClipboardHistoryStoreTest, ARepeatedTextRenewsTheLiveRecordOnly) {
    const Entry first = store->addText("caf\xc3\xa9", "Mine", std::string("App"));
    clockSeconds = 2000;
    // Canonically equal: the same text with a combining accent.
    const Entry again =
        store->addText("cafe\xcc\x81", "Other", std::string("Else"), std::vector<std::string>{"New"});
    // The renewed record keeps its id, title and source name; the date moves on and the tags given
    // with the repeat replace the old ones.
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.title, "Mine");
    EXPECT_EQ(again.sourceName, "App");
    EXPECT_EQ(again.updatedAt, Date{2000});
    EXPECT_EQ(again.tags, std::vector<std::string>{"New"});
    EXPECT_EQ(store->entries(true).size(), 1u);

    // A record in the trash is not renewed. Adding its text again makes a new record beside it, so
    // two exist but one is live.
    store->moveToTrash({first.id}, Date{2001});
    const Entry fresh = added("caf\xc3\xa9");
    EXPECT_NE(fresh.id, first.id);
    EXPECT_EQ(store->entries(true).size(), 2u);
    EXPECT_TRUE(store->entries(false).size() == 1 && store->entries(false)[0].id == fresh.id);
}

TEST_F(ClipboardHistoryStoreTest, TheSameImageBytesMakeOneRecordAndOneFile) {
    const Entry first = store->addImage("PNGDATA", "");
    EXPECT_EQ(first.title, "Image");
    const Entry again = store->addImage("PNGDATA", "ignored");
    const Entry other = store->addImage("PNGDATA2", "Shot");
    EXPECT_EQ(again.id, first.id);
    EXPECT_NE(other.id, first.id);
    EXPECT_EQ(store->imageData(first.id), "PNGDATA");
    EXPECT_EQ(snapshot().count(*first.imageFileName), 1u);
    EXPECT_EQ(snapshot().size(), 4u); // two images, the index and the lock file
}

TEST_F(ClipboardHistoryStoreTest, ArgumentsAreCheckedBeforeAnythingIsWritten) {
    const Entry text = added("t");
    const Entry image = store->addImage("I", "");
    // The snapshot covers the whole folder, so a stray image file would show up as well as a
    // changed index.
    const auto before = snapshot();
    // The same oversized string is used as a title and as a source name; both report the same
    // error.
    const std::string title1025(1025, 't');
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"emptyPayload",
         [&] {
             store->addText("", "");
         }},
        {"textTooLarge",
         [&] {
             store->addText(std::string(1'048'577, 'x'), "");
         }},
        {"titleTooLong",
         [&] {
             store->addText("x", title1025);
         }},
        {"titleTooLong",
         [&] {
             store->addText("x", "", title1025);
         }},
        {"invalidTags",
         [&] {
             // The text "t" is already stored, so this call would otherwise renew a record. The
             // tags must be refused before that happens.
             store->addText("t", "", std::nullopt, std::vector<std::string>{"a,b"});
         }},
        {"emptyPayload",
         [&] {
             store->addImage("", "");
         }},
        {"imageTooLarge",
         [&] {
             // One byte more than 20 MiB (20 x 1,048,576), as the text case above is one byte more
             // than 1 MiB.
             store->addImage(QByteArray(20'971'521, 'p'), "");
         }},
        {"entryNotFound",
         [&] {
             store->update(QUuid::createUuid(), "t");
         }},
        {"wrongContentKind",
         [&] {
             store->update(image.id, "t", std::string("text"));
         }},
        {"wrongContentKind",
         [&] {
             store->replaceImage(text.id, "P", "");
         }},
        {"wrongContentKind",
         [&] {
             store->imageData(text.id);
         }},
        {"entryNotFound",
         [&] {
             store->setFavorite(QUuid::createUuid(), true);
         }},
        {"entryNotFound",
         [&] {
             store->recordCopy(QUuid::createUuid(), Date{1});
         }},
    };
    for (const auto& [outcome, body] : cases)
        EXPECT_EQ(outcomeOf(body), outcome);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(store->entries(true).size(), 2u);
}

TEST_F(ClipboardHistoryStoreTest, CapacityIsClampedAndNeverSetBelowWhatIsStored) {
    for (int n = 0; n < 11; ++n)
        added("text " + std::to_string(n));
    // Eleven records cannot fit a limit of ten. The call is refused and the old limit of 500
    // stays, rather than records being evicted to fit.
    EXPECT_EQ(outcomeOf([&] { store->setCapacity(10, 1000); }), "capacityExceeded");
    EXPECT_EQ(store->maxEntries(), 500);
    store->setCapacity(600, 1000);
    EXPECT_EQ(store->maxEntries(), 500);
    EXPECT_EQ(store->maxBytes(), 1000);
    // The eleven texts take 10 x 6 + 7 = 67 bytes, so a limit of 10 bytes is refused. The byte
    // limit from the previous call remains.
    EXPECT_EQ(outcomeOf([&] { store->setCapacity(600, 10); }), "capacityExceeded");
    EXPECT_EQ(store->maxBytes(), 1000);
    store->clearUnprotected();
    // With the store emptied nothing stands in the way of a low limit, and zero is raised to 1 for
    // both values.
    store->setCapacity(0, 0);
    EXPECT_EQ(store->maxEntries(), 1);
    EXPECT_EQ(store->maxBytes(), 1);
}

TEST_F(ClipboardHistoryStoreTest, AFullStoreEvictsTheOldestUnprotectedRecordOnAdd) {
    store->setCapacity(3, 1000);
    const Entry a = added("a");
    const Entry b = added("b");
    const Entry c = added("c");
    store->setFavorite(a.id, true);
    store->moveToTrash({c.id}, Date{5000});
    const Entry d = added("d");
    std::vector<QUuid> ids;
    for (const Entry& entry : store->entries(true))
        ids.push_back(entry.id);
    // The trashed c makes room for d, although b is older and unprotected too. Setting the flag
    // has also moved a ahead of b.
    EXPECT_EQ(ids, (std::vector<QUuid>{d.id, a.id, b.id}));

    store->setFavorite(b.id, true);
    store->setPinned(d.id, true);
    // Now a and b are favorites and d is pinned. Nothing may be evicted, so the add is refused and
    // the three records stay.
    EXPECT_EQ(outcomeOf([&] { added("e"); }), "capacityExceeded");
    EXPECT_EQ(store->entries(true).size(), 3u);
}

TEST_F(ClipboardHistoryStoreTest, EditsFlagsAndTheRecycleBinFollowTheirRules) {
    const Entry a = added("a");
    const Entry b = added("b");
    store->moveToTrash({a.id}, Date{100});
    // Trashing a again must not replace its first deletion date, or its stay in the trash would
    // start anew. Only b takes the date 200.
    store->moveToTrash({a.id, b.id}, Date{200});
    auto all = store->entries(true);
    // Fetches the records anew on each call, so checks see the state after the latest change, and
    // returns a copy. The id must exist, since the search result is used without a test for the
    // end.
    const auto byId = [&](const QUuid& id) {
        all = store->entries(true);
        return *std::find_if(all.begin(), all.end(), [&](const Entry& e) { return e.id == id; });
    };
    EXPECT_EQ(byId(a.id).deletedAt, Date{100});

    clockSeconds = 3000;
    store->update(a.id, "", std::string("changed"), std::vector<std::string>{"x"});
    // An edit keeps an empty title as given, unlike adding, which derives one from the text. Edits
    // also reach records in the trash.
    EXPECT_EQ(byId(a.id).title, "");
    EXPECT_EQ(byId(a.id).byteCount, 7);
    EXPECT_TRUE(byId(a.id).isInTrash());

    // An empty selection must leave the index byte for byte the same.
    const auto indexBefore = readFile(folder / "index.json");
    store->setFavorite(QSet<QUuid>{}, true);
    EXPECT_EQ(readFile(folder / "index.json"), indexBefore);
    clockSeconds = 4000;
    // The record is in the trash, so the flag is not set and its date stays at 3000 even though
    // the clock has moved to 4000.
    store->setFavorite(QSet<QUuid>{a.id}, true);
    EXPECT_FALSE(byId(a.id).isFavorite);
    EXPECT_EQ(byId(a.id).updatedAt, Date{3000});

    store->restore({b.id});
    EXPECT_FALSE(byId(b.id).isInTrash());
    // The cutoff is inclusive: a was trashed at 100, so it survives a cutoff of 99 and is removed
    // by 100.
    store->emptyTrash(Date{99});
    EXPECT_EQ(store->entries(true).size(), 2u);
    store->emptyTrash(Date{100});
    EXPECT_EQ(store->entries(true).size(), 1u);

    const Entry fav = added("fav");
    store->setFavorite(fav.id, true);
    store->moveToTrash({fav.id}, Date{1});
    const Entry plain = added("plain");
    store->trashUnprotected();
    EXPECT_TRUE(byId(plain.id).isInTrash());
    // All three are made live again first, so that plain is removed for lack of protection and not
    // for being in the trash. The favorite then goes back to the trash and still survives, as its
    // flag protects it there.
    store->restore({fav.id, plain.id, b.id});
    store->setPinned(QSet<QUuid>{b.id}, true);
    store->moveToTrash({fav.id}, Date{1});
    store->clearUnprotected();
    std::vector<QUuid> kept;
    for (const Entry& entry : store->entries(true))
        kept.push_back(entry.id);
    EXPECT_EQ(kept, (std::vector<QUuid>{b.id, fav.id}));
}

TEST_F(ClipboardHistoryStoreTest, CopyCountingStopsAtTheLargestCountButStillDates) {
    const Entry a = added("a");
    clockSeconds = 50;
    store->recordCopy(a.id, Date{40});
    // The copy date is the one passed in, 40, while the update date comes from the clock, 50.
    EXPECT_EQ(store->entries(false)[0].copyCount, 1);
    EXPECT_EQ(store->entries(false)[0].lastCopiedAt, Date{40});
    EXPECT_EQ(store->entries(false)[0].updatedAt, Date{50});

    // The largest count is put straight into the index file, since counting up to it is not
    // feasible. The load that follows is needed for the store to take up the edited file.
    auto index = readIndex();
    index["entries"][0]["copyCount"] = std::numeric_limits<std::int64_t>::max();
    writeIndex(index);
    store->load();
    clockSeconds = 60;
    store->recordCopy(a.id, Date{55});
    EXPECT_EQ(store->entries(false)[0].copyCount, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(store->entries(false)[0].lastCopiedAt, Date{55});
    EXPECT_EQ(store->entries(false)[0].updatedAt, Date{60});
}

TEST_F(ClipboardHistoryStoreTest, ReplacingOrDroppingAnImageRemovesTheOldFileAfterTheIndexNamesIt) {
    const Entry image = store->addImage("OLD", "");
    const std::string oldName = *image.imageFileName;
    store->replaceImage(image.id, "NEWER", "Again");
    EXPECT_EQ(store->imageData(image.id), "NEWER");
    EXPECT_FALSE(fs::exists(folder / oldName));
    EXPECT_EQ(removals, std::vector<std::string>{oldName});
    // Once the old file is gone, the list of images waiting for removal must be gone from the
    // index as well.
    EXPECT_FALSE(readIndex().contains("pendingImageCleanup"));

    // A truncated or swapped file is reported, not handed out.
    const std::string newName = *store->entries(false)[0].imageFileName;
    // "NEW" differs from the stored "NEWER" in length, but "OTHER" has the same five bytes of
    // length, so a size check alone would not catch it.
    for (const std::string swapped : {"NEW", "OTHER"}) {
        writeFile(folder / newName, swapped);
        EXPECT_EQ(outcomeOf([&] { store->imageData(image.id); }), "corruptIndex");
    }
}

TEST_F(ClipboardHistoryStoreTest, AnotherWritersChangeIsRefusedUntilTheStoreIsLoadedAgain) {
    added("a");
    // A missing index counts as a change by another writer. The refused add must not recreate it,
    // or it would bring back records that someone else removed.
    fs::remove(folder / "index.json");
    EXPECT_EQ(outcomeOf([&] { added("b"); }), "changedOnDisk");
    EXPECT_FALSE(fs::exists(folder / "index.json"));

    // The refusal persists on a second try. Loading accepts the missing index as an empty history,
    // after which adding works again.
    EXPECT_EQ(outcomeOf([&] { added("c"); }), "changedOnDisk");
    store->load();
    EXPECT_TRUE(store->entries(true).empty());
    added("c");
}

} // namespace
} // namespace zavo::test

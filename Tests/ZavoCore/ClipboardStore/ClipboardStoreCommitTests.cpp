/*
 * Drives a store through its commits and makes chosen steps or file removals fail, to show what is
 * left in memory and on disk. The step observer and the removal callback both write to events,
 * which gives the order of flushes and removals. A dropped image first goes on the index's pending
 * list and its file is removed by a clean-up, so many tests check the list, the file and the
 * notice together. The last tests start from a version 2 index, which must be backed up before it
 * is rewritten.
 */
#include "ClipboardStore/ClipboardStoreFiles.h"
#include "ClipboardStoreTestSupport.h"
#include "Foundation/Sha256.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Entry = ClipboardHistoryEntry;
using Step = ClipboardStoreFiles::Step;

class ClipboardStoreCommitTest : public ClipboardStoreFixture {
public:
    std::unique_ptr<ClipboardHistoryStore> store;
    std::vector<std::string> events;
    // Looked up at each removal, so a test can switch it while a store is in use.
    bool refuseRemoval = false;

    void SetUp() override { store = storeRecordingEvents(); }

    // The callback captures the fixture, so a store made here must not outlive it. The load
    // belongs to the call: its clean-up already removes files and obeys refuseRemoval, so set that
    // flag first.
    std::unique_ptr<ClipboardHistoryStore> storeRecordingEvents(std::int64_t maxBytes = 209'715'200) {
        auto made = std::make_unique<ClipboardHistoryStore>(
            folder, 500, maxBytes,
            [this](const fs::path& path) {
                // Noted before the refusal, so events lists attempts and not just files that went.
                events.push_back("remove " + path.filename().string());
                if (refuseRemoval)
                    throw PlatformError::posix(EPERM);
                ClipboardHistoryStore::removeFile(path);
            },
            clock());
        made->load();
        return made;
    }

    // Throws EIO, seen as "errno 5", each time the step is reached, until another observer takes
    // its place.
    void failAt(Step failing) {
        store->setStepObserver([this, failing](Step step) {
            events.push_back(step == Step::folderFlushed ? "flushed" : "step");
            if (step == failing)
                throw PlatformError::posix(EIO);
        });
    }

    // Asks the index on disk. The contains test has to come first, since operator[] on a const
    // json must not be given a missing key.
    bool pendingListed(const std::string& name) {
        const auto index = readIndex();
        return index.contains("pendingImageCleanup") && index["pendingImageCleanup"].contains(name);
    }
};

TEST_F(ClipboardStoreCommitTest, AFailureAtAnyStepChangesNeitherMemoryNorDisk) {
    store->addText("text", "");
    const Entry image = store->addImage("OLD IMAGE", "");
    const auto memory = store->entries(true);
    const auto disk = snapshot();
    // folderFlushed is left out on purpose: a failure there comes too late to undo the commit, as
    // a later test shows.
    for (const Step step : {Step::lockTaken, Step::imageWritten, Step::indexStaged}) {
        SCOPED_TRACE(static_cast<int>(step));
        failAt(step);
        EXPECT_EQ(outcomeOf([&] { store->replaceImage(image.id, "NEW IMAGE", "t"); }), "errno 5");
        EXPECT_EQ(store->entries(true), memory);
        // Equality covers leftovers too: neither the new image nor a staged index may remain.
        EXPECT_EQ(snapshot(), disk);
    }
    store->setStepObserver({});
    EXPECT_EQ(store->imageData(image.id), "OLD IMAGE");

    // A lock file that is a folder stops the commit before anything is written.
    fs::remove(folder / ".clipboard-store.lock");
    fs::create_directory(folder / ".clipboard-store.lock");
    // Taken after the lock file is swapped for a folder, so that only the store's own changes
    // could show.
    const auto withLockFolder = snapshot();
    EXPECT_EQ(outcomeOf([&] { store->replaceImage(image.id, "NEW IMAGE", "t"); }),
              "errno " + std::to_string(EISDIR));
    EXPECT_EQ(snapshot(), withLockFolder);
    EXPECT_EQ(store->entries(true), memory);
}

// Were the file removed first, a crash could bring back the old index, whose record then names a
// missing image, and a load refuses such an index as a whole.
TEST_F(ClipboardStoreCommitTest, ADroppedImageIsRemovedOnlyAfterTheFolderHoldingTheNewIndexIsFlushed) {
    const Entry image = store->addImage("IMAGE", "");
    store->setStepObserver([this](Step step) {
        if (step == Step::folderFlushed)
            events.push_back("flushed");
    });
    events.clear();
    store->deleteEntries({image.id});
    // The clean-up flushes again before it removes anything; the last flush is its own rewrite of the
    // shorter pending list.
    EXPECT_EQ(events,
              (std::vector<std::string>{"flushed", "flushed", "remove " + *image.imageFileName, "flushed"}));
    EXPECT_FALSE(fs::exists(folder / *image.imageFileName));
    EXPECT_FALSE(store->cleanupNotice());
}

TEST_F(ClipboardStoreCommitTest, WhenTheFolderCannotBeFlushedTheDroppedImageWaitsWithANotice) {
    const Entry image = store->addImage("IMAGE", "");
    failAt(Step::folderFlushed);
    events.clear();
    // Returns normally although the flush fails: the new index is already in place, so the
    // deletion stands and just the file has to wait.
    store->deleteEntries({image.id});
    EXPECT_TRUE(store->entries(true).empty());
    EXPECT_TRUE(fs::exists(folder / *image.imageFileName));
    EXPECT_TRUE(pendingListed(*image.imageFileName));
    EXPECT_EQ(store->cleanupNotice(), ClipboardHistoryStore::cleanupNoticeText);
    EXPECT_EQ(std::count(events.begin(), events.end(), "remove " + *image.imageFileName), 0);

    // A retry removes nothing either while the folder holding that index cannot be flushed.
    store->retryImageCleanup();
    EXPECT_TRUE(fs::exists(folder / *image.imageFileName));
    EXPECT_EQ(store->cleanupNotice(), ClipboardHistoryStore::cleanupNoticeText);
    EXPECT_EQ(std::count(events.begin(), events.end(), "remove " + *image.imageFileName), 0);

    // With the observer gone the flush succeeds, and the same retry now removes the file and its
    // entry in the list.
    store->setStepObserver({});
    store->retryImageCleanup();
    EXPECT_FALSE(fs::exists(folder / *image.imageFileName));
    EXPECT_FALSE(pendingListed(*image.imageFileName));
    EXPECT_FALSE(store->cleanupNotice());
}

TEST_F(ClipboardStoreCommitTest, AFailedIndexWriteTakesTheNewImageAway) {
    store->addText("text", "");
    const auto disk = snapshot();
    failAt(Step::indexStaged);
    EXPECT_EQ(outcomeOf([&] { store->addImage("NEW", ""); }), "errno 5");
    // The image had already been written when the index failed. Left behind, it would be a file
    // that no record and no pending list names.
    EXPECT_EQ(snapshot(), disk);
    EXPECT_EQ(store->entries(true).size(), 1u);
}

TEST_F(ClipboardStoreCommitTest, CleanUpKeepsAReplacedOrStubbornFileListedAndSetsTheNotice) {
    const Entry first = store->addImage("FIRST", "");
    const Entry second = store->addImage("SECOND", "");
    // Another program put a different picture under the first name: it is not the file that was dropped.
    refuseRemoval = true;
    // The refused removals do not fail the deletion; both names stay listed for a later try.
    store->deleteEntries({first.id, second.id});
    EXPECT_EQ(store->cleanupNotice(), ClipboardHistoryStore::cleanupNoticeText);
    EXPECT_TRUE(pendingListed(*first.imageFileName) && pendingListed(*second.imageFileName));

    // The list holds the SHA-256 of the dropped contents. These bytes do not match it, so the
    // clean-up does not even attempt the removal.
    writeFile(folder / *first.imageFileName, "REPLACED");
    refuseRemoval = false;
    events.clear();
    store->retryImageCleanup();
    EXPECT_EQ(events, std::vector<std::string>{"remove " + *second.imageFileName});
    EXPECT_EQ(readFile(folder / *first.imageFileName), "REPLACED");
    EXPECT_TRUE(pendingListed(*first.imageFileName));
    EXPECT_FALSE(pendingListed(*second.imageFileName));
    EXPECT_EQ(store->cleanupNotice(), ClipboardHistoryStore::cleanupNoticeText);

    // Nothing at all is removed while the index on disk is not the one the store wrote.
    writeFile(folder / *first.imageFileName, "FIRST");
    auto index = readIndex();
    // An unknown member leaves the index valid but changes its bytes, and that is enough for the
    // store to stop.
    index["foreign"] = true;
    writeIndex(index);
    store->retryImageCleanup();
    EXPECT_TRUE(fs::exists(folder / *first.imageFileName));
    EXPECT_EQ(outcomeOf([&] { store->addText("x", ""); }), "changedOnDisk");
    // Loading accepts the index now on disk as the current one, so its clean-up may go on and the
    // notice clears.
    store->load();
    EXPECT_FALSE(fs::exists(folder / *first.imageFileName));
    EXPECT_FALSE(store->cleanupNotice());
}

TEST_F(ClipboardStoreCommitTest,
       FilesWaitingForDeletionCountAgainstGrowthButNotAgainstAStoreThatStaysTheSize) {
    // Capacity 10: two images of 6 bytes make 12, so the second drops the first from the records.
    // With the first file still waiting, "abc" would bring the folder to 6 + 6 + 3 = 15 bytes and
    // is refused, although the records alone would hold just 9.
    store = storeRecordingEvents(10);
    const Entry old = store->addImage("666666", "");
    // Must be set before the second image is added, or the eviction would remove the old file at
    // once.
    refuseRemoval = true;
    // Eviction drops the old image while its file still occupies the disk; the added image may go on.
    const Entry added = store->addImage("777777", "");
    EXPECT_EQ(store->entries(true).size(), 1u);
    EXPECT_TRUE(fs::exists(folder / *old.imageFileName));
    // A flag change does not grow the folder, although records and waiting files exceed the capacity.
    store->setFavorite(added.id, true);
    // A text would grow it past the capacity and the waiting file.
    store->setFavorite(added.id, false);
    EXPECT_EQ(outcomeOf([&] { store->addText("abc", ""); }), "capacityExceeded");
}

// Prepares a version 2 folder with one image in use and one waiting for deletion.
class ClipboardOlderVersionTest : public ClipboardStoreCommitTest {
public:
    // The exact bytes on disk, since the name of the backup folder is derived from them.
    std::string oldIndex;

    // Leaves store null: loading already starts the clean-up and the backup, so each test first
    // arranges the folder and then makes the store.
    void SetUp() override {
        fs::create_directories(folder);
        writeFile(folder / imageName(1), "KEPT");
        writeFile(folder / imageName(2), "DROPPED");
        // The pending digest fits the second image, so a load removes that file unless removal is
        // refused.
        nlohmann::json index = {
            {"version", 2},
            {"entries", {textRecord(1, "hello"), imageRecord(2, imageName(1), 4)}},
            {"pendingImageCleanup", {{imageName(2), Sha256::hex(QByteArray("DROPPED"))}}}};
        oldIndex = index.dump();
        writeFile(folder / "index.json", oldIndex);
    }

    // The digest of the index is part of the name, so two different indexes of one version get
    // separate backups.
    fs::path backupOf(int version, const std::string& bytes) {
        return folder / (".clipboard-v" + std::to_string(version) + "-backup-" +
                         Sha256::hex(bytes.data(), bytes.size()));
    }
};

TEST_F(ClipboardOlderVersionTest, AnOlderIndexIsBackedUpWholeBeforeItsFirstRewrite) {
    store = storeRecordingEvents();
    // The clean-up at load removed a file: it backed up first and kept the version.
    const fs::path backup = backupOf(2, oldIndex);
    EXPECT_EQ(readFile(backup / "index.json"), oldIndex);
    EXPECT_EQ(readFile(backup / imageName(1)), "KEPT");
    EXPECT_EQ(fs::status(backup).permissions(), fs::perms(0700));
    EXPECT_FALSE(fs::exists(folder / imageName(2)));
    // The clean-up changed the bytes but not the version, so the index is still an old one and
    // needs a second backup before the text moves it to version 3.
    const std::string tidied = readFile(folder / "index.json");
    EXPECT_EQ(readIndex()["version"], 2);

    store->addText("new", "");
    EXPECT_EQ(readFile(backupOf(2, tidied) / "index.json"), tidied);
    EXPECT_EQ(readIndex()["version"], 3);
    EXPECT_EQ(store->loadedVersion(), 3);
}

TEST_F(ClipboardOlderVersionTest, AnInterruptedBackupIsCompletedAndADifferingCopyStopsTheCommit) {
    refuseRemoval = true; // keep the load's clean-up from rewriting the index
    const fs::path backup = backupOf(2, oldIndex);
    fs::create_directory(backup);
    // Looks like a backup cut short after the image and before the index. The load keeps the copy
    // and adds the missing index.
    writeFile(backup / imageName(1), "KEPT");
    store = storeRecordingEvents();
    EXPECT_EQ(readFile(backup / "index.json"), oldIndex);

    fs::remove(backup / "index.json");
    // The copy now differs from the image it stands for. It is not overwritten; the commit stops
    // instead.
    writeFile(backup / imageName(1), "KE");
    auto fresh = storeRecordingEvents();
    const auto disk = snapshot();
    EXPECT_EQ(outcomeOf([&] { fresh->addText("new", ""); }), "changedOnDisk");
    EXPECT_EQ(snapshot(), disk);
}

TEST_F(ClipboardOlderVersionTest, AFileAtTheBackupNameStopsTheCommitWithEveryFileAsItWas) {
    refuseRemoval = true;
    writeFile(backupOf(2, oldIndex), "not a folder");
    store = storeRecordingEvents();
    // Taken after the load, which succeeds even though the backup cannot be made; the commit is
    // what reports it.
    const auto disk = snapshot();
    const auto memory = store->entries(true);
    EXPECT_EQ(outcomeOf([&] { store->addText("new", ""); }), "unsafePath");
    EXPECT_EQ(snapshot(), disk);
    EXPECT_EQ(store->entries(true), memory);
    EXPECT_EQ(store->loadedVersion(), 2);
}

} // namespace
} // namespace zavo::test

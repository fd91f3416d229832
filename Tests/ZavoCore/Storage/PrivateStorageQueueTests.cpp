/*
 * Drives a queue that stores draft packages and history images under a private root, and judges it
 * mostly by the names left on disk. A write starts from a ticket for a kind and key, which is then
 * handed to a write call whose bool tells whether the write went through. The fixture's helpers
 * turn the queue's callbacks into blocking calls, so most tests read as straight sequences.
 * Permission switches and the clock are fed in through callbacks, which lets a test change them
 * between a ticket and its write.
 */
#include "Foundation/CoreError.h"
#include "Storage/PrivateStorageQueue.h"
#include "Storage/ProjectPackageDirectory.h"
#include "Storage/ProjectStore.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using namespace zavo;

namespace {

namespace fs = std::filesystem;
using Kind = PrivateStorageQueue::Kind;

const std::string damaged = "The project is damaged or unsupported: ";

// The revision is new on each call, so two writes of this project can be told apart after loading.
ProjectSnapshot smallProject() {
    ProjectSnapshot snapshot;
    snapshot.size = {8, 6};
    snapshot.revision = QUuid::createUuid();
    return snapshot;
}

// The count becomes the exact file size, which the byte limits in the pruning cases rely on. The
// parent folder must exist already, because a stream that cannot open drops the text without an
// error.
void writeBytes(const fs::path& path, std::size_t count) {
    std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sets the file's modification date `age` seconds before now.
void age(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// Names starting with a dot are listed too, so a forgotten staging folder shows up in a
// comparison. A missing folder throws, so comparing with an empty set also proves that the folder
// exists.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class PrivateStorageQueueTest : public ::testing::Test {
protected:
    QTemporaryDir temporary;
    // Neither level below the temporary folder is created here, so a test can tell from the
    // existence of root whether the queue has touched the disk.
    fs::path root = fs::path(temporary.path().toStdString()) / "data" / "zavo.orvik.app";
    // These are atomic because the test changes them while the queue may call the callbacks from
    // another thread.
    std::atomic<bool> draftsAllowed{true};
    std::atomic<bool> historyAllowed{true};
    std::atomic<double> clockShift{0};
    // Declared after the values its callbacks read: members are destroyed in reverse order, so the
    // queue goes first and cannot call into dead ones. The temporary folder, declared first,
    // outlives it too.
    PrivateStorageQueue queue{
        root,
        [this](Kind kind) { return kind == Kind::drafts ? draftsAllowed.load() : historyAllowed.load(); },
        [this] {
            // The shift is added in seconds to the real time, so a positive one makes existing
            // files look older without touching them.
            return Date{Date::now().sinceReferenceDate + clockShift.load()};
        }};

    // Both settings are static and would leak into the next test. A hook may also capture this
    // fixture, which is about to be destroyed.
    void TearDown() override {
        ProjectPackageDirectory::setFaultHook({});
        PrivateStorageQueue::setCreationDatesHidden(false);
    }

    fs::path drafts() const { return root / "Drafts"; }
    fs::path history() const { return root / "History"; }

    // Blocks until the completion has run, which is also what keeps the promise captured by
    // reference alive long enough. The first get waits for the callback and the last one unwraps
    // the result. The image is just the letter p repeated, so only its size matters here.
    bool writeHistory(const PrivateStorageQueue::Ticket& ticket, std::int64_t limit, std::int64_t days,
                      std::size_t bytes) {
        std::promise<AsyncResult<bool>> done;
        queue.writeHistory(
            ticket, limit, days, [bytes] { return QByteArray(qsizetype(bytes), 'p'); }, nullptr,
            [&](AsyncResult<bool> result) { done.set_value(result); });
        return done.get_future().get().get();
    }

    // The ticket is dereferenced unchecked, so the key must be a valid one and history must be
    // switched on.
    bool recordHistory(const std::string& key, std::int64_t limit, std::int64_t days, std::size_t bytes) {
        return writeHistory(*queue.ticket(Kind::history, key), limit, days, bytes);
    }

    // False means that the ticket was not honoured; a refusal because of what is on disk arrives
    // as an exception instead.
    bool writeDraft(const PrivateStorageQueue::Ticket& ticket) {
        return queue.writeProjectSynchronously(ticket, smallProject);
    }

    // A null pointer means success. An error is rethrown on the test's thread, so a failed clear
    // fails the test that called it.
    void clear(Kind kind) {
        std::promise<std::exception_ptr> done;
        queue.clear(kind, [&](std::exception_ptr error) { done.set_value(error); });
        if (const auto error = done.get_future().get())
            std::rethrow_exception(error);
    }
};

} // namespace

TEST_F(PrivateStorageQueueTest, KeysOutsideTheRuleGetNoTicketAndCannotBeRemoved) {
    // 100 characters is the longest key accepted, and 101 below is the first length refused.
    // Letters, digits and hyphens pass.
    EXPECT_TRUE(queue.ticket(Kind::drafts, std::string(100, 'a')));
    EXPECT_TRUE(queue.ticket(Kind::history, "Desktop-123-ABC-xyz"));
    for (const std::string& key :
         {std::string(), std::string(101, 'a'), std::string("a.b"), std::string("a b"), std::string("a/b"),
          std::string("caf\xC3\xA9"), std::string("a\r\n")}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(queue.ticket(Kind::drafts, key));
        EXPECT_FALSE(queue.ticket(Kind::history, key));
        // Removal checks the key as well and throws, where asking for a ticket only comes back
        // empty.
        EXPECT_EQ(test::messageOf<CoreError>([&] { queue.removeDraftSynchronously(key, false); }),
                  damaged + "invalid private storage key");
    }
    // The completion form answers at once, on the caller's thread.
    std::exception_ptr error;
    // The outcome is a plain local read right after the call, with no promise to wait on; that
    // works only because the answer comes before removeDraft returns.
    queue.removeDraft("a.b", true, [&](std::exception_ptr outcome) { error = outcome; });
    ASSERT_TRUE(error);
    // Neither handing out tickets nor refusing keys creates anything on disk.
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(PrivateStorageQueueTest, OnlyTheNewestDraftTicketWrites) {
    const auto first = *queue.ticket(Kind::drafts, "doc");
    const auto second = *queue.ticket(Kind::drafts, "doc");
    // Taking the second ticket for the same key made the first one stale, so its write is turned
    // down before even the root is created.
    EXPECT_FALSE(writeDraft(first));
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(writeDraft(second));
    EXPECT_NO_THROW(ProjectStore::load(drafts() / "doc.zavo"));
    // Both folders are open to their owner alone. The mask drops bits outside the usual read,
    // write and execute ones before comparing.
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(drafts()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A second write replaces the package whole and leaves no staging folder behind.
    const auto third = *queue.ticket(Kind::drafts, "doc");
    // Read before the third write, since that write replaces the package this revision comes from.
    const QUuid before = ProjectStore::load(drafts() / "doc.zavo").revision;
    EXPECT_TRUE(writeDraft(third));
    EXPECT_NE(ProjectStore::load(drafts() / "doc.zavo").revision, before);
    EXPECT_EQ(namesIn(drafts()), std::set<std::string>{"doc.zavo"});

    // A ticket of the other kind writes nothing.
    EXPECT_FALSE(writeDraft(*queue.ticket(Kind::history, "doc")));
    // The two kinds share key spelling but not tickets: the key is valid in both, and still
    // neither write accepts the other's ticket.
    EXPECT_FALSE(writeHistory(*queue.ticket(Kind::drafts, "doc"), 1000, 7, 4));
    EXPECT_FALSE(fs::exists(history()));
}

TEST_F(PrivateStorageQueueTest, RemovalClosesAKeyOnlyWhenPermanent) {
    queue.removeDraftSynchronously("doc", false); // nothing there yet, not even the root
    EXPECT_FALSE(fs::exists(root));

    // A removal that is not permanent still cancels tickets handed out before it, even with no
    // draft on disk. The key itself stays open, so a ticket taken afterwards writes.
    const auto pending = *queue.ticket(Kind::drafts, "doc");
    queue.removeDraftSynchronously("doc", false);
    EXPECT_FALSE(writeDraft(pending));
    ASSERT_TRUE(writeDraft(*queue.ticket(Kind::drafts, "doc")));
    // The backup must go together with the draft, while the entry with another key must survive.
    fs::create_directories(drafts() / "doc.backup.zavo");
    writeBytes(drafts() / "doc.backup.zavo" / "scene.json", 3);
    writeBytes(drafts() / "other.zavo", 3);

    // This form takes an extra argument and delivers a result object; the last get unwraps it, so
    // the test waits for the removal to finish before looking at the folder.
    std::promise<AsyncResult<PrivateStorageQueue::Done>> done;
    queue.removeDraft("doc", true, nullptr, [&](auto result) { done.set_value(result); });
    done.get_future().get().get();
    EXPECT_EQ(namesIn(drafts()), std::set<std::string>{"other.zavo"});
    // After a permanent removal the key gets no more tickets, so a late save cannot bring the
    // draft back. Other keys are unaffected.
    EXPECT_FALSE(queue.ticket(Kind::drafts, "doc"));
    EXPECT_TRUE(queue.ticket(Kind::drafts, "other"));
}

TEST_F(PrivateStorageQueueTest, DraftsSwitchedOffWriteNothing) {
    // Taken while drafts are still allowed, to show that the switch is asked again at write time
    // and not only when a ticket is handed out.
    const auto early = *queue.ticket(Kind::drafts, "doc");
    draftsAllowed = false;
    EXPECT_FALSE(queue.ticket(Kind::drafts, "doc"));
    EXPECT_FALSE(writeDraft(early));
    EXPECT_FALSE(fs::exists(drafts()));

    // Switched off while the package is being staged: it is taken back.
    draftsAllowed = true;
    const auto late = *queue.ticket(Kind::drafts, "doc");
    // Returning 0 injects no error, so staging carries on and only the switch has changed by the
    // time the package would be put in place.
    ProjectPackageDirectory::setFaultHook([this](auto step, const std::string&) {
        if (step == ProjectPackageDirectory::Step::makeStage)
            draftsAllowed = false;
        return 0;
    });
    EXPECT_FALSE(writeDraft(late));
    // The Drafts folder exists by now but is empty: the staged package was removed and never got
    // its final name.
    EXPECT_EQ(namesIn(drafts()), std::set<std::string>{});
}

TEST_F(PrivateStorageQueueTest, AnythingButAFolderNamedDraftsIsRefused) {
    fs::create_directories(root);
    const fs::path elsewhere = fs::path(temporary.path().toStdString()) / "elsewhere";
    fs::create_directories(elsewhere);
    // Each maker puts something other than a real folder at the Drafts path: first a file, then a
    // link to a folder. Both need the root to exist.
    const std::function<void()> makers[] = {
        [&] { writeBytes(drafts(), 1); },
        [&] { fs::create_directory_symlink(elsewhere, drafts()); },
    };
    for (const auto& make : makers) {
        make();
        const std::string expected = damaged + "expected an ordinary project package";
        EXPECT_EQ(test::messageOf<CoreError>([&] { writeDraft(*queue.ticket(Kind::drafts, "doc")); }),
                  expected);
        EXPECT_EQ(test::messageOf<CoreError>([&] { queue.removeDraftSynchronously("doc", false); }),
                  expected);
        // Nothing was written through the link into the folder it points to.
        EXPECT_TRUE(namesIn(elsewhere).empty());
        // Removes the link itself and not its target, which frees the name for the next maker.
        fs::remove(drafts());
    }
}

TEST_F(PrivateStorageQueueTest, AFileOrLinkInThePackagePlaceIsLeftAlone) {
    const fs::path elsewhere = fs::path(temporary.path().toStdString()) / "elsewhere";
    fs::create_directories(elsewhere / "inside");
    const std::function<void()> makers[] = {
        [&] { writeBytes(drafts() / "doc.zavo", 4); },
        [&] { fs::create_directory_symlink(elsewhere, drafts() / "doc.zavo"); },
    };
    for (const auto& make : makers) {
        // Here Drafts is a real folder and only the package's own place is taken, so the refusal
        // comes from that inner check.
        fs::create_directories(drafts());
        make();
        EXPECT_EQ(test::messageOf<CoreError>([&] { writeDraft(*queue.ticket(Kind::drafts, "doc")); }),
                  damaged + "expected an ordinary project package");
        EXPECT_EQ(namesIn(drafts()), std::set<std::string>{"doc.zavo"});
        // symlink_status does not follow links, so a link to a folder counts as a link here; a
        // real folder would mean that the package had replaced it.
        EXPECT_FALSE(fs::is_directory(fs::symlink_status(drafts() / "doc.zavo")));
        EXPECT_EQ(namesIn(elsewhere), std::set<std::string>{"inside"});
        fs::remove(drafts() / "doc.zavo");
    }
}

TEST_F(PrivateStorageQueueTest, ClearDropsQueuedWritesAndNeverFollowsALink) {
    const fs::path outside = fs::path(temporary.path().toStdString()) / "outside";
    fs::create_directories(outside);
    writeBytes(outside / "keep.png", 2);
    ASSERT_TRUE(recordHistory("first", 1000, 7, 4));
    fs::create_directory_symlink(outside, history() / "link");

    // Hold the queue inside a write's prepare while the next write is queued and the kind cleared.
    std::promise<void> release;
    // Shared because the prepare callback holds its own copy, and a plain future cannot be copied.
    std::shared_future<void> released = release.get_future().share();
    std::promise<AsyncResult<bool>> held, queued;
    queue.writeHistory(
        *queue.ticket(Kind::history, "held"), 1000, 7,
        [released] {
            released.wait();
            return QByteArray("png");
        },
        nullptr, [&](auto result) { held.set_value(result); });
    queue.writeHistory(
        *queue.ticket(Kind::history, "queued"), 1000, 7, [] { return QByteArray("png"); }, nullptr,
        [&](auto result) { queued.set_value(result); });
    std::promise<std::exception_ptr> cleared;
    queue.clear(Kind::history, [&](std::exception_ptr error) { cleared.set_value(error); });
    // Released only after the clear has been requested. Any earlier, both writes could finish
    // first and the test would no longer show that a clear cancels them.
    release.set_value();

    // Cancelled writes report false and not an error, including the one whose prepare was held
    // open during the clear.
    EXPECT_FALSE(held.get_future().get().get());
    EXPECT_FALSE(queued.get_future().get().get());
    EXPECT_FALSE(cleared.get_future().get());
    // The whole folder goes, and the link in it is removed as a link, so the file behind it is
    // still there.
    EXPECT_FALSE(fs::exists(history()));
    EXPECT_TRUE(fs::exists(outside / "keep.png"));

    clear(Kind::history); // a missing folder is fine
    // Unlike a permanent removal, a clear leaves the kind open: a new ticket writes and the folder
    // is made again.
    EXPECT_TRUE(recordHistory("again", 1000, 7, 4));
}

TEST_F(PrivateStorageQueueTest, PruningKeepsTheNewestImagesThatFit) {
    // Modification dates stand in for creation dates, so the tests can set them.
    PrivateStorageQueue::setCreationDatesHidden(true);
    struct Existing {
        const char* name;
        std::size_t bytes;
        int ageSeconds;
    };
    // In the first case the new image takes 5 of the 6 bytes; b.png needs 3 and goes, but the
    // older c.png needs only the 1 byte left and stays. For days 0 the cutoff is 86400 seconds, so
    // the image aged 3600 stays and the one aged 90000 goes.
    struct Case {
        const char* what;
        std::vector<Existing> existing;
        std::int64_t limit;
        std::int64_t days;
        std::set<std::string> kept; // besides the new image "new.png" of 5 bytes, when listed
    } cases[] = {
        {"an image that does not fit does not end the walk",
         {{"b.png", 3, 600}, {"c.png", 1, 1200}},
         6,
         7,
         {"new.png", "c.png"}},
        {"limit 0 removes every image, the new one too", {{"b.png", 3, 600}}, 0, 7, {}},
        {"a negative limit counts as 0", {{"b.png", 3, 600}}, -5, 7, {}},
        {"days 0 count as one day",
         {{"young.png", 1, 3600}, {"old.png", 1, 90000}},
         1000,
         0,
         {"new.png", "young.png"}},
        {"negative days count as one day", {{"old.png", 1, 90000}}, 1000, -3, {"new.png"}},
        {"only exact lower-case png is pruned",
         {{"x.PNG", 50, 900000}, {"notes.txt", 50, 900000}},
         0,
         7,
         {"x.PNG", "notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(history());
        fs::create_directories(history());
        for (const auto& file : c.existing) {
            writeBytes(history() / file.name, file.bytes);
            age(history() / file.name, file.ageSeconds);
        }
        // True even where limit 0 removes the new image at once: the result tells that the write
        // went through, not that the image was kept.
        EXPECT_TRUE(recordHistory("new", c.limit, c.days, 5));
        EXPECT_EQ(namesIn(history()), c.kept);
    }

    // Folders and links named like images are neither counted nor removed, nor is a link's target.
    fs::remove_all(history());
    fs::create_directories(history() / "folder.png");
    writeBytes(root / "target.png", 9);
    fs::create_symlink(root / "target.png", history() / "link.png");
    // The new image uses up the limit of 5 exactly, which still fits. Anything else counted as an
    // image would have no room left and would be removed.
    EXPECT_TRUE(recordHistory("new", 5, 7, 5));
    EXPECT_EQ(namesIn(history()), (std::set<std::string>{"folder.png", "link.png", "new.png"}));
    EXPECT_TRUE(fs::exists(root / "target.png"));
}

TEST_F(PrivateStorageQueueTest, ImagesWithoutCreationDatesAreJudgedByTheirModificationDate) {
    PrivateStorageQueue::setCreationDatesHidden(true);
    EXPECT_TRUE(recordHistory("first", 1000, 1, 5));
    EXPECT_TRUE(recordHistory("second", 1000, 1, 5));
    EXPECT_EQ(namesIn(history()), (std::set<std::string>{"first.png", "second.png"}));
    // Sets only the modification date, two days back against a limit of one day. It decides here
    // because creation dates are hidden.
    age(history() / "first.png", 2 * 86400);
    EXPECT_TRUE(recordHistory("third", 1000, 1, 5));
    EXPECT_EQ(namesIn(history()), (std::set<std::string>{"second.png", "third.png"}));

    // With the file system's own creation dates, images past the cutoff go all the same.
    PrivateStorageQueue::setCreationDatesHidden(false);
    // Creation dates cannot be set through the helper, so the clock moves three days ahead
    // instead. Every image is then past the one-day cutoff, the one just written included, and the
    // folder ends up empty.
    clockShift = 3 * 86400.0;
    EXPECT_TRUE(recordHistory("fourth", 1000, 1, 5));
    EXPECT_EQ(namesIn(history()), std::set<std::string>{});
}

TEST_F(PrivateStorageQueueTest, PrunedImagesTakeOnlyTheirOwnValidMarkers) {
    PrivateStorageQueue::setCreationDatesHidden(true);
    const std::string valid = R"({"owner":"zavo.screenshot-favorite","version":1,"filename":"old.png"})";
    // Each bad marker breaks one rule. The oversized one is the valid text padded with spaces to
    // 4097 bytes, so it is still good JSON and only its length rules it out.
    struct Case {
        const char* what;
        std::string marker;
        bool markerStays;
    } cases[] = {
        {"valid", valid, false},
        {"too large", valid + std::string(4097 - valid.size(), ' '), true},
        {"not JSON", "{owner", true},
        {"another image", R"({"owner":"zavo.screenshot-favorite","version":1,"filename":"new.png"})", true},
        {"version 2", R"({"owner":"zavo.screenshot-favorite","version":2,"filename":"old.png"})", true},
        {"another owner", R"({"owner":"someone","version":1,"filename":"old.png"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(history());
        fs::create_directories(history());
        writeBytes(history() / "old.png", 1);
        age(history() / "old.png", 3 * 86400); // a favourite past the cutoff goes too
        // A marker belongs to an image by its file name: a dot, the image's name, then the
        // favorite suffix. The name inside the text has to agree as well.
        writeText(history() / ".old.png.favorite.json", c.marker);
        EXPECT_TRUE(recordHistory("new", 1000, 1, 5));
        // The image goes whatever its marker looks like; only the marker's own removal depends on
        // its contents.
        EXPECT_FALSE(fs::exists(history() / "old.png"));
        EXPECT_EQ(fs::exists(history() / ".old.png.favorite.json"), c.markerStays);
    }
}

TEST_F(PrivateStorageQueueTest, BlockingCallsFromTheQueueItselfAreRefused) {
    std::promise<bool> refused;
    // The completion runs on the queue, where a blocking call would wait for work that cannot
    // start until this callback returns. The queue throws a logic_error instead of hanging.
    queue.clear(Kind::drafts, [&](std::exception_ptr) {
        try {
            queue.removeDraftSynchronously("doc", false);
            refused.set_value(false);
        } catch (const std::logic_error&) {
            refused.set_value(true);
        }
    });
    // Waits for the callback, so the promise it refers to is still alive when it answers.
    EXPECT_TRUE(refused.get_future().get());
}

/*
 * Drives a queue that writes exported bytes to disk on another thread, and checks both the
 * reported result and what is left in the folder. begin() fixes the destination, its folder and a
 * new generation in a ticket; write() then runs the prepare callback and reports through a
 * completion. True means written, false means a newer ticket for the same file took over, and a
 * cancellation or an error also comes back in the result. Gates hold callbacks at chosen points so
 * that exports overlap in a fixed order.
 */
#include "AsyncTestSupport.h"
#include "Output/FileExportQueue.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

using namespace zavo;
using zavo::test::Awaited;
using zavo::test::Gate;

namespace {

class FileExportQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureApplication();
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("out");
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    QString path(const QString& name) const { return folder + "/" + name; }

    static QByteArray contents(const QString& file) {
        QFile f(file);
        // The marker tells a file that can't be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static void put(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Every name in `dir`, hidden ones included.
    static QStringList entries(const QString& dir) {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Queues an export and blocks until it has reported. The callback holds its own copy of the
    // bytes because it runs on another thread. Calling this while a gate that only the test opens
    // holds up the queue could wait forever.
    const AsyncResult<bool>& write(const FileExportQueue::Ticket& ticket, const QByteArray& bytes,
                                   std::shared_ptr<OperationCancellation> token = nullptr) {
        auto& awaited = results.emplace_back();
        queue.write(
            ticket, std::move(token), [bytes] { return bytes; }, awaited.context(), awaited.completion());
        return awaited.wait();
    }

    // get() rethrows what the export failed with. Success or another exception type gives an error
    // that says so, and the caller's comparison then fails without an exception leaving the test.
    static PlatformError platformError(const AsyncResult<bool>& result) {
        try {
            result.get();
        } catch (const PlatformError& error) {
            return error;
        } catch (...) {
        }
        return {"", 0, "no platform error"};
    }

    QTemporaryDir root;
    QString folder;
    FileExportQueue queue;
    // A list, because its elements stay in place when more are added: write() returns references
    // into it, and a test may keep one.
    std::list<Awaited<bool>> results;
};

} // namespace

TEST_F(FileExportQueueTest, WritesThroughAStagedFile) {
    struct Case {
        const char* name;
        bool existing;
        bool mustNotReplace;
        bool written;
        int error;
        const char* finalBytes;
    } cases[] = {
        {"new file, exclusive", false, true, true, 0, "new"},
        {"new file", false, false, true, 0, "new"},
        {"existing file replaced", true, false, true, 0, "new"},
        {"existing file never replaced", true, true, false, EEXIST, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file name, so four files are expected at the end. The refused
        // export leaves the old bytes, and a staged file left over from it would be noticed by the
        // checks after the loop.
        const QString file = path(QString("%1.png").arg(c.name));
        if (c.existing)
            put(file, "old");
        const auto& result = write(queue.begin(file, c.mustNotReplace), "new");
        if (c.written) {
            EXPECT_TRUE(result.get());
        } else {
            EXPECT_TRUE(platformError(result).isPosix(c.error)) << platformError(result).message();
        }
        EXPECT_EQ(contents(file), c.finalBytes);
    }
    for (const QString& name : entries(folder))
        EXPECT_FALSE(name.startsWith(FileExportQueue::stagedPrefix)) << name.toStdString();
    EXPECT_EQ(entries(folder).size(), 4);
}

TEST_F(FileExportQueueTest, TheLatestTicketWins) {
    const QString file = path("Shot.png");
    // Overtaken before its export starts: prepare never runs.
    const auto first = queue.begin(file, false);
    const auto second = queue.begin(file, false);
    std::atomic<bool> prepared = false;
    Awaited<bool> overtaken;
    queue.write(
        first, nullptr, [&] { return prepared = true, QByteArray("first"); }, overtaken.context(),
        overtaken.completion());
    EXPECT_FALSE(overtaken.wait().get());
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(write(second, "second").get());
    EXPECT_EQ(contents(file), "second");

    // Overtaken while preparing: its staged bytes are thrown away.
    Gate preparing, proceed;
    const auto slow = queue.begin(file, false);
    Awaited<bool> late;
    queue.write(
        slow, nullptr,
        [&] {
            // Opening this gate proves that prepare is running before the newer ticket is taken.
            // Without it the export could be overtaken before it starts, which is the case already
            // tested above. The second gate keeps prepare from returning too soon.
            preparing.open();
            proceed.pass();
            return QByteArray("slow");
        },
        late.context(), late.completion());
    preparing.pass();
    const auto fast = queue.begin(file, false);
    proceed.open();
    EXPECT_FALSE(late.wait().get());
    EXPECT_EQ(contents(file), "second");
    EXPECT_TRUE(write(fast, "fast").get());
    EXPECT_EQ(contents(file), "fast");
    EXPECT_EQ(entries(folder), QStringList{"Shot.png"});
}

TEST_F(FileExportQueueTest, AChangedFolderWritesNothing) {
    const QString changed =
        "The output folder changed while the image was being prepared. Choose the destination again.";
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& aside)> change;
        bool duringPrepare;
    } cases[] = {
        {"replaced after begin",
         [](const QString& f, const QString& aside) {
             ASSERT_TRUE(QDir().rename(f, aside));
             ASSERT_TRUE(QDir().mkpath(f));
         },
         false},
        {"replaced while preparing",
         [](const QString& f, const QString& aside) {
             ASSERT_TRUE(QDir().rename(f, aside));
             ASSERT_TRUE(QDir().mkpath(f));
         },
         true},
        {"removed after begin",
         [](const QString& f, const QString&) { ASSERT_TRUE(QDir(f).removeRecursively()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = root.filePath(c.name);
        const QString aside = dir + " aside";
        ASSERT_TRUE(QDir().mkpath(dir));
        // The ticket remembers which folder it was issued for. A folder renamed and made again has
        // the same path but is another folder, so the path alone couldn't show the change.
        const auto ticket = queue.begin(dir + "/Shot.png", true);
        if (!c.duringPrepare)
            c.change(dir, aside);
        Awaited<bool> result;
        queue.write(
            ticket, nullptr,
            [&] {
                if (c.duringPrepare)
                    c.change(dir, aside);
                return QByteArray("bytes");
            },
            result.context(), result.completion());
        const PlatformError error = platformError(result.wait());
        EXPECT_EQ(error.domain(), "Zavo.Output");
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.message(), changed.toStdString());
        EXPECT_TRUE(entries(dir).isEmpty());
        // This shows that the bytes did not follow the renamed folder either. In the removal case
        // neither folder exists, and both lists are simply empty.
        EXPECT_TRUE(entries(aside).isEmpty());
    }

    // A folder that did not exist at begin fails even once it exists.
    const QString later = root.filePath("later");
    const auto ticket = queue.begin(later + "/Shot.png", true);
    ASSERT_FALSE(ticket.parentIdentity);
    ASSERT_TRUE(QDir().mkpath(later));
    EXPECT_EQ(platformError(write(ticket, "bytes")).domain(), "Zavo.Output");
    EXPECT_TRUE(entries(later).isEmpty());
}

TEST_F(FileExportQueueTest, CancellationAndPrepareFailures) {
    const QString file = path("Shot.png");
    put(file, "old");

    auto cancelledInPrepare = OperationCancellation::make();
    Awaited<bool> cancelled;
    queue.write(
        queue.begin(file, false), cancelledInPrepare,
        [&] {
            // The callback still returns its bytes after this, but they are dropped and the result
            // is cancelled, not written.
            cancelledInPrepare->cancel();
            return QByteArray("new");
        },
        cancelled.context(), cancelled.completion());
    EXPECT_TRUE(cancelled.wait().isCancelled());

    Awaited<bool> failed;
    queue.write(
        queue.begin(file, false), nullptr, []() -> QByteArray { throw std::runtime_error("encoder broke"); },
        failed.context(), failed.completion());
    // The exception passes from prepare to get() with its type and text intact, not turned into a
    // PlatformError.
    EXPECT_EQ(test::messageOf<std::runtime_error>([&] { failed.wait().get(); }), "encoder broke");

    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(folder), QStringList{"Shot.png"});
}

TEST_F(FileExportQueueTest, CancellingAWaitingExport) {
    Gate gate;
    // These two exports stop at the gate and keep the queue occupied, so the two for c.png should
    // still be waiting when they are cancelled. A single open() later lets both through.
    for (const char* name : {"a.png", "b.png"})
        queue.write(
            queue.begin(path(name), false), nullptr, [&] { return gate.pass(), QByteArray("x"); }, nullptr,
            nullptr);

    const auto overtaken = queue.begin(path("c.png"), false);
    auto overtakenToken = OperationCancellation::make();
    Awaited<bool> overtakenResult;
    queue.write(
        overtaken, overtakenToken, [] { return QByteArray("old"); }, overtakenResult.context(),
        overtakenResult.completion());
    const auto newest = queue.begin(path("c.png"), false);
    auto newestToken = OperationCancellation::make();
    Awaited<bool> newestResult;
    queue.write(
        newest, newestToken, [] { return QByteArray("new"); }, newestResult.context(),
        newestResult.completion());

    overtakenToken->cancel();
    newestToken->cancel();
    // Being overtaken counts before being cancelled: the older export reports false although its
    // token was cancelled too. Both answers must arrive while the gate is still closed, so neither
    // waits for the exports ahead of it.
    EXPECT_FALSE(overtakenResult.wait().get());
    EXPECT_TRUE(newestResult.wait().isCancelled());
    gate.open();
    // The exports of a.png and b.png have no completion to wait for, so the job count shows when
    // they are done. Their callbacks also use the local gate, which must outlive them.
    ASSERT_TRUE(test::spinUntil([&] { return queue.jobCount() == 0; }));
    EXPECT_EQ(entries(folder), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(newestToken->observerCount(), 0);
}

TEST(FileExportQueueIdentity, CaseFoldingOnlyWhereTheVolumeIgnoresCase) {
    const QString composed = QString::fromUtf8("/f/\xC3\x89t\xC3\xA9.png");     // É, é precomposed
    const QString decomposed = QString::fromUtf8("/f/E\xCC\x81te\xCC\x81.PNG"); // combining accents
    struct Case {
        QString a, b;
        // With no value the volume's behaviour is unknown, and names that differ in case then
        // count as different files. The last case differs only in its folder, where case still
        // matters even when the volume ignores it.
        std::optional<bool> caseSensitive;
        bool same;
    } cases[] = {
        {"/f/Shot.png", "/f/shot.PNG", false, true},
        {"/f/Shot.png", "/f/shot.PNG", true, false},
        {"/f/Shot.png", "/f/shot.PNG", std::nullopt, false},
        {composed, decomposed, false, true},
        {"/F/a.png", "/f/a.png", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " " + c.b.toStdString());
        EXPECT_EQ(FileExportQueue::identity(c.a, c.caseSensitive) ==
                      FileExportQueue::identity(c.b, c.caseSensitive),
                  c.same);
    }
}

TEST_F(FileExportQueueTest, BeginResolvesTheFolderAndPinsIt) {
    ASSERT_TRUE(QFile::link(folder, root.filePath("link")));
    const auto viaLink = queue.begin(root.filePath("link") + "/./Shot.png", false);
    const auto direct = queue.begin(path("Shot.png"), false);
    EXPECT_EQ(viaLink.destination, QFileInfo(path("Shot.png")).absoluteFilePath());
    // The path through the link and the direct one give the same identity, so the two tickets
    // compete for one file, but each begin() hands out its own generation.
    EXPECT_EQ(viaLink.identity, direct.identity);
    ASSERT_TRUE(direct.parentIdentity);
    EXPECT_NE(viaLink.generation, direct.generation);

    Awaited<FileExportQueue::Ticket> later;
    queue.beginAsync(path("Shot.png"), true, later.context(), later.completion());
    EXPECT_EQ(later.wait().get().identity, direct.identity);
    EXPECT_TRUE(later.wait().get().mustNotReplace);
    // Only the newest of the three may write.
    EXPECT_FALSE(write(direct, "direct").get());
    // This ticket must not replace a file, so its success also shows that the overtaken export
    // before it wrote nothing.
    EXPECT_TRUE(write(later.wait().get(), "async").get());
}

/*
 * Checks how a save finds its file. Resolving takes the bookmark of the chosen folder, confirms
 * that the folder is still the same one and can be written to, and then looks for a free name; it
 * returns a destination or a warning, and throws only on cancellation in these tests. A
 * destination holds its name in the shared reservations for as long as it lives. Because the
 * folder can change between choosing and writing, verifyFolder repeats the check for a ticket of
 * the export queue. Folders are told apart by device and inode, not by path alone.
 */
#include "AsyncTestSupport.h"
#include "Output/OutputDestination.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zavo;

namespace {

// With the three switches on, the first name is Zavo-20240131-093005-0001: prefix, date, time and
// a four-digit sequence.
OutputNamingPolicy fullNaming() {
    return {QStringLiteral("Zavo"), true, true, true};
}

// 2024-01-31 09:30:05 in the local time zone, as the names are written.
Date sampleDate() {
    return Date::fromQDateTime(QDateTime(QDate(2024, 1, 31), QTime(9, 30, 5)));
}

class OutputDestinationTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so tests can rely on the folder and its
    // bookmark.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("out");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Has to come after the folder is created, since making a bookmark of a missing folder
        // throws.
        bookmark = OutputFolderBookmark::make(folder).toData();
    }

    // Uses a new token for each call but the same reservations, so calls within one test compete
    // for names as parallel saves would. The title "Shot" does not appear in the expected names,
    // which start with the policy's prefix.
    ResolvedOutputDestination resolve(std::optional<QByteArray> data, std::int64_t sequence = 1) {
        const auto token = OperationCancellation::make();
        return OutputFolderResolver::resolve(QStringLiteral("Shot"), fullNaming(), ImageOutputFormat::png,
                                             data, sequence, sampleDate(), *token, reservations);
    }

    // Returns void because the ASSERT macros can be used only in such functions.
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir root;
    QString folder;
    QByteArray bookmark;
    // New for each test, as gtest builds a separate fixture object for every one of them.
    OutputNameReservations reservations;
};

TEST_F(OutputDestinationTest, FirstFreeNameIsReservedUntilTheDestinationGoes) {
    auto first = resolve(bookmark);
    ASSERT_TRUE(first.destination);
    EXPECT_FALSE(first.warning);
    EXPECT_EQ(QFileInfo(first.destination->path).fileName(), "Zavo-20240131-093005-0001.png");
    EXPECT_TRUE(first.destination->mustNotReplace);
    // The expected path is the canonical one, because the temporary directory may itself be
    // reached through a link.
    EXPECT_EQ(first.destination->scopedFolder, QFileInfo(folder).canonicalFilePath());

    // While the first save holds its name, a second save started at the same moment moves on.
    auto second = resolve(bookmark);
    ASSERT_TRUE(second.destination);
    // Nothing has been written to disk yet, so it is the reservation alone that moves the second
    // save to the counter 2.
    EXPECT_EQ(QFileInfo(second.destination->path).fileName(), "Zavo-20240131-093005-0001-2.png");

    // Letting the destination go frees the name for later saves.
    const QString key = OutputFolderResolver::reservationKey(first.destination->path);
    EXPECT_TRUE(reservations.isReserved(key));
    // Only the first name is given back. The second destination still holds its own, and the next
    // save gets the name without a counter again.
    first.destination.reset();
    EXPECT_FALSE(reservations.isReserved(key));
    EXPECT_EQ(QFileInfo(resolve(bookmark).destination->path).fileName(), "Zavo-20240131-093005-0001.png");
}

TEST_F(OutputDestinationTest, ExistingNamesAndLinksAreSkippedWithACounterAfterTheSequence) {
    touch(folder + "/Zavo-20240131-093005-0001.png");
    // A dangling link still names something: it must not be taken for a free name.
    ASSERT_EQ(
        ::symlink("/nonexistent-target", QFile::encodeName(folder + "/Zavo-20240131-093005-0001-2.png")), 0);
    // The plain name is a file and the one with counter 2 is a link without a target, so counter 3
    // is the first free one. A plain QFile::exists follows links and would report the second name
    // as free.
    const auto resolved = resolve(bookmark);
    ASSERT_TRUE(resolved.destination);
    EXPECT_EQ(QFileInfo(resolved.destination->path).fileName(), "Zavo-20240131-093005-0001-3.png");
}

TEST_F(OutputDestinationTest, GivesUpAfterTenThousandCandidates) {
    // The names are taken by other saves; the limit is the same as for files on disk.
    for (int index = 1; index <= OutputFolderResolver::maximumCandidates; ++index) {
        // The first candidate has no counter and the next starts at 2, so indexes 1 to the maximum
        // cover the whole search.
        const QString name = index == 1 ? QStringLiteral("Zavo-20240131-093005-0001.png")
                                        : QStringLiteral("Zavo-20240131-093005-0001-%1.png").arg(index);
        // The key must come from reservationKey, as it is what resolving looks up. The ASSERT also
        // shows that no candidate is listed twice.
        ASSERT_TRUE(reservations.reserve(OutputFolderResolver::reservationKey(folder + "/" + name)));
    }
    const auto resolved = resolve(bookmark);
    EXPECT_FALSE(resolved.destination);
    EXPECT_EQ(resolved.warning, OutputFolderResolver::noUniqueNameWarning);
}

TEST_F(OutputDestinationTest, FolderProblemsGiveTheirWarningAndNoDestination) {
    const QString other = root.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other));
    struct Case {
        const char* situation;
        // Changes the folder after its bookmark was made; null where the bookmark itself is the
        // problem.
        std::function<void(const QString& folder)> damage;
        std::optional<QByteArray> bookmark;
        QString warning;
    };
    // The warnings separate a path where nothing stands any more, which is missing, from one where
    // something else stands now, which is expired. Replacing the folder with a link counts as the
    // second, even though the link leads to a usable folder.
    const std::vector<Case> cases = {
        {"no folder chosen", nullptr, std::nullopt, OutputFolderResolver::noFolderWarning},
        {"damaged bookmark", nullptr, QByteArray("{\"path\":3}"), OutputFolderResolver::unavailableWarning},
        {"folder removed", [](const QString& path) { QDir(path).removeRecursively(); }, bookmark,
         OutputFolderResolver::missingWarning},
        {"replaced by another folder",
         [](const QString& path) {
             // The old folder stays alive elsewhere, so the new one cannot reuse its inode.
             QDir().rename(path, path + ".old");
             QDir().mkpath(path);
         },
         bookmark, OutputFolderResolver::expiredWarning},
        {"replaced by a link",
         [other](const QString& path) {
             QDir().rename(path, path + ".old");
             ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
                       0);
         },
         bookmark, OutputFolderResolver::expiredWarning},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.situation);
        // A case can leave behind a folder, a moved one under ".old" or a link, and the next one
        // needs a fresh folder at the same path.
        QDir(folder).removeRecursively();
        QDir(folder + ".old").removeRecursively();
        QFile::remove(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        // The bookmark of the folder that stands there now, damaged afterwards where the case says so.
        std::optional<QByteArray> data = entry.bookmark;
        // The fixture's bookmark stands for "a valid one" in the table. It describes a folder that
        // has been removed by now, so a new bookmark is made, while the missing and the damaged
        // ones are passed on as they are.
        if (data && *data == bookmark)
            data = OutputFolderBookmark::make(folder).toData();
        if (entry.damage)
            entry.damage(folder);
        const auto resolved = resolve(data);
        EXPECT_FALSE(resolved.destination);
        EXPECT_EQ(resolved.warning, entry.warning);
        // The folder behind the link must stay untouched.
        EXPECT_TRUE(QDir(other).isEmpty());
    }
}

TEST_F(OutputDestinationTest, ReadOnlyFolderIsNotWritable) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The bookmark still matches, because changing permissions keeps the inode, so the warning
    // comes from the write check.
    const auto resolved = resolve(bookmark);
    // Restored before the checks, so the folder is writable again whatever they find.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(resolved.destination);
    EXPECT_EQ(resolved.warning, OutputFolderResolver::notWritableWarning);
}

TEST_F(OutputDestinationTest, CancelledTokenThrowsBeforeAnythingIsReserved) {
    const auto token = OperationCancellation::make();
    token->cancel();
    // Cancellation is thrown and not returned as a warning, so callers must handle it apart from
    // folder problems.
    EXPECT_THROW(OutputFolderResolver::resolve(QStringLiteral("Shot"), fullNaming(), ImageOutputFormat::png,
                                               bookmark, 1, sampleDate(), *token, reservations),
                 CancellationError);
    // A reservation left behind here would push the next save on to a name with a counter.
    EXPECT_FALSE(reservations.isReserved(
        OutputFolderResolver::reservationKey(folder + "/Zavo-20240131-093005-0001.png")));
}

TEST_F(OutputDestinationTest, FolderChangedAfterChoosingRefusesTheWriteAndWritesNothingElsewhere) {
    const QString other = root.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other));
    struct Case {
        const char* situation;
        // Runs after the destination was resolved and before the write is verified. The unchanged
        // case proves that verifyFolder does accept a good folder.
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"unchanged",
         [] {
         }},
        {"vanished",
         [this] {
             QDir(folder).removeRecursively();
         }},
        {"replaced by another folder",
         [this] {
             QDir().rename(folder, folder + ".old");
             QDir().mkpath(folder);
         }},
        {"replaced by a link",
         [this, other] {
             QDir().rename(folder, folder + ".old");
             ::symlink(QFile::encodeName(other).constData(), QFile::encodeName(folder).constData());
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.situation);
        // A link has to go first: removeRecursively would otherwise work on the contents of the
        // folder it points to.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir(folder + ".old").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto resolved = resolve(OutputFolderBookmark::make(folder).toData());
        ASSERT_TRUE(resolved.destination);
        entry.change();

        FileExportQueue queue;
        // The flag from resolving is passed on, so the ticket is opened under the same rule about
        // replacing files.
        const auto ticket = queue.begin(resolved.destination->path, resolved.destination->mustNotReplace);
        if (std::string(entry.situation) == "unchanged") {
            EXPECT_NO_THROW(resolved.destination->verifyFolder(ticket));
            continue;
        }
        try {
            resolved.destination->verifyFolder(ticket);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "the changed folder was accepted";
        } catch (const PlatformError& error) {
            // Domain and code are checked together, as a code has a meaning only within its
            // domain.
            EXPECT_EQ(error.domain(), FileExportQueue::outputErrorDomain);
            EXPECT_EQ(error.code(), FileExportQueue::folderChangedCode);
        }
        EXPECT_TRUE(QDir(other).isEmpty());
    }
}

TEST(OutputFolderBookmarkTest, RoundTripsAndRejectsForeignBytes) {
    QTemporaryDir root;
    const auto made = OutputFolderBookmark::make(root.path());
    const auto read = OutputFolderBookmark::fromData(made.toData());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path, made.path);
    EXPECT_EQ(read->device, made.device);
    EXPECT_EQ(read->inode, made.inode);
    EXPECT_EQ(read->resolve(), OutputFolderBookmark::Resolution::resolved);

    // Bytes that are not a bookmark give an empty result and no exception: nothing at all, text
    // that is not JSON, the wrong kind of JSON value, a relative path, a negative device and a
    // long run of blanks.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not json"), QByteArray("[]"),
          QByteArray(R"({"path":"relative","device":1,"inode":2})"),
          QByteArray(R"({"path":"/tmp","device":-1,"inode":2})"), QByteArray(70'000, ' ')}) {
        // Cut to 40 bytes so that a failure does not print all 70,000 blanks.
        SCOPED_TRACE(bytes.left(40).toStdString());
        EXPECT_FALSE(OutputFolderBookmark::fromData(bytes));
    }
    // Making a bookmark throws on failure, unlike reading one, which returns an empty optional.
    EXPECT_THROW(OutputFolderBookmark::make(root.filePath("missing")), PlatformError);
}

} // namespace

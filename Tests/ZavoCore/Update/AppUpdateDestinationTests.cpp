/*
 * Tests saving a downloaded package under a name the user chose, as a verified copy or not at all.
 * A destination is built first, which checks the name and its folder, and saveVerified later
 * compares the download with the expected package and puts it in place. The failure table changes
 * something between these two steps, then checks the error, what stands at the chosen name, that
 * no temporary file remains and what state the cancellation token is in.
 */
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Foundation/Sha256.h"
#include "Update/AppUpdateDestination.h"
#include "Update/AppUpdateError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zavo;

namespace {

class AppUpdateDestinationTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        chosenFolder = scratch.filePath(QStringLiteral("Downloads"));
        ASSERT_TRUE(QDir().mkpath(chosenFolder));
        downloaded = scratch.filePath(QStringLiteral("download.part"));
        writeFile(downloaded, payload);
        package = {"zip", "x.zip", Sha256::hex(payload), payload.size()};
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Returns "<missing>" when the file cannot be opened. That includes a dangling link, because
    // opening follows it.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The pattern starts with a dot, so QDir::Hidden is needed or such files would not be listed.
    // A folder that does not exist lists nothing and counts as having no leftovers.
    static bool leftTemporary(const QString& folder) {
        return !QDir(folder)
                    .entryList({QStringLiteral(".zavo-update-*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty();
    }
    QString chosen() const { return chosenFolder + QStringLiteral("/Zavo.zip"); }

    QTemporaryDir scratch;
    QString chosenFolder;
    QString downloaded;
    const QByteArray payload = QByteArray(3 * 1048576 + 17, 'p');
    AppUpdatePackage package;
};

} // namespace

TEST_F(AppUpdateDestinationTests, SavesAVerifiedCopyPrivately) {
    AppUpdateDestination destination(chosen());
    OperationCancellation token;
    destination.saveVerified(downloaded, package, token);
    EXPECT_EQ(readFile(chosen()), payload);
    // A successful save leaves the token committed; the failure table checks that other failures
    // leave it at preparing.
    EXPECT_EQ(token.state(), OperationCancellation::State::committed);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(chosen()).constData(), &status), 0);
    // 0077 covers the permission bits of group and others, so 0600 passes and 0644 would leave
    // 0044.
    EXPECT_EQ(status.st_mode & 0077, 0u);
    EXPECT_FALSE(leftTemporary(chosenFolder));
}

TEST_F(AppUpdateDestinationTests, ExistingNamesAreRefusedAndKept) {
    writeFile(chosen(), "mine");
    try {
        // The constructor itself refuses, so a taken name is reported before anything is saved.
        AppUpdateDestination destination(chosen());
        ADD_FAILURE() << "an existing file was accepted";
    } catch (const AppUpdateError& error) {
        EXPECT_EQ(error.kind(), AppUpdateError::Kind::destinationExists);
    }
    EXPECT_EQ(readFile(chosen()), "mine");
    // A missing parent folder is a failure of the file system and has its own exception type,
    // apart from the taken name above.
    EXPECT_THROW(AppUpdateDestination(scratch.filePath(QStringLiteral("no/such/folder/x.zip"))),
                 PlatformError);
}

TEST_F(AppUpdateDestinationTests, FailuresLeaveNothingBehind) {
    using K = AppUpdateError::Kind;
    const QByteArray movedAway = QFile::encodeName(scratch.filePath(QStringLiteral("Moved")));
    const struct {
        const char* name;
        // Runs after the destination is built and before the save, as a change during a download
        // would.
        std::function<void(AppUpdateDestination&, AppUpdatePackage&, OperationCancellation&)> meanwhile;
        std::optional<K> expected;    // nothing: the cancellation error
        const char* leftAtChosenName; // nullptr: nothing there
    } cases[] = {
        {"one byte longer", [&](auto&, auto&, auto&) { writeFile(downloaded, payload + 'x'); },
         K::invalidSize, nullptr},
        {"one byte shorter", [&](auto&, auto&, auto&) { writeFile(downloaded, payload.chopped(1)); },
         K::invalidSize, nullptr},
        {"other digest", [&](auto&, AppUpdatePackage& p, auto&) { p.sha256 = std::string(64, '0'); },
         K::checksumMismatch, nullptr},
        {"cancelled", [&](auto&, auto&, OperationCancellation& t) { t.cancel(); }, std::nullopt, nullptr},
        {"a file appeared", [&](auto&, auto&, auto&) { writeFile(chosen(), "theirs"); }, K::destinationExists,
         "theirs"},
        {"a dangling link",
         [&](auto&, auto&, auto&) { ASSERT_EQ(::symlink("nowhere", QFile::encodeName(chosen())), 0); },
         K::destinationExists, "<missing>"},
        {"folder replaced",
         [&](auto&, auto&, auto&) {
             // Afterwards the path leads to a folder again, but to a different one. Checking that
             // the path exists would not notice the exchange.
             ASSERT_EQ(::rename(QFile::encodeName(chosenFolder).constData(), movedAway.constData()), 0);
             ASSERT_TRUE(QDir().mkpath(chosenFolder));
         },
         K::destinationChanged, nullptr},
        {"folder moved away",
         [&](auto&, auto&, auto&) {
             ASSERT_EQ(::rename(QFile::encodeName(chosenFolder).constData(), movedAway.constData()), 0);
         },
         K::destinationChanged, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Both places are cleared because a row may have moved the folder; a filled folder left at
        // movedAway would make the next rename fail.
        QDir(chosenFolder).removeRecursively();
        QDir(QString::fromLocal8Bit(movedAway)).removeRecursively();
        QDir().mkpath(chosenFolder);
        writeFile(downloaded, payload);
        // A copy, so the row that alters the digest does not affect the rows after it.
        AppUpdatePackage expectedPackage = package;
        OperationCancellation token;
        AppUpdateDestination destination(chosen());
        row.meanwhile(destination, expectedPackage, token);
        try {
            destination.saveVerified(downloaded, expectedPackage, token);
            ADD_FAILURE() << "saved";
        } catch (const AppUpdateError& error) {
            // In the cancelled row expected is empty, so an AppUpdateError there fails this
            // comparison.
            EXPECT_EQ(std::optional<K>(error.kind()), row.expected);
        } catch (const CancellationError&) {
            EXPECT_FALSE(row.expected);
        }
        if (row.leftAtChosenName) {
            EXPECT_EQ(readFile(chosen()), row.leftAtChosenName);
        } else {
            // QFileInfo::exists follows links and would report a dangling one as absent, which is
            // why that row names "<missing>" and takes the other branch.
            EXPECT_FALSE(QFileInfo::exists(chosen()));
        }
        EXPECT_FALSE(leftTemporary(chosenFolder));
        // The temporary file may have moved along with its folder, so the cleanup has to hold at
        // the new place too.
        EXPECT_FALSE(leftTemporary(QString::fromLocal8Bit(movedAway)));
        if (!token.isCancelled()) {
            EXPECT_EQ(token.state(), OperationCancellation::State::preparing);
        }
    }
}

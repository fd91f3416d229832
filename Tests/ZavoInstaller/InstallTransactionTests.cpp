/*
 * Drives the installation of an application bundle through its steps and breaks it at chosen
 * points. The fixture builds a signed source and hands the transaction three callbacks, for the
 * signature check, the running-copy test and the move, which count their calls and run a hook
 * first. Tests use those hooks to change files or throw between two steps, then look at the
 * target, the items left beside it, the counters and the message. Staging copies are recognised by
 * the prefix ".zavo-install-" and backups by ".zavo-previous-". Counters and hooks belong to the
 * fixture, so a test that installs repeatedly has to reset what it relies on.
 */
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Install/InstallTransaction.h"
#include "Install/InstallerFailure.h"
#include "InstallerTestSupport.h"
#include "Update/AppBundleInfo.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zavo::installer;
using namespace zavo::installer::test;
using zavo::test::messageOf;

namespace {

// A source beside the installer and an Applications folder, with hooks that run before each signature
// check, running-copy test and move, counting them.
class InstallTransactionRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is created here, but the Applications folder is not, so a test that starts
        // without a previous copy also covers the creation of that folder.
        source = root.filePath("package/Zavo.app");
        applications = root.filePath("Applications");
        target = applications + "/Zavo.app";
        makeBundle(source, "2.0.1", "1");
    }

    // The callbacks capture the fixture, not copies of the hooks, so a hook set after this call
    // still takes effect. The transaction must not outlive the fixture.
    InstallTransaction make() {
        InstallTransaction transaction(
            QString::fromLatin1(applicationIdentifier),
            [this](const QString& bundle) {
                ++verifications;
                // The hook runs before the real check, so a change it makes to the bundle is seen
                // by that check, and an exception from it replaces the check's own result.
                if (beforeVerify)
                    beforeVerify(bundle);
                verifyWithFixtureKey(bundle);
            },
            [this] {
                ++runningTests;
                // The counter is raised first, so the hook sees 1 for the first test. Without a
                // hook no copy counts as running.
                return running ? running(runningTests) : false;
            });
        transaction.move = [this](const QString& from, const QString& to) {
            // Counted before the hook, so a move that the hook makes fail still has a number,
            // while nothing has changed on disk.
            ++moves;
            if (beforeMove)
                beforeMove(moves, from, to);
            InstallTransaction::exclusiveMove(from, to);
        };
        return transaction;
    }

    void installPrevious(const char* shortVersion = "2.0", const char* build = "5") {
        makeBundle(target, shortVersion, build);
    }

    // The script in the bundle prints its version, so its text tells which copy is at the target:
    // "echo 2.0" for the previous one, "echo 2.0.1" for the new one. The build number does not
    // show in it.
    QByteArray installedVersion() const { return readBytes(target + "/Contents/bin/zavo"); }

    // Nothing of a call outlives it beside the target but the backups the caller is told about.
    QStringList leftovers() const {
        // Lists hidden names too, which matters because both staging copies and backups start with
        // a dot.
        QStringList names = entriesOf(applications);
        names.removeAll(QStringLiteral("Zavo.app"));
        return names;
    }

    QTemporaryDir root;
    QString source;
    QString applications;
    QString target;
    // These three count over the whole test, across each transaction made by make(). Hooks that
    // compare `moves` with a fixed number need it set back to 0 before another install.
    int verifications = 0;
    int runningTests = 0;
    int moves = 0;
    std::function<void(const QString&)> beforeVerify;
    // Receives the number of the test, starting at 1, and answers whether a copy is running at
    // that moment.
    std::function<bool(int)> running;
    // Receives the number of the move, starting at 1, then its source and destination. Throwing
    // here stands for a move that failed.
    std::function<void(int, const QString&, const QString&)> beforeMove;
};

} // namespace

TEST(InstallVersion, ReadsOneToFourDigitPieces) {
    using V = InstallTransaction::Version;
    // Missing pieces count as zero, so "2.1" and "2.1.0" both give {2, 1, 0, 0} and compare as
    // equal. Leading zeros are accepted, and the largest value a piece can hold is INT64_MAX.
    const std::vector<std::pair<const char*, V>> valid{
        {"12", {12, 0, 0, 0}}, {"2.1", {2, 1, 0, 0}},   {"1.2.3.4", {1, 2, 3, 4}},
        {"007", {7, 0, 0, 0}}, {"2.1.0", {2, 1, 0, 0}}, {"9223372036854775807", {INT64_MAX, 0, 0, 0}},
    };
    for (const auto& [text, expected] : valid)
        EXPECT_EQ(InstallTransaction::version(std::string(text)), expected) << text;
    // The last text is INT64_MAX plus one: it must be refused, not wrapped around to a negative
    // number. "1.", ".1" and "1..2" fail on an empty piece, and signs and spaces are not digits.
    for (const char* text :
         {"1.2.3.4.5", "1..2", "1.2a", "", " 1.2", "1.", ".1", "-1", "+1", "9223372036854775808"})
        EXPECT_EQ(messageOf<InstallerFailure>([&] { InstallTransaction::version(std::string(text)); }),
                  InstallerFailure::invalidVersion)
            << '"' << text << '"';
    // A version that is absent altogether is refused like a malformed one, not read as zero.
    EXPECT_THROW(InstallTransaction::version(std::nullopt), InstallerFailure);
}

TEST_F(InstallTransactionRun, FreshInstallCreatesTheFolderMakesNoBackupAndLeavesNothingBehind) {
    const auto transaction = make();
    // std::nullopt means there is no backup the caller has to be told about.
    EXPECT_EQ(transaction.install(source, target), std::nullopt);
    EXPECT_NO_THROW(verifyWithFixtureKey(target));
    EXPECT_EQ(installedVersion(), readBytes(source + "/Contents/bin/zavo"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // The source twice, the staging copy, the installed copy.
    EXPECT_EQ(verifications, 4);
    // All three running-copy tests take place even when there is no previous copy to replace.
    EXPECT_EQ(runningTests, 3);
    // Just the staging copy going into place; with nothing at the target, no move aside is needed.
    EXPECT_EQ(moves, 1);
}

TEST_F(InstallTransactionRun, ReplacesThePreviousCopyAndDeletesItsBackup) {
    installPrevious();
    // Deleting the backup removes its links, never what they point to.
    const QString outside = root.filePath("outside");
    // The link to this folder is added to the previous copy after it was signed, so that copy no
    // longer matches its manifest. The install still goes through: a previous copy does not have
    // to verify in order to be replaced.
    writeBytes(outside + "/keep", "kept");
    ASSERT_EQ(::symlink(path8(outside).constData(), path8(target + "/Contents/outside").constData()), 0);
    const auto transaction = make();
    EXPECT_EQ(transaction.install(source, target), std::nullopt);
    EXPECT_EQ(installedVersion(), "#!/bin/sh\necho 2.0.1\n");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // The previous copy aside, then the new one in. Deleting the backup is not a move and is not
    // counted.
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(readBytes(outside + "/keep"), "kept");
}

TEST_F(InstallTransactionRun, StagingCopyIsPrivateUntilVerifiedAndDropsDangerousBits) {
    // Group-writable and sticky bits in the source are not carried into the installed copy; the
    // signature records only the executable bit, so such a source still verifies.
    ::chmod(path8(source + "/Contents/Resources").constData(), 01777);
    ::chmod(path8(source + "/Contents/bin/zavo").constData(), 0775);
    ::chmod(path8(source).constData(), 0775);
    std::vector<mode_t> stagingModes;
    // Looks at the staging copy just before its check. Its top folder is closed to other users at
    // that point, while the files inside already have their final modes.
    beforeVerify = [&](const QString& bundle) {
        if (QFileInfo(bundle).fileName().startsWith(".zavo-install-")) {
            stagingModes.push_back(modeOf(bundle));
            EXPECT_EQ(modeOf(bundle + "/Contents/bin/zavo"), 0755u);
        }
    };
    make().install(source, target);
    // One element, so the staging copy was checked exactly once, and with mode 0700. The 0755
    // expected on the target next shows that the folder is opened up only after that check.
    EXPECT_EQ(stagingModes, std::vector<mode_t>{0700});
    EXPECT_EQ(modeOf(target), 0755u);
    EXPECT_EQ(modeOf(target + "/Contents/Resources"), 0755u);
    EXPECT_EQ(modeOf(target + "/Contents/bin/zavo"), 0755u);
    EXPECT_EQ(modeOf(target + "/Contents/Resources/Quick start.md"), 0644u);
    // lstat looks at the link itself; stat would follow it and report the document, hiding a copy
    // that had replaced the link with a file.
    struct stat link {};
    ASSERT_EQ(::lstat(path8(target + "/Contents/Resources/Read me").constData(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST_F(InstallTransactionRun, CopyRefusesSpecialFilesAndSetIdBitsEvenWhenTheCheckLetsThemPass) {
    // A check that passes everything stands for a source changed between its check and the copy.
    InstallTransaction lax(
        QString::fromLatin1(applicationIdentifier), [](const QString&) {}, [] { return false; });
    ::chmod(path8(source + "/Contents/bin/zavo").constData(), 06755);
    // The pipe makes the copy fail with its own message, specialFile, since the check in this
    // transaction refuses nothing.
    ASSERT_EQ(::mkfifo(path8(source + "/Contents/pipe").constData(), 0644), 0);
    EXPECT_EQ(messageOf<InstallerFailure>([&] { lax.install(source, target); }),
              InstallerFailure::specialFile);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    QFile::remove(source + "/Contents/pipe");
    // With the pipe gone the copy succeeds. Set-id bits do not stop it, they are dropped: 06755 in
    // the source becomes 0755 in the target.
    lax.install(source, target);
    EXPECT_EQ(modeOf(target + "/Contents/bin/zavo"), 0755u);
}

TEST_F(InstallTransactionRun, PreflightRefusesUnsupportedPaths) {
    const auto transaction = make();
    // The parent must exist so that a dangling link can be put at the target itself, used by the
    // last row of the table.
    QDir().mkpath(applications);
    QDir().mkpath(root.filePath("real"));
    ::symlink(path8(root.filePath("real")).constData(), path8(root.filePath("linked")).constData());
    ::symlink(path8(source).constData(), path8(root.filePath("package/Link.app")).constData());
    ::symlink("nowhere", path8(target).constData());
    // The first three rows name the source itself, once plainly and twice through "..", "." and a
    // trailing slash, so paths have to be normalised before they are compared. The next two show
    // that the target's name must be exactly Zavo.app, case included. A link among the parents is
    // refused even when the folder below it does not exist. The empty source is paired with the
    // dangling target and still gives pathNotSupported, so the path rules come before the look at
    // what is on disk. In the last row a dangling link counts as an item in the way, not as a free
    // place.
    const std::vector<std::tuple<QString, QString, const char*>> cases{
        {source, source, InstallerFailure::pathNotSupported},
        {source, root.filePath("package/../package/Zavo.app"), InstallerFailure::pathNotSupported},
        {source, root.filePath("package/./Zavo.app/"), InstallerFailure::pathNotSupported},
        {source, applications + "/Other.app", InstallerFailure::pathNotSupported},
        {source, applications + "/zavo.app", InstallerFailure::pathNotSupported},
        {source, root.filePath("linked/Zavo.app"), InstallerFailure::pathNotSupported},
        {source, root.filePath("linked/sub/Zavo.app"), InstallerFailure::pathNotSupported},
        {QString(), target, InstallerFailure::pathNotSupported},
        {root.filePath("package/Link.app"), root.filePath("real/Zavo.app"),
         InstallerFailure::notRegularDirectory},
        {source, target, InstallerFailure::notRegularDirectory},
    };
    for (const auto& [from, to, message] : cases)
        EXPECT_EQ(messageOf<InstallerFailure>([&] { transaction.preflight(from, to); }), message)
            << from.toStdString() << " -> " << to.toStdString();
    // A missing parent is fine: the install makes it.
    EXPECT_NO_THROW(transaction.preflight(source, root.filePath("real/new/Zavo.app")));
}

TEST_F(InstallTransactionRun, PreflightChecksIdentityExactly) {
    const auto transaction = make();
    // Differences in case and a trailing space must not be forgiven. The trim below applies to the
    // folder name alone; the identifier written into the bundle keeps its space.
    for (const char* identifier : {"Zavo.orvik.app", "zavo.orvik.app ", "zavo.orvik.installer"}) {
        const QString other =
            root.filePath(QStringLiteral("other-%1/Zavo.app").arg(QLatin1String(identifier).trimmed()));
        makeBundle(other, "3.0", "1", false, identifier);
        // Signed under the expected identifier, so the signature is valid and the mismatch in the
        // information file is what gets reported.
        BundleManifest::sign(other, QString::fromLatin1(applicationIdentifier), fixturePrivateKey());
        EXPECT_EQ(messageOf<InstallerFailure>([&] { transaction.preflight(other, target); }),
                  InstallerFailure::identityUnverified)
            << identifier;
    }
    // The installed copy must be the same program too.
    makeBundle(target, "1.0", "1", false, "zavo.orvik.other");
    // The installed copy is older than the source, 1.0 against 2.0.1, so its version cannot be the
    // reason for the refusal.
    EXPECT_EQ(messageOf<InstallerFailure>([&] { transaction.preflight(source, target); }),
              InstallerFailure::identityUnverified);
}

TEST_F(InstallTransactionRun, DowngradesAreRefusedAndTheSameBuildMayBeReinstalled) {
    installPrevious("2.0", "5");
    // The short version decides first and the build only breaks a tie. Against the installed 2.0
    // build 5, version 1.9.9 loses despite build 900, and 2.0.1 wins despite build 1. "2.0.0"
    // equals "2.0", so its build 5 counts as a reinstall, while 2.0 build 4 is a downgrade.
    const std::vector<std::tuple<const char*, const char*, bool>> cases{
        {"2.0", "5", true},   {"2.0", "4", false},  {"1.9.9", "900", false},
        {"2.0.1", "1", true}, {"2.0.0", "5", true}, {"2.0.0.0", "6", true},
    };
    for (const auto& [shortVersion, build, accepted] : cases) {
        const QString candidate = root.filePath(QStringLiteral("v%1-%2/Zavo.app").arg(shortVersion, build));
        makeBundle(candidate, shortVersion, build);
        if (accepted)
            EXPECT_NO_THROW(make().preflight(candidate, target)) << shortVersion << " build " << build;
        else
            EXPECT_EQ(messageOf<InstallerFailure>([&] { make().preflight(candidate, target); }),
                      InstallerFailure::newerInstalled)
                << shortVersion << " build " << build;
    }
    // A version that cannot be read is an error of its own, not taken as older or newer.
    const QString broken = root.filePath("broken/Zavo.app");
    makeBundle(broken, "2.x", "5");
    EXPECT_EQ(messageOf<InstallerFailure>([&] { make().preflight(broken, target); }),
              InstallerFailure::invalidVersion);
}

TEST_F(InstallTransactionRun, OversizeOrUnsignedSourceIsRefusedAndNothingChanges) {
    installPrevious();
    // A 10 MB information file, signed: the capped reader refuses it after the signature check.
    writeBytes(source + "/Contents/Info.json",
               QByteArray(10 * 1024 * 1024, ' ') + infoJson(applicationIdentifier, "3.0", "1"));
    // Signing again is needed for the signature check to pass, so that the size of the file is
    // what stops the install. The version 3.0 after the padding would otherwise be acceptable.
    BundleManifest::sign(source, QString::fromLatin1(applicationIdentifier), fixturePrivateKey());
    EXPECT_THROW(make().install(source, target), zavo::AppBundleInfoRefusal);
    ASSERT_EQ(::mkfifo(path8(source + "/Contents/pipe").constData(), 0644), 0);
    // The oversize file is still there, yet the message is now about the signature: the check
    // finds the pipe before the information file is read.
    EXPECT_EQ(messageOf<InstallerFailure>([&] { make().install(source, target); }),
              InstallerFailure::signatureUnverified);
    EXPECT_EQ(installedVersion(), "#!/bin/sh\necho 2.0\n");
    EXPECT_TRUE(leftovers().isEmpty());
}

// A copy of the program found running at each of the three tests stops the call; at the third, after
// the previous copy was moved aside, it is moved back.
TEST_F(InstallTransactionRun, RunningCopyAtEachCheckLeavesThePreviousCopyInPlace) {
    for (int check = 1; check <= 3; ++check) {
        SCOPED_TRACE(check);
        // Each round starts from a clean folder and fresh counters, because the hook and the last
        // expectation depend on numbers that start at zero.
        QDir(applications).removeRecursively();
        installPrevious();
        runningTests = 0;
        moves = 0;
        running = [check](int test) {
            return test == check;
        };
        EXPECT_EQ(messageOf<InstallerFailure>([&] { make().install(source, target); }),
                  InstallerFailure::stillRunning);
        EXPECT_EQ(installedVersion(), "#!/bin/sh\necho 2.0\n");
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        // The first two tests come before any move. The third comes between the two moves, so it
        // costs one move aside and one back.
        EXPECT_EQ(moves, check == 3 ? 2 : 0);
    }
}

TEST_F(InstallTransactionRun, FailedMovesRestoreOrNameTheBackup) {
    // The first move (previous copy aside) fails: passed on, nothing changed.
    installPrevious();
    // The hook throws before the real move is called, so a failed move leaves both paths as they
    // were.
    beforeMove = [](int move, const QString&, const QString&) {
        if (move == 1)
            throw zavo::PlatformError::posix(EXDEV);
    };
    EXPECT_THROW(make().install(source, target), zavo::PlatformError);
    EXPECT_EQ(installedVersion(), "#!/bin/sh\necho 2.0\n");
    // The staging copy existed by this time, so an empty list shows that it was cleaned up after
    // the failure.
    EXPECT_TRUE(leftovers().isEmpty());

    // The second (new copy in) fails: the previous copy comes back, the move's error is what the caller sees.
    moves = 0;
    // Only move 2 fails. Move 3, which brings the previous copy back, goes through.
    beforeMove = [](int move, const QString&, const QString&) {
        if (move == 2)
            throw zavo::PlatformError::posix(ENOSPC);
    };
    EXPECT_EQ(messageOf<zavo::PlatformError>([&] { make().install(source, target); }), std::strerror(ENOSPC));
    EXPECT_EQ(installedVersion(), "#!/bin/sh\necho 2.0\n");
    EXPECT_TRUE(leftovers().isEmpty());

    // The way back fails too: the message names the backup, where the previous copy is.
    moves = 0;
    // Moves 2 and 3 both fail, so the previous copy has to stay under its backup name.
    beforeMove = [](int move, const QString&, const QString&) {
        if (move >= 2)
            throw zavo::PlatformError::posix(EIO);
    };
    const std::string message = messageOf<InstallerFailure>([&] { make().install(source, target); });
    ASSERT_TRUE(message.starts_with(InstallerFailure::failedPreserved)) << message;
    // The message is a fixed prefix followed directly by the backup's path, so cutting off the
    // prefix gives the path.
    const QString backup =
        QString::fromStdString(message.substr(std::strlen(InstallerFailure::failedPreserved)));
    EXPECT_TRUE(QFileInfo(backup).fileName().startsWith(".zavo-previous-"));
    EXPECT_EQ(QFileInfo(backup).path(), applications);
    EXPECT_EQ(readBytes(backup + "/Contents/bin/zavo"), "#!/bin/sh\necho 2.0\n");
    EXPECT_FALSE(QFileInfo::exists(target));
    // The backup is the sole item left; the staging copy is removed even when the way back failed.
    EXPECT_EQ(leftovers(), QStringList{QFileInfo(backup).fileName()});
}

TEST_F(InstallTransactionRun, TargetChangedBeforeTheSwapMovesNothing) {
    // The second row rebuilds the same version and build, so comparing version texts would not be
    // enough to notice it. The third adds an item and leaves the information file alone.
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> changes{
        {"information file",
         [](const QString& t) {
             writeBytes(t + "/Contents/Info.json", infoJson(applicationIdentifier, "2.0", "4"));
         }},
        {"folder replaced",
         [](const QString& t) {
             QDir(t).removeRecursively();
             makeBundle(t, "2.0", "5");
         }},
        {"folder touched",
         [](const QString& t) {
             writeBytes(t + "/new", "");
         }},
        {"removed",
         [](const QString& t) {
             QDir(t).removeRecursively();
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        QDir(applications).removeRecursively();
        installPrevious();
        moves = 0;
        // The staging copy is checked after the target was first looked at and before the first
        // move, so a change made here falls in the gap the transaction has to notice. The hook
        // keeps its own copy of the function instead of referring to the loop's binding.
        beforeVerify = [&, change = change](const QString& bundle) {
            if (QFileInfo(bundle).fileName().startsWith(".zavo-install-"))
                change(target);
        };
        EXPECT_EQ(messageOf<InstallerFailure>([&] { make().install(source, target); }),
                  InstallerFailure::installedChanged);
        EXPECT_EQ(moves, 0);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    // A copy appearing where there was none is a change as well.
    QDir(applications).removeRecursively();
    beforeVerify = [&](const QString& bundle) {
        if (QFileInfo(bundle).fileName().startsWith(".zavo-install-"))
            installPrevious();
    };
    EXPECT_EQ(messageOf<InstallerFailure>([&] { make().install(source, target); }),
              InstallerFailure::installedChanged);
}

TEST_F(InstallTransactionRun, StagedVersionDifferingFromTheSourceIsRefused) {
    beforeVerify = [&](const QString& bundle) {
        if (QFileInfo(bundle).fileName().startsWith(".zavo-install-")) {
            // The source changes after the copy was made; both stay validly signed.
            writeBytes(source + "/Contents/Info.json", infoJson(applicationIdentifier, "2.0.1", "2"));
            // The staged copy holds 2.0.1 build 1 and the source now says build 2. Both signatures
            // are valid, so the difference can be found only by looking at the source again after
            // the copy was made.
            BundleManifest::sign(source, QString::fromLatin1(applicationIdentifier), fixturePrivateKey());
        }
    };
    EXPECT_EQ(messageOf<InstallerFailure>([&] { make().install(source, target); }),
              InstallerFailure::contentsChanged);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(InstallTransactionRun, InstalledCopyFailingItsCheckIsRemovedAndThePreviousOneRestored) {
    installPrevious();
    beforeVerify = [&](const QString& bundle) {
        // With a previous copy, two completed moves mean the new copy is in place, so this hits
        // the final check and nothing earlier. The new copy is then removed and a third move
        // brings the old one back.
        if (bundle == target && moves == 2)
            throw InstallerFailure(InstallerFailure::signatureUnverified);
    };
    EXPECT_EQ(messageOf<InstallerFailure>([&] { make().install(source, target); }),
              InstallerFailure::signatureUnverified);
    EXPECT_EQ(installedVersion(), "#!/bin/sh\necho 2.0\n");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// Someone else put another item at the target between the move and the final check: nothing is moved or
// removed, and the message says where the previous copy is, or, without one, no path at all.
TEST_F(InstallTransactionRun, InstalledCopySwappedAfterTheMoveIsLeftAlone) {
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing);
        QDir(applications).removeRecursively();
        if (replacing)
            installPrevious();
        moves = 0;
        // The number of moves after which the new copy is in place: 2 when a previous copy had to
        // go aside first, 1 otherwise.
        const int finalMove = replacing ? 2 : 1;
        beforeVerify = [&](const QString& bundle) {
            if (bundle == target && moves == finalMove) {
                // Rewriting the information file makes the item at the target differ from the one
                // just installed. That separates this case from a plain failed check, where the
                // transaction removes its own copy.
                writeBytes(target + "/Contents/Info.json", infoJson(applicationIdentifier, "6.6", "6"));
                throw InstallerFailure(InstallerFailure::signatureUnverified);
            }
        };
        const std::string message = messageOf<InstallerFailure>([&] { make().install(source, target); });
        EXPECT_EQ(readBytes(target + "/Contents/Info.json"), infoJson(applicationIdentifier, "6.6", "6"));
        if (replacing) {
            ASSERT_TRUE(message.starts_with(InstallerFailure::changedPreserved)) << message;
            const QString backup =
                QString::fromStdString(message.substr(std::strlen(InstallerFailure::changedPreserved)));
            // The previous copy cannot go back while another item holds its place, so it stays
            // whole under the backup name.
            EXPECT_EQ(readBytes(backup + "/Contents/bin/zavo"), "#!/bin/sh\necho 2.0\n");
            EXPECT_EQ(leftovers(), QStringList{QFileInfo(backup).fileName()});
        } else {
            EXPECT_EQ(message, InstallerFailure::changedUnexpectedly);
            EXPECT_TRUE(leftovers().isEmpty());
        }
    }
}

TEST_F(InstallTransactionRun, MetadataGivesTheVersionTextsOfAMatchingBundle) {
    const auto info = make().metadata(source);
    EXPECT_EQ(info.text(zavo::AppBundleInfo::shortVersionKey), "2.0.1");
    // The identifier matches, but there is no short version, and that is enough for a refusal. The
    // edit also breaks the signature, yet the message is about identity, so it does not come from
    // the signature check.
    writeBytes(source + "/Contents/Info.json",
               R"({"CFBundleIdentifier":"zavo.orvik.app","CFBundleVersion":"1"})");
    EXPECT_EQ(messageOf<InstallerFailure>([&] { make().metadata(source); }),
              InstallerFailure::identityUnverified);
    writeBytes(source + "/Contents/Info.json", "[]");
    // Valid JSON, but a list where an object is needed, so the reader itself refuses it.
    EXPECT_THROW(make().metadata(source), zavo::AppBundleInfoRefusal);
}

namespace {

// Marks a file as one that nobody, the superuser included, may remove; false where the file system or
// the caller's rights do not allow the mark.
bool setImmutable(const QString& path, bool immutable) {
    // O_NOFOLLOW keeps the mark off whatever a link points to. Opening for reading is enough,
    // since the flags are changed through ioctl.
    const zavo::ScopedDescriptor file(::open(path8(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    int flags = 0;
    if (!file.valid() || ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    // Starts from the flags just read, so the file's other flags are kept; writing the single bit
    // alone would clear them.
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ::ioctl(file.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

} // namespace

// Removals that fail: a backup that cannot be deleted after a good installation is handed back; a new
// copy that failed its check and cannot be removed leaves the previous copy under the backup name, and
// the message says where.
TEST_F(InstallTransactionRun, UndeletableBackupOrUnremovableNewCopyIsReported) {
    installPrevious();
    QString backup;
    // The transaction picks the backup's name, so it is caught here as the destination of the
    // first move. This hook stays in place for the second half, where it records the new name.
    beforeMove = [&](int move, const QString&, const QString& to) {
        if (move == 1)
            backup = to;
    };
    QString pinned;
    beforeVerify = [&](const QString& bundle) {
        // Pins a file inside the backup once the new copy is in place, just before the backup
        // would be deleted. If the mark cannot be set, `pinned` is emptied again to signal that.
        if (bundle == target && moves == 2 && pinned.isEmpty()) {
            pinned = backup + "/Contents/bin/zavo";
            if (!setImmutable(pinned, true))
                pinned.clear();
        }
    };
    const std::optional<QString> returned = make().install(source, target);
    // Both halves depend on the mark, so without it the rest has nothing to test.
    if (pinned.isEmpty())
        GTEST_SKIP() << "this file system or user cannot mark a file immutable";
    // Must be cleared before the folder is emptied below, since a marked file cannot be deleted.
    setImmutable(pinned, false);
    // The installation counts as a success; the returned path tells the caller about the copy that
    // is still there.
    EXPECT_EQ(returned, backup);
    EXPECT_EQ(readBytes(backup + "/Contents/bin/zavo"), "#!/bin/sh\necho 2.0\n");
    EXPECT_EQ(installedVersion(), "#!/bin/sh\necho 2.0.1\n");

    QDir(applications).removeRecursively();
    installPrevious();
    // Needed for both hooks: the backup is recorded at move 1 and the final check is recognised by
    // two moves.
    moves = 0;
    pinned.clear();
    beforeVerify = [&](const QString& bundle) {
        if (bundle == target && moves == 2) {
            // This time the file is in the new copy, so when the check fails that copy cannot be
            // removed and the target stays occupied.
            pinned = target + "/Contents/bin/zavo";
            setImmutable(pinned, true);
            throw InstallerFailure(InstallerFailure::signatureUnverified);
        }
    };
    const std::string message = messageOf<InstallerFailure>([&] { make().install(source, target); });
    // Cleared before the expectations so that the temporary folder can be deleted when the test
    // ends.
    setImmutable(pinned, false);
    // The same prefix and path as when the move back fails, so callers handle both in one way.
    EXPECT_EQ(message, InstallerFailure::failedPreserved + backup.toStdString());
    EXPECT_EQ(readBytes(backup + "/Contents/bin/zavo"), "#!/bin/sh\necho 2.0\n");
}

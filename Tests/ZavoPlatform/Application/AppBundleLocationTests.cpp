/*
 * Covers how the program finds its own bundle, where it installs, and which running copies it can
 * list. The location tests work on paths and small information files in a temporary folder. The
 * listing tests start real processes from bundles whose executable is a copy of sleep, then
 * replace or move those bundles underneath them. The fixture owns both folder and processes, and
 * ends the processes before the folder goes away.
 */
#include "Application/AppBundleLocation.h"
#include "Application/RunningAppCopies.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zavo::platform {
namespace {

// A failed assertion here leaves only this helper, not the calling test. The file is closed on
// return, so its text is on disk before the caller goes on.
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

constexpr const char* ownInfo = R"({"CFBundleIdentifier":"zavo.orvik.app"})";

TEST(AppBundleLocation, TheBuiltProgramRunsFromItsBundle) {
    const QString bundle = QStringLiteral(ZAVO_BUILT_BUNDLE);
    EXPECT_EQ(bundleHoldingExecutable(bundle + "/Contents/bin/zavo"), bundle);
    // A detour through `..` must still give the plain bundle path.
    EXPECT_EQ(bundleHoldingExecutable(bundle + "/Contents/bin/../bin/zavo"), bundle);
}

TEST(AppBundleLocation, OnlyABundleFolderHoldingItsInformationFileIsABundle) {
    QTemporaryDir folder;
    const QString root = folder.path();
    writeText(root + "/Zavo.app/Contents/Info.json", ownInfo);
    writeText(root + "/Zavo Copy.app/Contents/Info.json", ownInfo);
    writeText(root + "/plain/Contents/Info.json", ownInfo);
    QDir().mkpath(root + "/Empty.app/Contents/bin");
    // Its information file is a symbolic link to a valid one, which is not accepted in place of a
    // regular file.
    QDir().mkpath(root + "/Linked.app/Contents");
    ASSERT_TRUE(QFile::link(root + "/Zavo.app/Contents/Info.json", root + "/Linked.app/Contents/Info.json"));
    // None of these executables exist on disk, so the answer rests on the shape of the path and
    // the information file. The bundle's name may vary, but the `.app` ending and
    // `Contents/bin/zavo` may not.
    const struct {
        QString executable;
        std::optional<QString> bundle;
    } cases[] = {
        {root + "/Zavo.app/Contents/bin/zavo", root + "/Zavo.app"},
        {root + "/Zavo Copy.app/Contents/bin/zavo", root + "/Zavo Copy.app"},
        {root + "/plain/Contents/bin/zavo", std::nullopt},
        {root + "/Empty.app/Contents/bin/zavo", std::nullopt},
        {root + "/Linked.app/Contents/bin/zavo", std::nullopt},
        {root + "/Zavo.app/Contents/bin/other", std::nullopt},
        {root + "/Zavo.app/Contents/MacOS/zavo", std::nullopt},
        {root + "/Zavo.app/zavo", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundleHoldingExecutable(c.executable), c.bundle) << c.executable.toStdString();
}

TEST(AppBundleLocation, InstallsForAllUsersOrForTheUserAlone) {
    // The order matters to callers that index the result: all users first, the single user second.
    const auto locations = appInstallLocations(QStringLiteral("/home/someone"));
    EXPECT_EQ(locations[0], (AppInstallLocation{AppInstallScope::allUsers, "/opt/Zavo.app"}));
    EXPECT_EQ(locations[1],
              (AppInstallLocation{AppInstallScope::onlyMe, "/home/someone/Applications/Zavo.app"}));
    EXPECT_EQ(appInstallLocation(AppInstallScope::onlyMe), QDir::homePath() + "/Applications/Zavo.app");
}

// A stand-in for the program: a copy of sleep at the bundle's executable path.
class RunningAppCopiesTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        ASSERT_FALSE(sleep.isEmpty());
    }
    QString makeBundle(const QString& name, const QByteArray& info) {
        // Links in the temporary path are resolved first, so that comparing it with a listed
        // bundle is not upset by two spellings of one folder.
        const QString bundle = QFileInfo(folder.path()).canonicalFilePath() + '/' + name;
        writeText(bundle + "/Contents/Info.json", info);
        installExecutable(bundle);
        return bundle;
    }
    // Copied under a temporary name and moved into place, as an update replaces a file.
    void installExecutable(const QString& bundle) {
        const QString executable = bundle + "/Contents/bin/zavo";
        QDir().mkpath(QFileInfo(executable).absolutePath());
        // A leftover would make the copy below fail, as `QFile::copy` does not overwrite.
        QFile::remove(executable + ".new");
        ASSERT_TRUE(QFile::copy(sleep, executable + ".new"));
        // The system call replaces an existing target, which `QFile::rename` refuses to do. A
        // process started earlier keeps running the old file.
        ASSERT_EQ(::rename(QFile::encodeName(executable + ".new").constData(),
                           QFile::encodeName(executable).constData()),
                  0);
    }
    // Returns once the process runs the bundle's executable: QProcess reports the start after the exec.
    pid_t start(const QString& bundle) {
        // Held by pointer because a `QProcess` can be neither copied nor moved; it joins the list
        // so that `TearDown` can end it.
        auto process = std::make_unique<QProcess>();
        process->start(bundle + "/Contents/bin/zavo", {QStringLiteral("60")});
        EXPECT_TRUE(process->waitForStarted());
        const pid_t pid = static_cast<pid_t>(process->processId());
        processes.push_back(std::move(process));
        return pid;
    }
    // The copy listed for `pid`, waiting out the moment between the fork and the new executable.
    static std::optional<QString> listed(pid_t pid) {
        // Looks at least once and tries for about five seconds; an empty result means the process
        // never appeared.
        const QDeadlineTimer deadline(5000);
        do {
            for (const RunningAppCopy& copy : runningAppCopies())
                if (copy.pid == pid)
                    return copy.bundle;
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }
    void TearDown() override {
        for (auto& process : processes) {
            // Waiting after the kill makes sure that no copy still runs when the temporary folder
            // is removed.
            process->kill();
            process->waitForFinished();
        }
    }

    QTemporaryDir folder;
    QString sleep;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(RunningAppCopiesTests, ListsCopiesWhereverTheirBundleIsNow) {
    const QString bundle = makeBundle("Zavo.app", ownInfo);
    const pid_t pid = start(bundle);
    EXPECT_EQ(listed(pid), bundle);

    // Replaced since it started: the process still runs the old, now deleted, executable.
    installExecutable(bundle);
    EXPECT_EQ(listed(pid), bundle);

    // Moved aside under a backup name, as an installer does before putting a new copy in place.
    const QString backup = QFileInfo(bundle).dir().filePath(".zavo-previous-1");
    ASSERT_TRUE(QDir().rename(bundle, backup));
    EXPECT_EQ(listed(pid), backup);
}

TEST_F(RunningAppCopiesTests, LeavesOutOtherProgramsAtTheSamePath) {
    const pid_t other = start(makeBundle("Other.app", R"({"CFBundleIdentifier":"zavo.orvik.other"})"));
    // Valid JSON, but an array instead of an object, so it holds no identifier.
    const pid_t damaged = start(makeBundle("Damaged.app", "[]"));
    const pid_t own = start(makeBundle("Zavo.app", ownInfo));
    // The own copy was started last; waiting until it is listed keeps the checks below from
    // passing merely because the listing was still empty.
    ASSERT_TRUE(listed(own));
    for (const RunningAppCopy& copy : runningAppCopies()) {
        EXPECT_NE(copy.pid, other);
        EXPECT_NE(copy.pid, damaged);
    }
}

} // namespace
} // namespace zavo::platform

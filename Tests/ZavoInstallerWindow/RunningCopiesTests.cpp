/*
 * Checks the listing of running program copies against real processes of two users. It builds two
 * small bundles around the system's sleep command, starts one as the superuser and the other under
 * user 65534, and polls until the listing shows both with the right owners. Without superuser
 * rights or the setpriv tool the test is skipped.
 */
#include "Window/InstallerFlow.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::installer::test {
namespace {

// A copy of the program that only sleeps: a bundle whose executable is the system's sleep.
QString makeSleepingBundle(const QString& folder, const QString& name) {
    const QString bundle = folder + QLatin1Char('/') + name;
    QDir().mkpath(bundle + QStringLiteral("/Contents/bin"));
    QFile info(bundle + QStringLiteral("/Contents/Info.json"));
    EXPECT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(
        R"({"CFBundleIdentifier":"zavo.orvik.app","CFBundleShortVersionString":"1.0","CFBundleVersion":"1"})");
    const QString executable = bundle + QStringLiteral("/Contents/bin/zavo");
    // The copy keeps the permissions of the original, so it can be executed straight away.
    EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), executable));
    return executable;
}

TEST(RunningCopiesTest, ListsTheCopiesOfEveryUserWithTheirOwner) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::getuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "starting a copy as another user needs the superuser and setpriv";
    // Such a folder is open to its owner alone; mode 0755 below lets user 65534 reach the
    // executable inside it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    const QString mine = makeSleepingBundle(folder.path(), QStringLiteral("Mine.app"));
    const QString theirs = makeSleepingBundle(folder.path(), QStringLiteral("Theirs.app"));
    QProcess own;
    own.start(mine, {QStringLiteral("30")});
    QProcess other;
    other.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), theirs, QStringLiteral("30")});
    ASSERT_TRUE(own.waitForStarted() && other.waitForStarted());
    // The comparison depends on order, and the listing is expected by ascending process id: with
    // ids 500 for `own` and 501 for `other` it is {500, 0}, {501, 65534}. Either process may get
    // the lower id, hence the two forms.
    const std::vector<RunningCopy> expected =
        pid_t(own.processId()) < pid_t(other.processId())
            ? std::vector<RunningCopy>{{pid_t(own.processId()), 0}, {pid_t(other.processId()), 65534}}
            : std::vector<RunningCopy>{{pid_t(other.processId()), 65534}, {pid_t(own.processId()), 0}};
    // Keeps out copies running elsewhere on the machine, which would upset the exact comparison.
    const auto inFolder = [&](const QString& bundle) {
        return bundle.startsWith(folder.path() + '/');
    };
    std::vector<RunningCopy> listed;
    // setpriv becomes the copy once it has dropped its rights.
    for (int attempt = 0; attempt < 100 && listed != expected; ++attempt) {
        listed = runningCopiesOfAllUsers(inFolder);
        QThread::msleep(20);
    }
    EXPECT_EQ(listed, expected);
    // Both processes still run here, so an empty result shows that the filter decides.
    EXPECT_TRUE(runningCopiesOfAllUsers([](const QString&) { return false; }).empty());
    own.kill();
    other.kill();
    own.waitForFinished();
    other.waitForFinished();
}

} // namespace
} // namespace zavo::installer::test

/*
 * Checks how a bundle is made known to the desktop through entry files and a MIME package, and how
 * those files lead back to the bundle. The fixture points both the user's and the system's data
 * folders into one temporary root, so the real desktop settings are not touched. Tests register a
 * bundle, read the written files as text, and then query or remove the registration. A separate
 * test covers runTool, which runs an outside program under a time limit.
 */
#include "Desktop/DesktopRegistration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zavo::platform;

namespace {

// GoogleTest creates a new object of this class for each test, so every test starts with an empty
// root and a bundle that has only its MIME package file.
class DesktopRegistrationTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folders.dataHome = root.filePath(QStringLiteral("home"));
        folders.dataDirs = {root.filePath(QStringLiteral("system"))};
        // The quotes and the space force the Exec line to be escaped, so a path written without
        // quoting would be noticed.
        bundle = root.filePath(QStringLiteral("my \"apps\"/Zavo.app"));
        // registerBundle copies this file to the user's MIME folder and refuses a bundle that
        // lacks it.
        write(bundle + QStringLiteral("/Contents/Resources/") + QString::fromLatin1(mimePackageName),
              "<mime-info/>");
    }
    static void write(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QString entry(const QString& data) const {
        return data + QStringLiteral("/applications/") + QString::fromLatin1(desktopEntryName);
    }
    // A file that cannot be opened reads as empty, so a missing file shows up as a failed
    // comparison.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
    DesktopRegistrationFolders folders;
    QString bundle;
};

TEST_F(DesktopRegistrationTests, RegisteringWritesTheEntryAndTypeAndFindsTheCopyAgain) {
    // A link in the entry's place is replaced, and its target left as it was.
    const QString target = root.filePath(QStringLiteral("target"));
    write(target, "untouched");
    ASSERT_TRUE(QDir().mkpath(folders.dataHome + QStringLiteral("/applications")));
    ASSERT_TRUE(QFile::link(target, entry(folders.dataHome)));

    ASSERT_TRUE(registerBundle(folders, bundle));
    EXPECT_EQ(read(target), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo(entry(folders.dataHome)).isSymLink());
    // In the Exec line each quote of the folder name comes out behind two backslashes: one from
    // quoting, doubled by the entry file's string rules.
    const QString text = QString::fromUtf8(read(entry(folders.dataHome)));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + root.path() +
                              QStringLiteral("/my \\\\\"apps\\\\\"/Zavo.app/Contents/bin/zavo\" %F\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("application/x-zavo-project;")));
    EXPECT_EQ(
        read(folders.dataHome + QStringLiteral("/mime/packages/") + QString::fromLatin1(mimePackageName)),
        QByteArray("<mime-info/>"));

    // The same entry name in a system folder names a second copy. The user's folder is listed
    // before the system's, which fixes the order expected next.
    write(entry(folders.dataDirs[0]), desktopEntryText(QStringLiteral("/opt/Zavo.app")).toUtf8());
    EXPECT_EQ(registeredBundles(folders), (QStringList{bundle, QStringLiteral("/opt/Zavo.app")}));

    // Removing another copy's registration leaves this one; removing its own takes only the user's entry.
    ASSERT_TRUE(unregisterBundle(folders, QStringLiteral("/elsewhere/Zavo.app")));
    EXPECT_TRUE(QFileInfo::exists(entry(folders.dataHome)));
    ASSERT_TRUE(unregisterBundle(folders, bundle));
    EXPECT_FALSE(QFileInfo::exists(entry(folders.dataHome)));
    // The system's entry survives, because unregistering works on the user's data folder.
    EXPECT_EQ(registeredBundles(folders), QStringList{QStringLiteral("/opt/Zavo.app")});
}

TEST_F(DesktopRegistrationTests, TheShareEntryComesAndGoesWithTheProgramsEntry) {
    const QString share =
        folders.dataHome + QStringLiteral("/applications/") + QString::fromLatin1(shareEntryName);
    ASSERT_TRUE(registerBundle(folders, bundle));
    const QString text = QString::fromUtf8(read(share));
    EXPECT_TRUE(text.contains(QStringLiteral("/Zavo.app/Contents/PlugIns/zavo-share\" %F\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nNoDisplay=true\n")));
    // Told apart from the program's own entry in the same "Open With" list.
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Zavo (copy)\n")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("\nMimeType=image/png;image/jpeg;image/gif;image/bmp;image/tiff;image/webp;\n")));
    // The image types are listed one by one; a wildcard in their place is not wanted.
    EXPECT_FALSE(text.contains(QStringLiteral("image/*")));
    // The share entry names its bundle just as the main entry does, which is how removal can tell
    // whose it is.
    EXPECT_EQ(entryBundle(share), bundle);

    const QString validator = QStringLiteral("/usr/bin/desktop-file-validate");
    // The validator is optional: where it is not installed, this check is skipped and the test
    // still passes.
    if (QFileInfo(validator).isExecutable()) {
        EXPECT_TRUE(runTool(validator, {share}, 10));
        EXPECT_TRUE(runTool(validator, {entry(folders.dataHome)}, 10));
    }

    // Another copy's removal leaves it; this copy's removal takes it with the program's entry.
    ASSERT_TRUE(unregisterBundle(folders, QStringLiteral("/elsewhere/Zavo.app")));
    EXPECT_TRUE(QFileInfo::exists(share));
    ASSERT_TRUE(unregisterBundle(folders, bundle));
    EXPECT_FALSE(QFileInfo::exists(share));
    EXPECT_FALSE(QFileInfo::exists(entry(folders.dataHome)));
}

// Runs the refusals at one path in turn, each replacing the content before it, and ends with a
// valid entry there.
TEST_F(DesktopRegistrationTests, EntriesThatCannotBeTrustedNameNoCopy) {
    const QString path = entry(folders.dataHome);
    const QByteArray valid = desktopEntryText(QStringLiteral("/opt/Zavo.app")).toUtf8();
    write(root.filePath(QStringLiteral("real")), valid);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("real")), path));
    // The link leads to a perfectly valid entry, so being a link is the only ground for refusing
    // it.
    EXPECT_EQ(entryBundle(path), std::nullopt);
    QFile::remove(path);
    // The text starts with a valid entry and goes over the limit by exactly that entry's length,
    // so size alone decides.
    write(path, valid + QByteArray(maximumRegistrationFileBytes, '#'));
    EXPECT_EQ(entryBundle(path), std::nullopt);
    // The bundle path has to be absolute, as a relative one would depend on the working directory
    // of whoever reads it.
    write(path, "[Desktop Entry]\nX-Zavo-Bundle=relative/Zavo.app\n");
    EXPECT_EQ(entryBundle(path), std::nullopt);
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("-folder")));
    EXPECT_EQ(entryBundle(path + QStringLiteral("-folder")), std::nullopt);
    write(path, valid);
    EXPECT_EQ(entryBundle(path), QStringLiteral("/opt/Zavo.app"));
    // Without its project type the bundle is not registered at all.
    EXPECT_FALSE(registerBundle(folders, root.filePath(QStringLiteral("bare/Zavo.app"))));
    // The refused registration has not overwritten the entry that was already there.
    EXPECT_EQ(entryBundle(path), QStringLiteral("/opt/Zavo.app"));
}

TEST(DesktopRegistrationTools, OutcomesAndAToolIgnoringTerminationIsKilled) {
    const QString shell = QStringLiteral("/bin/sh");
    EXPECT_TRUE(runTool(shell, {QStringLiteral("-c"), QStringLiteral("exit 0")}, 5));
    EXPECT_FALSE(runTool(shell, {QStringLiteral("-c"), QStringLiteral("exit 3")}, 5));
    // The shell kills itself, so it ends by a signal with no exit code of its own, which counts as
    // failure.
    EXPECT_FALSE(runTool(shell, {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}, 5));
    EXPECT_FALSE(runTool(QStringLiteral("/nonexistent/tool"), {}, 1));
    // With no time allowed, even a tool that would succeed counts as failed.
    EXPECT_FALSE(runTool(shell, {QStringLiteral("-c"), QStringLiteral("exit 0")}, 0));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    // An ignored signal stays ignored across exec, and exec keeps the process id, so the sleep
    // ignores TERM under the very id written to the file. It would last 30 seconds, and only a
    // signal that cannot be ignored ends it sooner.
    EXPECT_FALSE(runTool(
        shell,
        {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo $$ > '%1'; exec sleep 30").arg(pidFile)},
        0.5));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    // An unreadable id would turn into 0, and kill with 0 addresses the test's own process group.
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. A killed child that nobody has waited for
    // still does, so this also shows that runTool collected it.
    EXPECT_NE(::kill(pid, 0), 0);
}

} // namespace

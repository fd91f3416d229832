/*
 * Checks how the installer is entered, outside its window: the privileged run, the rerun through
 * an administrator runner, the translated messages and the choice of paths. The privileged run is
 * tested twice, in process with a made-up user id and a transaction that takes the throwaway key,
 * and as the real program started by QProcess. The rerun is tested against a shell script that
 * records what it was given, so no administrator is asked. Tests that touch the disk work in a
 * temporary folder of their own, while those of texts and locations pass languages and folder
 * states in as plain values.
 */
#include "Foundation/PlatformError.h"
#include "Install/InstallerFailure.h"
#include "Install/InstallerServices.h"
#include "InstallerTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace zavo::installer;
using namespace zavo::installer::test;
using zavo::test::messageOf;

namespace {

// Verifies with the throwaway key, so that the bundles makeBundle signs are accepted and the
// privileged run can be taken to its end.
InstallTransaction fixtureTransaction() {
    return InstallTransaction(QString::fromLatin1(applicationIdentifier), verifyWithFixtureKey,
                              [] { return false; });
}

struct PrivilegedRun {
    int status = -1;
    std::string errors;
};

// The user id is an argument and is not asked of the system, so the superuser's case can be tried
// from an ordinary account. Errors go to an unnamed temporary file, which disappears when it is
// closed.
PrivilegedRun runPrivilegedWith(const QStringList& arguments, uid_t uid, const QString& source,
                                const QString& target) {
    std::FILE* errors = std::tmpfile();
    PrivilegedRun run;
    run.status = runPrivileged(arguments, uid, source, target, fixtureTransaction(), errors);
    // After writing, the stream stands at its end, and C requires a repositioning before a stream
    // switches from writing to reading. Without this the text would be missed.
    std::rewind(errors);
    char buffer[4096];
    const std::size_t length = std::fread(buffer, 1, sizeof buffer, errors);
    // The buffer has no terminating zero, so the length read decides. Text beyond 4096 bytes is
    // cut off.
    run.errors.assign(buffer, length);
    std::fclose(errors);
    return run;
}

} // namespace

// Anything but exactly the program and the one argument, run by the superuser, leaves without a word.
TEST(PrivilegedEntry, RefusesEveryOtherArgumentListOrCaller) {
    QTemporaryDir root;
    const QString source = root.filePath("package/Zavo.app");
    const QString target = root.filePath("opt/Zavo.app");
    makeBundle(source);
    const QString program = QStringLiteral("/tmp/zavo-installer");
    const QString flag = QString::fromLatin1(privilegedArgument);
    // Each row breaks one condition: the first two have the right arguments but another user, the
    // rest are the superuser with a repeated flag, an extra path, a longer spelling, another case
    // or an empty argument.
    const std::vector<std::pair<QStringList, uid_t>> refused{
        {{program, flag}, 1000},
        {{program, flag}, 65534},
        {{program, flag, flag}, 0},
        {{program, flag, QStringLiteral("/etc")}, 0},
        {{program, QStringLiteral("--replace-system-applications")}, 0},
        {{program, QStringLiteral("--Replace-System-Application")}, 0},
        {{program, QString()}, 0},
    };
    for (const auto& [arguments, uid] : refused) {
        const PrivilegedRun run = runPrivilegedWith(arguments, uid, source, target);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString() << " uid " << uid;
        EXPECT_EQ(run.errors, "");
    }
    // A refusal comes before any work on disk: not even the target's parent folder has been
    // created.
    EXPECT_FALSE(QFileInfo::exists(root.filePath("opt")));

    // The same source and target succeed once the arguments and user are right, which shows that
    // the refusals above were not due to an unusable bundle.
    const PrivilegedRun first = runPrivilegedWith({program, flag}, 0, source, target);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.errors, "");
    EXPECT_NO_THROW(verifyWithFixtureKey(target));
}

TEST(PrivilegedEntry, FailurePrintsTheMessageAndOneLineFeed) {
    QTemporaryDir root;
    const QString source = root.filePath("package/Zavo.app");
    const QString target = root.filePath("opt/Zavo.app");
    // The builds are equal, so the refusal rests on the short version alone: 1.0 would replace
    // 2.0.
    makeBundle(source, "1.0", "1");
    makeBundle(target, "2.0", "1");
    const PrivilegedRun run = runPrivilegedWith(
        {QStringLiteral("zavo-installer"), QString::fromLatin1(privilegedArgument)}, 0, source, target);
    EXPECT_EQ(run.status, 1);
    // The expected text is built by the same translation with its default languages, so the test
    // does not depend on the language of the machine.
    EXPECT_EQ(QString::fromStdString(run.errors),
              translatedError(InstallerFailure(InstallerFailure::newerInstalled)) + QLatin1Char('\n'));
    // makeBundle writes the version into the executable, so this line tells which of the two
    // bundles now lies at the target.
    EXPECT_EQ(readBytes(target + "/Contents/bin/zavo"), "#!/bin/sh\necho 2.0\n");
}

// The real program, as an unprivileged user would start it: silent, status 2, nothing touched.
TEST(PrivilegedEntry, ProgramRunByAnOrdinaryUserExitsTwoInSilence) {
    QProcess process;
    // Both output channels are merged, so a word on either of them would fail the check for
    // silence.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = QStringLiteral(ZAVO_INSTALLER_PROGRAM);
    // When the tests run as the superuser, setpriv first drops the user, group and supplementary
    // groups. Otherwise the caller is already an ordinary user and the program starts directly.
    if (::getuid() == 0)
        process.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", program,
                                                  QString::fromLatin1(privilegedArgument)});
    else
        process.start(program, {QString::fromLatin1(privilegedArgument)});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAll(), QByteArray());

    // The superuser with one argument too many is refused the same way.
    process.start(program, {QString::fromLatin1(privilegedArgument), QStringLiteral("extra")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAll(), QByteArray());
}

namespace {

// A stand-in for the administrator runner: records its arguments, one per file, prints `output` and
// exits with `status`.
QString writeRunner(const QTemporaryDir& folder, int status, const QByteArray& output) {
    // The output lies in a file of its own, so bytes that are not text need no quoting in the
    // script. Each argument is written by printf without a line feed, so that it can be compared
    // byte for byte.
    const QString runner = folder.filePath("runner");
    writeBytes(folder.filePath("output"), output);
    writeBytes(runner,
               QStringLiteral(
                   "#!/bin/sh\nn=0\nfor a in \"$@\"; do n=$((n+1)); printf '%s' \"$a\" > \"%1/arg$n\"; done\n"
                   "cat \"%1/output\"\nexit %2\n")
                   .arg(folder.path())
                   .arg(status)
                   .toUtf8(),
               0755);
    return runner;
}

} // namespace

TEST(PrivilegedRerun, PassesTheExecutableAsOneArgumentWhateverItsCharacters) {
    QTemporaryDir folder;
    // Holds what a shell would split or interpret: spaces, both quotes, a backslash and a line
    // feed. The path must arrive unchanged as the first argument.
    const QString executable =
        QStringLiteral("/tmp/it's \"quoted\" \\ and\nmore/ZavoInstaller.app/Contents/bin/zavo-installer");
    EXPECT_NO_THROW(requestPrivilegedReplace(executable, writeRunner(folder, 0, "ignored\n")));
    EXPECT_EQ(QString::fromUtf8(readBytes(folder.filePath("arg1"))), executable);
    EXPECT_EQ(readBytes(folder.filePath("arg2")), privilegedArgument);
    // The runner gets two arguments and no third, so the path was not split.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("arg3")));
}

TEST(PrivilegedRerun, FailureCarriesTheRunnersWholeOutput) {
    QTemporaryDir folder;
    // Output that is valid UTF-8 becomes the message as it is, with its line feed, and empty
    // output gives an empty message. The byte ff cannot occur in UTF-8, so the last case falls
    // back to the general message.
    const std::vector<std::pair<QByteArray, std::string>> cases{
        {"Error executing command as another user: Request dismissed\n",
         "Error executing command as another user: Request dismissed\n"},
        {"A newer version is already installed.\n", "A newer version is already installed.\n"},
        {"", ""},
        {"\xff\xfe not text\n", InstallerFailure::installationFailed},
    };
    for (const auto& [output, message] : cases) {
        const QString runner = writeRunner(folder, 126, output);
        EXPECT_EQ(messageOf<InstallerFailure>(
                      [&] { requestPrivilegedReplace(QStringLiteral("/x/zavo-installer"), runner); }),
                  message);
    }
    // A runner that cannot be started is reported as a system error, unlike one that runs and
    // fails.
    EXPECT_THROW(
        requestPrivilegedReplace(QStringLiteral("/x/zavo-installer"), folder.filePath("missing-runner")),
        zavo::PlatformError);
    // The runner left by the last round would give the general message, so this other message
    // shows that the empty path is what was refused.
    EXPECT_EQ(
        messageOf<InstallerFailure>([&] { requestPrivilegedReplace(QString(), folder.filePath("runner")); }),
        InstallerFailure::notRegularDirectory);
}

TEST(InstallerTexts, PickTheFirstLanguageOfTheThree) {
    // The list is searched in order: French is passed over and Chinese taken in the first row,
    // while English wins over a later Chinese in the second. Matching heeds case, so "ZH-Hans"
    // finds nothing and ends in English, as an empty list does.
    const std::vector<std::pair<QStringList, const char*>> cases{
        {{"fr-FR", "zh-Hans-CN"}, "zh"},
        {{"en-GB", "zh-Hans"}, "en"},
        {{"de-DE"}, "en"},
        {{"th-TH", "en-US"}, "th"},
        {{"zh-Hant-TW"}, "zh"},
        {{"zh-HK"}, "zh"},
        {{"ZH-Hans"}, "en"},
        {{}, "en"},
    };
    for (const auto& [languages, expected] : cases)
        EXPECT_EQ(text("en", "zh", "th", languages), QLatin1String(expected))
            << languages.join(',').toStdString();
}

TEST(InstallerTexts, TranslateKnownMessagesOnly) {
    const QStringList chinese{QStringLiteral("zh-Hans")};
    const QStringList thai{QStringLiteral("th")};
    EXPECT_EQ(translatedError(InstallerFailure(InstallerFailure::newerInstalled), chinese),
              QStringLiteral("已安装更高版本，无需安装此版本。"));
    EXPECT_EQ(translatedError(InstallerFailure(InstallerFailure::signatureUnverified), thai),
              QStringLiteral("ไม่สามารถตรวจสอบลายเซ็นได้ แอปเดิมยังคงอยู่"));
    EXPECT_EQ(translatedError(InstallerFailure(InstallerFailure::pathNotSupported), chinese),
              translatedError(InstallerFailure(InstallerFailure::notRegularDirectory), chinese));
    // A message with a path appended equals no known text, so it is shown untranslated with the
    // path intact.
    const std::string preserved = std::string(InstallerFailure::failedPreserved) + "/opt/.zavo-previous-X";
    for (const std::string& untranslated : {preserved, std::string(InstallerFailure::changedUnexpectedly),
                                            std::string(InstallerFailure::installationFailed)})
        EXPECT_EQ(translatedError(InstallerFailure(untranslated), chinese),
                  QString::fromStdString(untranslated));
    EXPECT_EQ(translatedError(zavo::PlatformError::posix(EACCES), thai),
              QString::fromUtf8(std::strerror(EACCES)));
}

TEST(InstallerLocations, SourceLiesBesideTheInstallersBundle) {
    // From the executable the path goes up through bin and Contents to the installer's bundle,
    // whatever its name, and Zavo.app is taken from the same folder. Another layout or a relative
    // path gives an empty string.
    const std::vector<std::pair<QString, QString>> cases{
        {"/media/u/Zavo 2.0/ZavoInstaller.app/Contents/bin/zavo-installer", "/media/u/Zavo 2.0/Zavo.app"},
        {"/tmp/x/Installer.app/Contents/bin/zavo-installer", "/tmp/x/Zavo.app"},
        {"/tmp/x/bin/zavo-installer", ""},
        {"relative/ZavoInstaller.app/Contents/bin/zavo-installer", ""},
    };
    for (const auto& [executable, source] : cases)
        EXPECT_EQ(sourceBesideInstaller(executable), source) << executable.toStdString();
    EXPECT_EQ(installTarget(InstallDestination::allUsers, "/home/u"), QLatin1String(systemTarget));
    EXPECT_EQ(installTarget(InstallDestination::onlyMe, "/home/u"),
              QStringLiteral("/home/u/Applications/Zavo.app"));
    EXPECT_FALSE(needsPrivilegedReplace(QStringLiteral("/home/u/Applications/Zavo.app")));
}

TEST(InstallerLocations, OnlyAnUnwritableSystemLocationNeedsPrivileges) {
    const QString system = QStringLiteral("/opt/Zavo.app");
    const QString personal = QStringLiteral("/home/u/Applications/Zavo.app");
    struct Case {
        QString target;
        bool folderWritable;
        bool copyThere;
        bool copyWritable;
        bool privileged;
    };
    // Privileges are needed for the system location if the folder is not writable, or if a copy is
    // there that is not writable. In the first row the copy is missing, so its false writability
    // must not count.
    const Case cases[] = {
        {system, true, false, false, false},   // first installation into a writable folder
        {system, true, true, true, false},     // a writable copy in a writable folder
        {system, false, false, false, true},   // the folder is the superuser's
        {system, false, true, true, true},     // ... even when the copy there is the user's
        {system, true, true, false, true},     // a copy the user cannot write
        {personal, false, true, false, false}, // the personal folder never asks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " " + std::to_string(c.folderWritable) +
                     std::to_string(c.copyThere) + std::to_string(c.copyWritable));
        const auto exists = [&](const QString& path) {
            return path == c.target && c.copyThere;
        };
        const auto writable = [&](const QString& path) {
            // The parent folder of the target, such as /opt, gets the folder's answer and every
            // other path the copy's.
            return path == QFileInfo(c.target).path() ? c.folderWritable : c.copyWritable;
        };
        EXPECT_EQ(replaceNeedsPrivileges(c.target, system, exists, writable), c.privileged);
    }
}

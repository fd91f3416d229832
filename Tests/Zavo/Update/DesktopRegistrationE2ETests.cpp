/*
 * Starts the real program in a harness session and checks which copy the user's desktop entry
 * names afterwards. One copy is made from the built bundle, another is faked by an information
 * file and an entry that points to it. An entry of an older copy is taken over, while a newer
 * copy's entry stays as it is and a run from the build tree writes none.
 */
#include "E2EHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// The program lies in Contents/bin of its bundle, so two folders up is the bundle:
// /b/Zavo.app/Contents/bin/zavo gives /b/Zavo.app. cleanPath folds the dots away, which the
// comparison with the entry's text needs.
QString builtBundle() {
    return QDir::cleanPath(QFileInfo(program).absoluteDir().absoluteFilePath(QStringLiteral("../..")));
}

QString entryOf(const E2EHarness& session) {
    return session.dataHome() + QStringLiteral("/applications/zavo.orvik.app.desktop");
}

// A missing file reads as empty bytes, so the entry can be polled before it exists.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertions need a void function and leave only this one: after a failure the caller goes on.
void write(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A registered copy elsewhere: its information file and the user's entry naming it.
void registerOtherCopy(const E2EHarness& session, const QString& bundle, const char* version) {
    // The bundle gets no program, so nothing can be running from it.
    write(bundle + QStringLiteral("/Contents/Info.json"),
          QStringLiteral(R"({"CFBundleIdentifier":"zavo.orvik.app","CFBundleShortVersionString":"%1",)"
                         R"("CFBundleVersion":"1"})")
              .arg(QLatin1String(version))
              .toUtf8());
    write(entryOf(session), "[Desktop Entry]\nType=Application\nName=Zavo\nExec=zavo\nX-Zavo-Bundle=" +
                                QFile::encodeName(bundle) + "\n");
}

QString installCopy(const E2EHarness& session) {
    const QString copy = session.home() + QStringLiteral("/Applications/Zavo.app");
    EXPECT_TRUE(QDir().mkpath(session.home() + QStringLiteral("/Applications")));
    // The target must not exist yet, or cp would put the bundle inside it. With -a, links and
    // permissions are kept.
    EXPECT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), builtBundle(), copy}), 0);
    return copy;
}

// Reads the entry, then waits up to 100 ms on the program's output before the next try. The line
// end belongs to the search, so a longer path that starts with the same text does not match.
bool entryNames(const E2EHarness& session, QProcess* zavo, const QString& bundle, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (read(entryOf(session)).contains("X-Zavo-Bundle=" + QFile::encodeName(bundle) + "\n"))
            return true;
        zavo->waitForReadyRead(100);
    }
    return false;
}

TEST(DesktopRegistration, AnInstalledCopyTakesOverAnIdleOlderCopysEntry) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString older = session.home() + QStringLiteral("/old/Zavo.app");
    registerOtherCopy(session, older, "0.0.1");
    const QString copy = installCopy(session);
    QProcess* zavo = session.start(copy + QStringLiteral("/Contents/bin/zavo"));
    ASSERT_TRUE(entryNames(session, zavo, copy, 10000)) << read(entryOf(session)).toStdString();
    EXPECT_TRUE(
        read(entryOf(session)).contains("Exec=\"" + QFile::encodeName(copy) + "/Contents/bin/zavo\" %F"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"), {entryOf(session)}), 0);
    // The share program's entry comes with it, offered under "Open With" for images only.
    const QString shareEntry =
        session.dataHome() + QStringLiteral("/applications/zavo.orvik.app.share.desktop");
    EXPECT_TRUE(
        read(shareEntry).contains("Exec=\"" + QFile::encodeName(copy) + "/Contents/PlugIns/zavo-share\" %F"))
        << read(shareEntry).toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("desktop-file-validate"), {shareEntry}), 0);
    EXPECT_TRUE(QFileInfo::exists(session.dataHome() + QStringLiteral("/mime/packages/zavo.orvik.app.xml")));
    session.stop(zavo);
}

TEST(DesktopRegistration, NothingIsWrittenWhileANewerCopyIsRegisteredOrFromTheBuildTree) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString newer = session.home() + QStringLiteral("/new/Zavo.app");
    registerOtherCopy(session, newer, "99.0");
    const QByteArray before = read(entryOf(session));
    const QString copy = installCopy(session);
    QProcess* installed = session.start(copy + QStringLiteral("/Contents/bin/zavo"));
    // The upkeep starts 2 s after launch and is done within its 8 s budget.
    EXPECT_FALSE(entryNames(session, installed, copy, 12000));
    EXPECT_EQ(read(entryOf(session)), before);
    session.stop(installed);

    // With the entry gone, no newer copy stands in the way, so the build tree alone must be the
    // reason that nothing is written.
    QFile::remove(entryOf(session));
    QProcess* built = session.start(program);
    EXPECT_FALSE(entryNames(session, built, builtBundle(), 5000));
    EXPECT_FALSE(QFileInfo::exists(entryOf(session)));
    session.stop(built);
}

} // namespace
} // namespace zavo::test

#include "E2EDocumentSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The program whose update client the test switch points at the server below (Tests/CMakeLists.txt).
const QString program = QStringLiteral(ZAVO_E2E_UPDATE_PROGRAM);
const QString releaseServer = QStringLiteral(ZAVO_E2E_RELEASE_SERVER);
const QString updateTitle = QStringLiteral("^App updates$");

// Where the update window's commands sit in its 620 x 660 content: the check command at the end of the
// heading row, the zip download in the right half of the first row of buttons, the opening of the
// verified file in the right half of the row below it.
const QPoint checkCommand(536, 41);
const QPoint zipCommand(453, 418);
const QPoint openCommand(453, 456);

int clickInWindow(const E2EHarness& session, const QString& window, QPoint at) {
    return session.xdotool(
        {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// The top-level windows from bottom to top, as the window manager stacks them (xprop's hex ids).
QStringList stacking(const E2EHarness& session) {
    QProcess xprop;
    xprop.setProcessEnvironment(session.environment());
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    if (!xprop.waitForFinished(5000))
        return {};
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput()).section('#', 1);
    QStringList ids;
    for (const QString& id : text.split(',', Qt::SkipEmptyParts))
        ids.append(id.trimmed());
    return ids;
}

bool onTop(const E2EHarness& session, const QString& window) {
    const QString hex = "0x" + QString::number(window.toULongLong(), 16);
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(50))
        if (stacking(session).endsWith(hex))
            return true;
    return false;
}

// Zavo › Check updates… from the workspace window's menu bar: the menu opens on its title (a new window of
// the program), and its second item is the command. A click that opened nothing (a busy program) is
// given once more.
bool chooseCheckUpdates(const E2EHarness& session, const QString& workspace) {
    if (session.xdotool({"windowactivate", "--sync", workspace}) != 0)
        return false;
    const QStringList before = session.findWindowsByClass("^zavo$");
    const auto menuShown = [&] {
        for (const QString& window : session.findWindowsByClass("^zavo$"))
            if (!before.contains(window))
                return true;
        return false;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (clickInWindow(session, workspace, {24, 8}) != 0)
            return false;
        for (QDeadlineTimer deadline(8000); !deadline.hasExpired(); QThread::msleep(50)) {
            if (menuShown()) {
                // Shown is not yet grabbing the keyboard: a moment more.
                QThread::msleep(150);
                return session.xdotool({"key", "--delay", "60", "Down", "Down", "Return"}) == 0;
            }
        }
    }
    return false;
}

// Waits until `process` has printed a line starting with `prefix`; the rest of that line.
std::optional<QString> waitForLine(const E2EHarness& session, QProcess* process, const QString& prefix) {
    for (QDeadlineTimer deadline(15000); !deadline.hasExpired();) {
        for (const QString& line : session.output(process).split('\n'))
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        process->waitForReadyRead(50);
    }
    return std::nullopt;
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A zip archive of one file stored as it is, as the package target's archive holds its files.
QByteArray storedZip(const QByteArray& name, const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    QByteArray zip;
    const auto put = [&zip](quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            zip.append(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const auto header = [&](quint32 signature, bool central) {
        put(signature, 4);
        if (central)
            put(20, 2); // made by
        put(20, 2);     // needed to extract
        put(0, 2);      // flags
        put(0, 2);      // stored
        put(0, 4);      // time and date
        put(crc, 4);
        put(quint64(data.size()), 4);
        put(quint64(data.size()), 4);
        put(quint64(name.size()), 2);
        put(0, 2); // extra
        if (central) {
            put(0, 2); // comment
            put(0, 2); // disk
            put(0, 2); // internal attributes
            put(quint64(0100644) << 16, 4);
            put(0, 4); // offset of the local header
        }
        zip.append(name);
    };
    header(0x04034b50, false);
    zip.append(data);
    const qsizetype directory = zip.size();
    header(0x02014b50, true);
    const qsizetype directorySize = zip.size() - directory;
    put(0x06054b50, 4);
    put(0, 4);
    put(1, 2);
    put(1, 2);
    put(quint64(directorySize), 4);
    put(quint64(directory), 4);
    put(0, 2);
    return zip;
}

// The menu item opens one window and raises it when chosen again; closing it while the release service
// holds the check cancels the check, which the window shows when it comes back; a later check finds the
// release, whose zip is saved under the name typed into the save dialog, verified and handed to the
// desktop's opener.
TEST(AppUpdates, CheckCancelledByClosingThenDownloadSavedVerifiedAndOpened) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();

    // The package: a zip archive holding bytes that differ all along, so a shifted or truncated copy
    // cannot pass.
    QByteArray payload(300 * 1024, '\0');
    for (qsizetype index = 0; index < payload.size(); ++index)
        payload[index] = static_cast<char>((index * 131 + index / 977) & 0xff);
    const QByteArray package = storedZip("Zavo.app/payload", payload);
    const QString serverFolder = session.home() + "/release-service";
    ASSERT_TRUE(QDir().mkpath(serverFolder));
    QFile packageFile(serverFolder + "/package.zip");
    ASSERT_TRUE(packageFile.open(QIODevice::WriteOnly));
    packageFile.write(package);
    packageFile.close();
    QProcess* server =
        session.start(releaseServer, {serverFolder, packageFile.fileName(), "--hold-checks", "1"});
    const auto endpoint = waitForLine(session, server, "listening ");
    ASSERT_TRUE(endpoint.has_value()) << session.output(server).toStdString();

    // The opener the desktop would use: a stand-in first on the program's PATH that notes its arguments.
    const QString stubs = session.home() + "/stub-bin";
    const QString opened = session.home() + "/xdg-open.log";
    ASSERT_TRUE(QDir().mkpath(stubs));
    QFile opener(stubs + "/xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(opened) + "'\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = documentLogging();
    environment.insert("ZAVO_UPDATE_TEST_ENDPOINT", *endpoint);
    environment.insert("ZAVO_UPDATE_TEST_CA", serverFolder + "/authority.pem");
    environment.insert("PATH", stubs + ":" + qEnvironmentVariable("PATH"));
    QProcess* zavo = session.start(program, {}, environment);
    const auto workspace = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(workspace.has_value()) << session.output(zavo).toStdString();

    // The first choice opens the window, which starts a check; the service holds it.
    ASSERT_TRUE(chooseCheckUpdates(session, *workspace)) << session.output(zavo).toStdString();
    const auto window = session.waitForWindow(updateTitle, 15000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_TRUE(waitForLine(session, server, "held /api/release?channel=stable").has_value())
        << session.output(server).toStdString();
    qsizetype at = waitForLogLine(session, zavo, "update state checking");
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();

    // A second choice, with the workspace in front, raises the same window.
    ASSERT_TRUE(chooseCheckUpdates(session, *workspace)) << session.output(zavo).toStdString();
    at = waitForLogLine(session, zavo, "update window shown in state checking", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    EXPECT_TRUE(onTop(session, *window)) << stacking(session).join(' ').toStdString();
    EXPECT_EQ(session.findWindows(updateTitle), QStringList{*window});

    // Closing it cancels the held check; opening it again shows that, without a new check.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
    ASSERT_EQ(session.xdotool({"key", "alt+F4"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(updateTitle, 10000)) << session.output(zavo).toStdString();
    at = waitForLogLine(session, zavo, "update state cancelled", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    ASSERT_TRUE(chooseCheckUpdates(session, *workspace)) << session.output(zavo).toStdString();
    ASSERT_EQ(session.waitForWindow(updateTitle, 15000), window) << session.output(zavo).toStdString();
    at = waitForLogLine(session, zavo, "update window shown in state cancelled", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    EXPECT_FALSE(session.output(zavo).mid(at).contains("update state checking"));

    // The check command finds the release.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
    ASSERT_EQ(clickInWindow(session, *window, checkCommand), 0);
    at = waitForLogLine(session, zavo, "update state available", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString() << session.output(server).toStdString();

    // The zip, saved under a name typed into the save dialog.
    ASSERT_EQ(clickInWindow(session, *window, zipCommand), 0);
    const auto dialog = session.waitForWindow("^Save update download$", 15000);
    ASSERT_TRUE(dialog.has_value()) << session.output(zavo).toStdString();
    const QString downloads = session.home() + "/Downloads";
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString saved = downloads + "/typed-update.zip";
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *dialog}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+a"}), 0);
    ASSERT_EQ(session.xdotool({"type", "--delay", "20", saved}), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    at = waitForLogLine(session, zavo, "update state verified", at, 60000);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString() << session.output(server).toStdString();
    EXPECT_TRUE(session.output(server).contains("served /files/zavo.zip"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == package);
    EXPECT_EQ(file.permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"typed-update.zip"});

    // Opening re-verifies the file, unpacks it beside itself and hands that folder to the opener.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
    ASSERT_EQ(clickInWindow(session, *window, openCommand), 0);
    QString arguments;
    for (QDeadlineTimer deadline(15000); arguments.isEmpty() && !deadline.hasExpired(); QThread::msleep(50))
        arguments = readFile(opened).trimmed();
    ASSERT_FALSE(arguments.isEmpty()) << session.output(zavo).toStdString();
    const QUrl handed(arguments);
    const QString folder = downloads + "/typed-update";
    EXPECT_EQ(handed.isLocalFile() ? handed.toLocalFile() : arguments, folder) << arguments.toStdString();
    QFile unpacked(folder + "/Zavo.app/payload");
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_TRUE(unpacked.readAll() == payload);
    EXPECT_GE(waitForLogLine(session, zavo, "update state verifying", at), 0);
    EXPECT_FALSE(session.output(zavo).mid(at).contains("update state failed"))
        << session.output(zavo).toStdString();

    session.stop(zavo);
    session.stop(server);
}

} // namespace
} // namespace zavo::test

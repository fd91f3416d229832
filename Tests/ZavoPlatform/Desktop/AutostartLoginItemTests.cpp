/*
 * Checks the desktop entry that starts the program at login, from writing and removing it to
 * reading its status back. AutostartFixture supplies a temporary folder with a program file and an
 * entry path, and each test registers, alters or links the entry and then asks for the status. The
 * last test leaves files aside and checks the quoting of Exec lines in both directions.
 */
#include "Desktop/AutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zavo::platform {
namespace {

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Needs no set-up call: the constructor creates the program file, while the entry and its folders
// are left for registerItem to create. The temporary folder goes away with the fixture.
struct AutostartFixture {
    AutostartFixture() {
        // A program whose path needs quoting in an Exec line.
        program = folder.filePath(QStringLiteral("my \"tools\"/za$vo"));
        QDir().mkpath(QFileInfo(program).absolutePath());
        writeText(program, "#!/bin/sh\n");
        // The owner's execute bit makes the script count as a program that can be started.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Builds a new item on every call, so whatever one call leaves for the next has to be in the
    // entry file, not in memory.
    AutostartLoginItem item() const { return {entry(), program}; }
    QString entry() const { return folder.filePath(QStringLiteral("config/autostart/zavo.desktop")); }

    QTemporaryDir folder;
    QString program;
};

TEST(AutostartLoginItem, RegisteringWritesAnEntryThatStartsThisProgram) {
    AutostartFixture fixture;
    EXPECT_EQ(fixture.item().status(), LoginItemStatus::notRegistered);
    fixture.item().registerItem();
    EXPECT_EQ(fixture.item().status(), LoginItemStatus::enabled);
    fixture.item().unregisterItem();
    EXPECT_EQ(fixture.item().status(), LoginItemStatus::notRegistered);
    // Removing an entry that is already gone is no error.
    EXPECT_NO_THROW(fixture.item().unregisterItem());
}

TEST(AutostartLoginItem, EntriesSwitchedOffOrBrokenReadAsSuch) {
    const struct {
        const char* name;
        QByteArray extra;
        bool programExists;
        LoginItemStatus expected;
    } cases[] = {
        {"hidden by the desktop's settings", "Hidden=true\n", true, LoginItemStatus::requiresApproval},
        {"switched off", "X-GNOME-Autostart-enabled=false\n", true, LoginItemStatus::requiresApproval},
        {"program removed", "", false, LoginItemStatus::notFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutostartFixture fixture;
        fixture.item().registerItem();
        QFile entry(fixture.entry());
        ASSERT_TRUE(entry.open(QIODevice::Append));
        // The line is appended to an entry that registerItem wrote, so the rest stays valid and
        // the added key, or the removed program, is the sole cause of the status.
        entry.write(c.extra);
        entry.close();
        if (!c.programExists)
            QFile::remove(fixture.program);
        EXPECT_EQ(fixture.item().status(), c.expected);
    }
}

TEST(AutostartLoginItem, ALinkInTheEntrysPlaceIsReplacedNeverFollowed) {
    AutostartFixture fixture;
    const QString elsewhere = fixture.folder.filePath(QStringLiteral("elsewhere.desktop"));
    writeText(elsewhere, "[Desktop Entry]\nExec=/bin/true\n");
    QDir().mkpath(QFileInfo(fixture.entry()).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere, fixture.entry()));
    // The link's target is a readable entry, yet the status is notFound and not notRegistered,
    // since something does occupy the path.
    EXPECT_EQ(fixture.item().status(), LoginItemStatus::notFound);

    fixture.item().registerItem();
    EXPECT_EQ(fixture.item().status(), LoginItemStatus::enabled);
    EXPECT_FALSE(QFileInfo(fixture.entry()).isSymLink());
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("[Desktop Entry]\nExec=/bin/true\n"));
}

TEST(AutostartLoginItem, ExecLinesQuoteWhatTheDesktopWouldExpand) {
    // Two layers of escaping add up here. Quoting puts a backslash before a dollar sign,
    // backquote, double quote or backslash, and the entry file's string rules then double every
    // backslash. So a dollar sign gains two backslashes in front, and a single backslash becomes
    // four. A space needs only the surrounding quotes.
    const struct {
        QString program;
        QString exec;
    } cases[] = {
        {QStringLiteral("/usr/bin/zavo"), QStringLiteral("\"/usr/bin/zavo\"")},
        {QStringLiteral("/opt/my apps/zavo"), QStringLiteral("\"/opt/my apps/zavo\"")},
        {QStringLiteral("/a/$HOME/`x`"), QStringLiteral("\"/a/\\\\$HOME/\\\\`x\\\\`\"")},
        {QStringLiteral("/a\\b\"c"), QStringLiteral("\"/a\\\\\\\\b\\\\\"c\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(AutostartLoginItem::execLine(c.program), c.exec);
        EXPECT_EQ(AutostartLoginItem::programOfExecLine(c.exec), c.program);
    }
    // An unquoted program ends at the first space, so arguments are not taken as part of it.
    EXPECT_EQ(AutostartLoginItem::programOfExecLine(QStringLiteral("/usr/bin/zavo --flag")),
              QStringLiteral("/usr/bin/zavo"));
    // A missing closing quote gives no program rather than the text read so far.
    EXPECT_EQ(AutostartLoginItem::programOfExecLine(QStringLiteral("\"/unterminated")), QString());
}

} // namespace
} // namespace zavo::platform

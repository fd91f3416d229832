/*
 * Checks that unpacking an archive puts its contents in a new folder beside it, or fails and
 * leaves the surroundings as they were. zipOf turns a list of ZipEntry values into zip bytes and
 * writeZip saves them, while copyOf supplies a ready fixture. Results are compared by exact names
 * through entries, which lists one level, or tree, which walks them all; both include hidden
 * names, so a leftover working folder is noticed. The cancel test changes PATH, which belongs to
 * the whole process, and restores it once its thread has joined.
 */
#include "Desktop/ZipUnpacking.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zavo::platform {
namespace {

// One tebibyte, far above any archive used here, so the size bound plays no part where this is
// passed.
constexpr qint64 noLimit = qint64(1) << 40;

// A copy of a fixture archive in a fresh folder, named as the update window proposes it.
QString copyOf(const QTemporaryDir& folder, const char* fixture) {
    const QString archive = folder.filePath(QStringLiteral("zavo-2.0.0-build5.zip"));
    // ASSERT can only be used in functions returning void, so a failed copy is recorded here and
    // the test carries on.
    EXPECT_TRUE(
        QFile::copy(QStringLiteral(ZAVO_FIXTURES_DIR "/Update/") + QString::fromLatin1(fixture), archive));
    return archive;
}

QStringList entries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// Every path below `path`, links not followed, relative to it.
QStringList tree(const QString& path) {
    QStringList found;
    QDirIterator walk(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        found.append(QDir(path).relativeFilePath(walk.next()));
    // The iterator promises no order, so sorting is what makes the list comparable.
    found.sort();
    return found;
}

// One entry of a stored (uncompressed) zip written by the test itself, so that names and kinds no
// archiver would produce can be tried.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    // The entry's Unix type and permissions.
    quint32 mode = S_IFREG | 0644;
};

// Computes the checksum zip readers verify, bit by bit without a table. Subtracting the lowest bit
// from zero gives all ones or all zeros, so the polynomial is mixed in only when the bit shifted
// out was 1. Empty data gives 0, as the start value is inverted at the end.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds the archive in two strings at once: body takes each entry's header, name and data, and
// directory takes the matching central record. They are joined in that order and closed by the end
// record. Names are written as given, without checks, which is what lets the tests use paths and
// repeats of their choice.
QByteArray zipOf(const QList<ZipEntry>& list) {
    QByteArray body;
    QByteArray directory;
    // Writes the lowest bytes of the value first, as zip requires: 0x0314 in 2 bytes becomes 14
    // 03.
    const auto put = [](QByteArray& out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    for (const ZipEntry& entry : list) {
        // Has to be taken before anything of this entry is appended, because the central record
        // points to the start of the local header.
        const quint32 offset = static_cast<quint32>(body.size());
        const quint32 crc = crc32(entry.data);
        // These fields come in the same order in the local header and the central record, so one
        // function keeps the two in agreement.
        const auto common = [&](QByteArray& out) {
            put(out, 10, 2); // version needed
            put(out, 0, 2);  // flags
            put(out, 0, 2);  // stored
            put(out, 0, 2);  // time
            put(out, 0x5B8F, 2);
            put(out, crc, 4);
            // Compressed and uncompressed size are equal, since the data is stored as it is.
            put(out, static_cast<quint32>(entry.data.size()), 4);
            put(out, static_cast<quint32>(entry.data.size()), 4);
            put(out, static_cast<quint32>(entry.name.size()), 2);
            put(out, 0, 2); // extra
        };
        put(body, 0x04034B50, 4);
        common(body);
        body.append(entry.name).append(entry.data);

        put(directory, 0x02014B50, 4);
        put(directory, 0x0314, 2); // made on Unix
        common(directory);
        put(directory, 0, 2); // comment
        put(directory, 0, 2); // disk
        put(directory, 0, 2); // internal attributes
        // The upper half carries the Unix mode, the lower half the DOS attributes, where 0x10
        // marks a folder. A plain file of mode 0644 gives 0x81A40000, and a folder of mode 0755
        // gives 0x41ED0010.
        put(directory, (entry.mode << 16) | (S_ISDIR(entry.mode) ? 0x10 : 0), 4);
        put(directory, offset, 4);
        directory.append(entry.name);
    }
    QByteArray archive = body + directory;
    put(archive, 0x06054B50, 4);
    put(archive, 0, 4);
    // The number of entries is written twice, for this disk and for the whole archive, which are
    // the same in a single file.
    put(archive, static_cast<quint32>(list.size()), 2);
    put(archive, static_cast<quint32>(list.size()), 2);
    put(archive, static_cast<quint32>(directory.size()), 4);
    // The central directory starts right behind the body, so the body's size is its offset.
    put(archive, static_cast<quint32>(body.size()), 4);
    put(archive, 0, 2);
    return archive;
}

QString writeZip(const QString& path, const QList<ZipEntry>& list) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zipOf(list));
    return path;
}

// Returns the error's message, or an empty string when the unpacking succeeded. Exceptions of
// other types are not caught and fail the calling test.
QString failureOf(const QString& archive, qint64 largestTotal = noLimit) {
    try {
        unpackZipBesideIt(archive, largestTotal);
    } catch (const PlatformError& error) {
        return QString::fromStdString(error.message());
    }
    return {};
}

TEST(ZipUnpacking, UnpacksBesideTheArchiveIntoAFolderOfItsOwn) {
    QTemporaryDir folder;
    const QString archive = copyOf(folder, "package.zip");
    const QString first = unpackZipBesideIt(archive, noLimit);
    EXPECT_EQ(first, folder.filePath(QStringLiteral("zavo-2.0.0-build5")));
    EXPECT_EQ(entries(first), (QStringList{"Zavo.app", "ZavoInstaller.app"}));
    const QFileInfo installer(first + QStringLiteral("/ZavoInstaller.app/Contents/bin/zavo-installer"));
    // The program must still be executable, so the permissions stored in the archive have to
    // survive unpacking.
    EXPECT_TRUE(installer.isExecutable());
    // A second unpacking never mixes into the first folder.
    EXPECT_EQ(unpackZipBesideIt(archive, noLimit), folder.filePath(QStringLiteral("zavo-2.0.0-build5 2")));
    EXPECT_EQ(entries(folder.path()),
              (QStringList{"zavo-2.0.0-build5", "zavo-2.0.0-build5 2", "zavo-2.0.0-build5.zip"}));
}

// A saved name holding wildcard characters unpacks that file only, never another zip of the folder.
TEST(ZipUnpacking, UnpacksTheNamedFileWhateverCharactersItsNameHolds) {
    const struct {
        const char* name;
        const char* other;
    } cases[] = {
        {"Zavo [b].zip", "Zavo b.zip"},
        {"Zavo*.zip", "Zavo b.zip"},
        {"Zavo?.zip", "Zavo1.zip"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const QString name = QString::fromUtf8(row.name);
        // This other file has the name that the first one would match if it were read as a
        // pattern: [b] matches b, and both * and ? match the 1 or the letters there.
        writeZip(folder.filePath(QString::fromUtf8(row.other)), {{"other.txt", "other"}});
        const QString unpacked =
            unpackZipBesideIt(writeZip(folder.filePath(name), {{"mine.txt", "mine"}}), noLimit);
        EXPECT_EQ(unpacked, folder.filePath(QFileInfo(name).completeBaseName()));
        EXPECT_EQ(tree(unpacked), QStringList{"mine.txt"});
        const QString base = QFileInfo(name).completeBaseName();
        QStringList expected{QString::fromUtf8(row.other), name, base, base + QStringLiteral("/mine.txt")};
        // tree returns its paths sorted, so the hand-built list needs the same order.
        expected.sort();
        EXPECT_EQ(tree(folder.path()), expected);
    }
}

// Whatever an archive holds, the result is a clear error or a folder whose every entry lies inside it,
// and nothing beside the archive changes.
TEST(ZipUnpacking, HostileArchivesFailOrStayInsideTheirFolder) {
    QTemporaryDir outside;
    const QByteArray victim = QFile::encodeName(outside.path());
    // Where unpacking succeeds, parent references are dropped from the names: ../outside.txt lands
    // as outside.txt, and a/../../up.txt as a/up.txt. Rows with a link or with a file and a folder
    // competing for one name must fail as a whole, even though their first entries could be
    // written.
    const struct {
        const char* what;
        QList<ZipEntry> entries;
        QStringList unpacked; // empty: the unpacking fails
    } cases[] = {
        {"parent references",
         {{"inside.txt", "in"}, {"../outside.txt", "out"}, {"a/../../up.txt", "up"}},
         {"a", "a/up.txt", "inside.txt", "outside.txt"}},
        {"absolute path", {{victim + "/absolute.txt", "out"}}, {}},
        {"file through a link to an outside folder",
         {{"link", victim, S_IFLNK | 0777}, {"link/planted.txt", "out"}},
         {}},
        {"file through a relative link",
         {{"link", "../..", S_IFLNK | 0777}, {"link/planted.txt", "out"}},
         {}},
        {"a name twice", {{"same.txt", "first"}, {"same.txt", "second"}}, {"same.txt"}},
        {"a file then a folder of its name", {{"thing", "file"}, {"thing/", "", S_IFDIR | 0755}}, {}},
        {"a file then a file below its name", {{"thing", "file"}, {"thing/x", "below"}}, {}},
        {"a read-only folder then a failure",
         {{"locked/", "", S_IFDIR | 0555}, {"locked/f", "f"}, {"thing", "file"}, {"thing/x", "below"}},
         {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QTemporaryDir folder;
        const QString archive = writeZip(folder.filePath(QStringLiteral("zavo.zip")), row.entries);
        if (row.unpacked.isEmpty()) {
            EXPECT_FALSE(failureOf(archive).isEmpty());
            // Only the archive may remain. In the last row a folder of mode 0555 was already
            // unpacked, and its file cannot be deleted by an ordinary user until the folder is
            // made writable again.
            EXPECT_EQ(tree(folder.path()), QStringList{"zavo.zip"});
        } else {
            const QString unpacked = unpackZipBesideIt(archive, noLimit);
            EXPECT_EQ(tree(unpacked), row.unpacked);
            EXPECT_EQ(entries(folder.path()), (QStringList{"zavo", "zavo.zip"}));
            // Only the row with a repeated name has this file. There the first entry wins; in
            // other rows the open fails and the check is skipped.
            QFile kept(unpacked + QStringLiteral("/same.txt"));
            if (kept.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(kept.readAll(), QByteArray("first"));
            }
        }
        EXPECT_TRUE(tree(outside.path()).isEmpty());
    }
}

TEST(ZipUnpacking, DamagedOrOversizedArchivesFailLeavingNothingBehind) {
    QTemporaryDir folder;
    const QString archive = copyOf(folder, "package.zip");
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The end record and the directory sit at the end of a zip, so the first half alone cannot be
    // read as an archive.
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    EXPECT_THROW(unpackZipBesideIt(archive, noLimit), PlatformError);
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("zavo-2.0.0-build5.zip")});

    // Declaring 100 bytes: refused under a bound of 99 before anything is written, unpacked at 100.
    const QString sized = writeZip(folder.filePath(QStringLiteral("sized.zip")),
                                   {{"a.txt", QByteArray(60, 'a')}, {"b.txt", QByteArray(40, 'b')}});
    // Written with try instead of EXPECT_THROW because the domain and code of the error are
    // checked too, which tells the size refusal from other failures.
    try {
        unpackZipBesideIt(sized, 99);
        ADD_FAILURE() << "an archive over its bound was unpacked";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), zipUnpackDomain);
        EXPECT_EQ(error.code(), static_cast<int>(ZipUnpackFailure::tooLarge));
    }
    EXPECT_EQ(entries(folder.path()), (QStringList{"sized.zip", "zavo-2.0.0-build5.zip"}));
    EXPECT_EQ(tree(unpackZipBesideIt(sized, 100)), (QStringList{"a.txt", "b.txt"}));
}

// Hidden folders a killed run left beside a download go with the next unpacking there; one still in
// use (its lock held) and other hidden entries stay.
TEST(ZipUnpacking, RemovesFoldersAbandonedByAnEarlierRun) {
    QTemporaryDir folder;
    const QString abandoned = folder.filePath(QStringLiteral(".old [1].unpacking-AbC123"));
    ASSERT_TRUE(QDir().mkpath(abandoned + QStringLiteral("/contents/locked")));
    QFile(abandoned + QStringLiteral("/contents/locked/f")).open(QIODevice::WriteOnly);
    // Done after the file is created, since nothing can be added to the folder afterwards. It
    // makes the clean-up restore write permission before it can delete the file.
    ASSERT_EQ(::chmod(QFile::encodeName(abandoned + QStringLiteral("/contents/locked")).constData(), 0555),
              0);
    const QString live = folder.filePath(QStringLiteral(".other.unpacking-xyz789"));
    ASSERT_TRUE(QDir().mkpath(live));
    const int lock = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_DIRECTORY);
    // The lock belongs to this open descriptor, not to the process, so an attempt through another
    // descriptor is refused even within the same process. It has to be held until the unpacking
    // below has returned.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral(".settings"))));

    unpackZipBesideIt(writeZip(folder.filePath(QStringLiteral("zavo.zip")), {{"a.txt", "a"}}), noLimit);
    ::close(lock);
    EXPECT_EQ(entries(folder.path()),
              (QStringList{".other.unpacking-xyz789", ".settings", "zavo", "zavo.zip"}));
}

// A cancel ends the unpacking program at once and removes what it wrote. The program here is a stand-in
// that lists through the real one, writes a file and then waits far longer than the test.
TEST(ZipUnpacking, CancelEndsTheProgramAndRemovesItsFolder) {
    // Looked up before PATH changes; afterwards the search would find the script, which would then
    // call itself.
    const QString real = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    ASSERT_FALSE(real.isEmpty());
    QTemporaryDir programs;
    const QString pidFile = programs.filePath(QStringLiteral("pid"));
    QFile script(programs.filePath(QStringLiteral("unzip")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Calls with -Z, which only list, go to the real program. Otherwise the script writes a
    // partial file and then its process id, moved into place by a rename so that the file is
    // complete as soon as it exists. The final exec keeps that id for the sleep.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "[ \"$1\" = -Z ] && exec '%1' \"$@\"\n"
                                "mkdir -p contents && echo partial > contents/partial.txt\n"
                                "echo $$ > '%2.part' && mv '%2.part' '%2'\n"
                                "exec sleep 600\n")
                     .arg(real, pidFile)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The script's folder comes first, so it is found ahead of the real program, while the rest of
    // PATH still serves the commands the script uses.
    qputenv("PATH", QFile::encodeName(programs.path()) + ':' + path);

    QTemporaryDir folder;
    const QString archive = writeZip(folder.filePath(QStringLiteral("zavo.zip")), {{"a.txt", "a"}});
    const auto token = OperationCancellation::make();
    std::exception_ptr outcome;
    std::string reason;
    // Read by this thread while the other runs, hence atomic. The outcome and the reason need no
    // such care, as they are read only after the join.
    std::atomic<bool> ended = false;
    std::thread unpacking([&] {
        try {
            unpackZipBesideIt(archive, noLimit, token.get());
        } catch (const std::exception& error) {
            outcome = std::current_exception();
            reason = error.what();
        }
        ended = true;
    });
    // Cancels only once the program is running and has written its partial file. Watching ended as
    // well keeps an early failure from leaving this loop waiting forever.
    while (!ended && !QFileInfo::exists(pidFile))
        QThread::msleep(10);
    token->cancel();
    unpacking.join();
    // Restored before the first ASSERT, which could leave the test early with the changed PATH
    // still set.
    qputenv("PATH", path);

    ASSERT_TRUE(isCancellation(outcome)) << reason;
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    EXPECT_EQ(::kill(pid.readAll().trimmed().toInt(), 0), -1);
    // A result of -1 could also mean that the process exists but may not be signalled; ESRCH says
    // there is no such process.
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(entries(folder.path()), QStringList{"zavo.zip"});
}

} // namespace
} // namespace zavo::platform

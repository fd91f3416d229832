#include "Desktop/ZipUnpacking.h"
#include "Foundation/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zavo::platform {
namespace {

// A copy of a fixture archive in a fresh folder, named as the update window proposes it.
QString copyOf(const QTemporaryDir& folder, const char* fixture) {
    const QString archive = folder.filePath(QStringLiteral("zavo-2.0.0-build5.zip"));
    EXPECT_TRUE(
        QFile::copy(QStringLiteral(ZAVO_FIXTURES_DIR "/Update/") + QString::fromLatin1(fixture), archive));
    return archive;
}

QStringList entries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ZipUnpacking, UnpacksBesideTheArchiveIntoAFolderOfItsOwn) {
    QTemporaryDir folder;
    const QString archive = copyOf(folder, "package.zip");
    const QString first = unpackZipBesideIt(archive);
    EXPECT_EQ(first, folder.filePath(QStringLiteral("zavo-2.0.0-build5")));
    EXPECT_EQ(entries(first), (QStringList{"Zavo.app", "ZavoInstaller.app"}));
    const QFileInfo installer(first + QStringLiteral("/ZavoInstaller.app/Contents/bin/zavo-installer"));
    EXPECT_TRUE(installer.isExecutable());
    // A second unpacking never mixes into the first folder.
    EXPECT_EQ(unpackZipBesideIt(archive), folder.filePath(QStringLiteral("zavo-2.0.0-build5 2")));
    EXPECT_EQ(entries(folder.path()),
              (QStringList{"zavo-2.0.0-build5", "zavo-2.0.0-build5 2", "zavo-2.0.0-build5.zip"}));
}

TEST(ZipUnpacking, KeepsEveryEntryInsideItsFolder) {
    QTemporaryDir folder;
    const QString unpacked = unpackZipBesideIt(copyOf(folder, "escaping.zip"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("outside.txt"))));
    EXPECT_EQ(entries(folder.path()), (QStringList{"zavo-2.0.0-build5", "zavo-2.0.0-build5.zip"}));
    EXPECT_TRUE(entries(unpacked).contains(QStringLiteral("inside.txt")));
}

TEST(ZipUnpacking, DamagedArchiveFailsLeavingNothingBehind) {
    QTemporaryDir folder;
    const QString archive = copyOf(folder, "package.zip");
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    EXPECT_THROW(unpackZipBesideIt(archive), PlatformError);
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("zavo-2.0.0-build5.zip")});
}

} // namespace
} // namespace zavo::platform

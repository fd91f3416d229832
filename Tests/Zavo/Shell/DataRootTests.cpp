/*
 * Checks which data folder DataRoot::resolve gives for a base folder and a root name, and when it
 * throws DataRootError instead. The cases run against real files and folders in a QTemporaryDir
 * that each test makes for itself, so they share no state.
 */
#include "Shell/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zavo {
namespace {

TEST(DataRoot, RefusesRootsThatWouldLandOutsideAUsableFolder) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // A plain file that two cases below run into: one resolves to exactly this path, the other to
    // a folder beneath it.
    QFile blocker(temporary.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case {
        const char* name;
        QString base;
        QString root;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", QString(), "zavo.orvik.app", "no folder"},
        {"blank", QStringLiteral("  "), "zavo.orvik.app", "no folder"},
        {"relative", QStringLiteral("data/share"), "zavo.orvik.app", "not an absolute path"},
        {"dot", QStringLiteral("."), "zavo.orvik.app", "not an absolute path"},
        {"a file in the root's place", temporary.path(), "file", "blocked by a file"},
        {"below a file", temporary.filePath("file/deeper"), "zavo.orvik.app", "blocked by a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DataRoot::resolve(c.base, c.root);
            ADD_FAILURE() << "accepted";
        } catch (const DataRootError& error) {
            // Matching part of the message makes a refusal for the wrong reason fail too.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST(DataRoot, AcceptsExistingOrCreatableFoldersAndCreatesNothing) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // Three levels that don't exist yet: resolve must return the joined path and leave the disk
    // untouched.
    const QString missingBase = temporary.filePath("not/yet/there");
    EXPECT_EQ(DataRoot::resolve(missingBase, "zavo.orvik.app"), missingBase + "/zavo.orvik.app");
    EXPECT_FALSE(QDir(missingBase).exists());

    ASSERT_TRUE(QDir(temporary.path()).mkpath("share/zavo.orvik.app"));
    // The base's trailing slash must not double the separator in the result.
    EXPECT_EQ(DataRoot::resolve(temporary.filePath("share/"), "zavo.orvik.app"),
              temporary.filePath("share/zavo.orvik.app"));
}

TEST(DataRoot, RefusesFolderWithoutWriteAccess) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    QTemporaryDir temporary;
    ASSERT_TRUE(QDir(temporary.path()).mkdir("locked"));
    // Reading and entering stay allowed, so only the missing write permission can cause the
    // refusal.
    QFile::setPermissions(temporary.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(DataRoot::resolve(temporary.filePath("locked"), "zavo.orvik.app"), DataRootError);
    QFile::setPermissions(temporary.filePath("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace zavo

#include "History/ActionHistoryArchive.h"
#include "HistoryTestSupport.h"
#include "Storage/ProjectStore.h"
#include "Storage/ProjectStoreHistories.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zavo {
namespace {

namespace fs = std::filesystem;

// A small package written by an earlier build: a scene with text that needs escaping, a base image and
// a history with an image, one action and its navigation. Writing is deterministic, so what it loads
// to must write back to the same bytes, member by member, under the same fingerprint.
const fs::path pinned{test::fixturePath(QStringLiteral("Projects/Pinned.zavo")).toStdString()};
constexpr const char* pinnedFingerprint = "e7dd779de473ef8f1a5b01f3a1fbfb712e6fd00e3e5fa8c0f8114c4a2ec9172c";

TEST(ProjectStoredBytes, AnEarlierPackageLoadsAndWritesBackByteForByte) {
    const ProjectStore::Resources stored = ProjectStore::readResources(pinned);
    const ProjectSnapshot loaded = ProjectStore::load(pinned);
    EXPECT_EQ(loaded.sourceFingerprint, pinnedFingerprint);
    EXPECT_EQ(ProjectStore::fingerprint(pinned), pinnedFingerprint);

    const ProjectStore::Resources written = ProjectStore::package(loaded);
    ASSERT_EQ(written.size(), stored.size());
    for (const auto& [name, bytes] : stored) {
        ASSERT_TRUE(written.contains(name)) << name;
        EXPECT_TRUE(written.at(name) == bytes) << name;
    }

    QTemporaryDir folder;
    const fs::path copy = folder.path().toStdString() + "/Copy.zavo";
    EXPECT_EQ(ProjectStore::save(loaded, copy), pinnedFingerprint);
    EXPECT_EQ(ProjectStore::readResources(copy), stored);
}

TEST(ProjectStoredBytes, TheHistoryIsWrittenAsItsSortedDocument) {
    // The history member is written without building its document; it must still be that document's
    // sorted text, images and navigation included.
    const ProjectSnapshot loaded = ProjectStore::load(pinned);
    ASSERT_TRUE(loaded.history && loaded.history->navigation && !loaded.history->images.isEmpty());
    const QByteArray expected = ProjectStore::detail::encodeSorted(loaded.history->toJson());
    EXPECT_TRUE(ProjectStore::package(loaded).at("history.json") == expected);

    ActionHistoryArchive archive = *loaded.history;
    archive.navigation.reset();
    archive.images.append(HistoryImageResource{QUuid::createUuid(), test::smallPng()});
    EXPECT_EQ(ProjectStore::detail::encodeHistory(archive, loaded.scene, loaded.size),
              ProjectStore::detail::encodeSorted(archive.toJson()));
}

} // namespace
} // namespace zavo

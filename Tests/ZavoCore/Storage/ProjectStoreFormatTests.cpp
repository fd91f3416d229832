/*
 * Pins down the details of the package format that other code and existing projects depend on:
 * exact hash input, manifest text, neighbouring file names, size limits and error reasons. The
 * plain tests call ProjectStore on values in memory, while those based on PackageFolderTest start
 * from a tiny package on disk, alter it and read it again. Refusals are compared by their reason
 * text, so a package refused for the wrong cause also fails.
 */
#include "Foundation/CoreError.h"
#include "Foundation/PlatformError.h"
#include "Storage/ProjectStore.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace zavo {
namespace {

namespace fs = std::filesystem;

// Replaces an existing file, and binary mode keeps the byte count exact, which the size limit test
// relies on.
void writeFile(const fs::path& file, const QByteArray& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

// The package is not a complete project: its manifest holds just a version and its scene is an
// empty object. That is enough because the calls made on it inspect files without decoding a
// project.
struct PackageFolderTest : ::testing::Test {
    QTemporaryDir temporary;
    fs::path root{temporary.path().toStdString()};
    fs::path package = root / "A.zavo";

    void SetUp() override {
        fs::create_directory(package);
        writeFile(package / "manifest.json", "{\"formatVersion\":7}");
        writeFile(package / "scene.json", "{}");
    }
};

// Catches CoreError alone; another exception escapes and fails the test. The text returned on
// success cannot be mistaken for an empty reason.
std::string reasonOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CoreError& error) {
        return error.text();
    }
    return "(no error)";
}

TEST(ProjectStoreFormat, DigestAndFingerprintHashExactBytes) {
    EXPECT_EQ(ProjectStore::digest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const ProjectStore::Resources resources{{"manifest.json", "m"}, {"scene.json", "s"}};
    // The hash input runs through the five member names in sorted order, each followed by the hex
    // digest of its bytes or by the word "absent".
    const QByteArray stream = "base.pngabsentdesktop-history.jsonabsenthistory.jsonabsentmanifest.json" +
                              QByteArray::fromStdString(ProjectStore::digest("m")) + "scene.json" +
                              QByteArray::fromStdString(ProjectStore::digest("s"));
    EXPECT_EQ(ProjectStore::fingerprint(resources), ProjectStore::digest(stream));

    auto withExtra = resources;
    // A name outside the five known members does not enter the hash, so a stray file leaves the
    // fingerprint alone.
    withExtra["notes.txt"] = "ignored";
    EXPECT_EQ(ProjectStore::fingerprint(withExtra), ProjectStore::fingerprint(resources));
    auto changed = resources;
    changed["scene.json"] = "t";
    EXPECT_NE(ProjectStore::fingerprint(changed), ProjectStore::fingerprint(resources));
    auto added = resources;
    // An empty member is still present: it contributes the digest of zero bytes instead of
    // "absent".
    added["base.png"] = "";
    EXPECT_NE(ProjectStore::fingerprint(added), ProjectStore::fingerprint(resources));
}

TEST(ProjectStoreFormat, ManifestIsCompactWithSortedKeys) {
    ProjectStore::Manifest manifest;
    // The revision goes in as lower case with braces and must come out as upper case without them.
    // The whole number 1440 is written as 1440.0, and checksums that are not set leave no key
    // behind.
    manifest.revision = QUuid("{6f1c2b3a-0000-4000-8000-00000000000a}");
    manifest.width = 1440;
    manifest.height = 900.5;
    manifest.sceneSHA256 = "s";
    EXPECT_EQ(manifest.encoded(),
              "{\"formatVersion\":7,\"height\":900.5,\"revision\":\"6F1C2B3A-0000-4000-8000-"
              "00000000000A\",\"sceneSHA256\":\"s\",\"width\":1440.0}");
    manifest.baseSHA256 = "b";
    manifest.historySHA256 = "h";
    manifest.desktopHistorySHA256 = "d";
    const auto text = manifest.encoded().toStdString();
    std::vector<std::size_t> positions;
    // The keys are listed in sorted order, so their offsets in the text must rise.
    for (const char* key : {"baseSHA256", "desktopHistorySHA256", "formatVersion", "height", "historySHA256",
                            "revision", "sceneSHA256", "width"})
        positions.push_back(text.find(std::string("\"") + key + "\""));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text;

    const auto decoded = ProjectStore::Manifest::decode(manifest.encoded());
    EXPECT_EQ(decoded.revision, manifest.revision);
    EXPECT_EQ(decoded.width, 1440);
    EXPECT_EQ(decoded.desktopHistorySHA256, "d");
    // The version is read without looking at the other fields, so a newer format can be recognised
    // even when its remaining content makes no sense to this code.
    EXPECT_EQ(ProjectStore::Manifest::decodeVersion("{\"formatVersion\":8,\"width\":\"nonsense\"}"), 8);
    EXPECT_THROW(ProjectStore::Manifest::decodeVersion("{\"revision\":\"x\"}"), CoreError);
}

TEST(ProjectStoreFormat, NamesBesideThePackage) {
    // The last extension is replaced and earlier dots are kept; a trailing slash does not count as
    // part of the name.
    EXPECT_EQ(ProjectStore::backupURL("/p/X.zavo"), "/p/X.backup.zavo");
    EXPECT_EQ(ProjectStore::backupURL("/p/a.b.zavo/"), "/p/a.b.backup.zavo");
    EXPECT_EQ(ProjectStore::migrationBackupURL("/p/a.b.zavo", 5), "/p/a.b.v5.backup.zavo");
    // The time fields are zero-padded, so 5:06:07 becomes 050607, and the suffix is the first six
    // hex digits of the UUID in upper case.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    EXPECT_EQ(
        ProjectStore::conflictCopyName("/p/a.b.zavo", when, QUuid("{abcdef12-3456-4789-8abc-def012345678}")),
        "a.b Conflict 20260304-050607-ABCDEF.zavo");
}

TEST_F(PackageFolderTest, ReadsOnlyMembersWithinTheirLimits) {
    writeFile(package / ".hidden", "x");
    writeFile(package / "notes.txt", "x");
    const auto before = ProjectStore::readResources(package);
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(before.at("scene.json"), "{}");
    EXPECT_EQ(ProjectStore::fingerprint(package), ProjectStore::fingerprint(before));

    // The limit of 65,536 bytes is inclusive. Blanks are not a valid manifest, yet reading
    // succeeds, because this stage checks size and file kind and leaves parsing to later code.
    writeFile(package / "manifest.json", QByteArray(65'536, ' '));
    EXPECT_EQ(ProjectStore::readResources(package).at("manifest.json").size(), 65'536);
    writeFile(package / "manifest.json", QByteArray(65'537, ' '));
    EXPECT_EQ(reasonOf([&] { ProjectStore::readResources(package); }), "invalid resource manifest.json");
}

TEST_F(PackageFolderTest, RefusesLinksAndOddItems) {
    fs::create_directory_symlink(package, root / "Link.zavo");
    EXPECT_EQ(reasonOf([&] { ProjectStore::readResources(root / "Link.zavo"); }),
              "expected an ordinary project package");
    EXPECT_EQ(reasonOf([&] { ProjectStore::readResources(root / "Missing.zavo"); }),
              "expected an ordinary project package");

    // The link leads to an ordinary file with acceptable content, so the refusal must come from
    // the link itself.
    writeFile(root / "elsewhere.json", "{}");
    fs::remove(package / "scene.json");
    fs::create_symlink(root / "elsewhere.json", package / "scene.json");
    EXPECT_EQ(reasonOf([&] { ProjectStore::readResources(package); }), "invalid resource scene.json");

    fs::remove(package / "scene.json");
    fs::create_directory(package / "scene.json");
    EXPECT_EQ(reasonOf([&] { ProjectStore::readResources(package); }), "invalid resource scene.json");
}

TEST_F(PackageFolderTest, DestinationStateFollowsEveryChange) {
    const auto fresh = ProjectStore::destinationState(root / "New.zavo");
    // A missing package still has a state that records its parent folder, which sets it apart from
    // the blank missing() value.
    EXPECT_TRUE(fresh.parent.has_value());
    EXPECT_TRUE(fresh.isMissing());
    EXPECT_NE(fresh, ProjectDestinationState::missing());
    EXPECT_EQ(ProjectStore::destinationState(root / "New.zavo"), fresh);

    const auto first = ProjectStore::destinationState(package);
    ASSERT_TRUE(first.directory.has_value());
    EXPECT_EQ(first.resources.size(), 2u);
    EXPECT_EQ(ProjectStore::destinationState(package), first);
    // The same bytes are written again, so the state has to notice more than content. The pause
    // lets the file's timestamp move on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeFile(package / "scene.json", "{}");
    EXPECT_NE(ProjectStore::destinationState(package), first);

    EXPECT_EQ(reasonOf([&] { ProjectStore::destinationState("relative/A.zavo"); }),
              "expected a local project package");
    fs::create_directory_symlink(package, root / "Link.zavo");
    EXPECT_EQ(reasonOf([&] { ProjectStore::destinationState(root / "Link.zavo"); }),
              "expected an ordinary project package");
    EXPECT_THROW(ProjectStore::ordinaryDestinationExists(root / "Link.zavo"), CoreError);
    EXPECT_FALSE(ProjectStore::ordinaryDestinationExists(root / "New.zavo"));
    // An optional member is held to the same rule as a required one: if the name exists, it must
    // be an ordinary file.
    fs::create_directory(package / "base.png");
    EXPECT_EQ(reasonOf([&] { ProjectStore::destinationState(package); }), "invalid resource base.png");
}

TEST_F(PackageFolderTest, ModificationDateIsTheLatestOfFolderAndMembers) {
    const auto folderTime = fs::last_write_time(package);
    // Both members are set older than the folder, so the first date is the folder's own. Moving
    // the scene one hour past it must then shift the result by 3600 seconds.
    fs::last_write_time(package / "manifest.json", folderTime - std::chrono::hours(2));
    fs::last_write_time(package / "scene.json", folderTime - std::chrono::hours(1));
    const Date folderOnly = ProjectStore::modificationDate(package);
    fs::last_write_time(package / "scene.json", folderTime + std::chrono::hours(1));
    EXPECT_NEAR(ProjectStore::modificationDate(package).sinceReferenceDate - folderOnly.sinceReferenceDate,
                3600, 0.001);
    EXPECT_THROW(ProjectStore::modificationDate(root / "Missing.zavo"), PlatformError);
}

} // namespace
} // namespace zavo

/*
 * Checks how a project package stores a desktop history: a member file holding the archive as
 * JSON, and a manifest holding the member's SHA-256. desktopProject builds a valid snapshot, which
 * tests save and reload as a folder or turn into an in-memory map of file names to bytes. They
 * then alter the snapshot or that map and compare the reason of the failure. The manifest is
 * written back after each change to a map, so a damaged package reaches the check it is meant for.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistoryTestSupport.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"

#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Resources = ProjectStore::Resources;

constexpr const char* member = ProjectStore::desktopHistoryName;

QByteArray whitePng(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return SceneRenderer::encode(image);
}

// A desktop project on display 1 (64 x 48 points at scale 2) beside display 2.
ProjectSnapshot desktopProject() {
    Desk desk({1, 2});
    EXPECT_TRUE(desk.stroke({1, 2}, "Both"));
    EXPECT_TRUE(desk.stroke({2}, "Right"));
    ProjectSnapshot snapshot;
    // Size, base and archive have to agree: 64 x 48 points at scale 2 make the 128 x 96 pixel
    // base, and display 1, the chosen one, is archived with the same size in points.
    snapshot.size = {64, 48};
    snapshot.revision = QUuid::createUuid();
    snapshot.base = whitePng(128, 96);
    snapshot.desktopHistory = std::make_shared<const DesktopHistoryArchive>(
        desk->archive(1, {{1, "Built-in"}, {2, "Beside"}}, {{1, {64, 48}}, {2, {40, 30}}}, {{1, 2.0}}));
    return snapshot;
}

// Returns the same kind of map that package produces, keyed by file name, so the helpers below
// work on saved and in-memory packages alike.
Resources readFolder(const fs::path& folder) {
    Resources resources;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        resources[entry.path().filename().string()] = QByteArray::fromStdString(bytes);
    }
    return resources;
}

ProjectStore::Manifest manifestOf(const Resources& resources) {
    return ProjectStore::Manifest::decode(resources.at(ProjectStore::manifestName));
}

void setManifest(Resources& resources, const ProjectStore::Manifest& manifest) {
    resources[ProjectStore::manifestName] = manifest.encoded();
}

// The package with its member rewritten and its checksum kept matching.
Resources withMember(Resources resources, const QByteArray& text) {
    resources[member] = text;
    ProjectStore::Manifest manifest = manifestOf(resources);
    // Without the new digest the load would stop at the checksum, and the content of the member
    // would not be what fails.
    manifest.desktopHistorySHA256 = ProjectStore::digest(text);
    setManifest(resources, manifest);
    return resources;
}

bool sortedThroughout(const Json& value) {
    if (value.is_array())
        return std::all_of(value.begin(), value.end(), sortedThroughout);
    if (!value.is_object())
        return true;
    // No key sorts before the empty string, so the first one passes. Nested values have to be
    // sorted as well, down to the scalars, which end the recursion.
    std::string previous;
    for (const auto& [key, element] : value.items()) {
        if (key < previous || !sortedThroughout(element))
            return false;
        previous = key;
    }
    return true;
}

TEST(DesktopHistoryStore, ASavedDesktopProjectReopensAndSavesTheSameMember) {
    QTemporaryDir temporary;
    const fs::path root = temporary.path().toStdString();
    const ProjectSnapshot snapshot = desktopProject();
    ProjectStore::save(snapshot, root / "First.zavo");
    const ProjectSnapshot reopened = ProjectStore::load(root / "First.zavo");
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_TRUE(reopened.desktopHistory);
    EXPECT_EQ(*reopened.desktopHistory, *snapshot.desktopHistory);
    ProjectStore::save(reopened, root / "Second.zavo");

    const Resources first = readFolder(root / "First.zavo");
    const Resources second = readFolder(root / "Second.zavo");
    // Equal bytes and not just equal values, so saving an unchanged project again gives the same
    // checksum.
    EXPECT_EQ(first.at(member), second.at(member));
    EXPECT_EQ(manifestOf(first).desktopHistorySHA256, ProjectStore::digest(first.at(member)));

    // Every object's keys are sorted (the parsed document keeps them in the order they were written).
    const Json document = json::parse(first.at(member), "test");
    std::vector<std::string> rootKeys;
    for (const auto& [key, value] : document.items())
        rootKeys.push_back(key);
    EXPECT_EQ(rootKeys, (std::vector<std::string>{"actions", "chosenDisplayID", "currentVersionID",
                                                  "displays", "navigation", "schemaVersion", "versions"}));
    EXPECT_TRUE(sortedThroughout(document));
}

TEST(DesktopHistoryStore, TheChosenDisplayMustFitTheCanvasAndTheBase) {
    ProjectSnapshot snapshot = desktopProject();
    // A base at one pixel per point is accepted although the archive says scale 2. One of 100 x 96
    // is not: 100 / 64 is about 1.56, while 96 / 48 is 2.
    snapshot.base = whitePng(64, 48);
    EXPECT_EQ(failureOf([&] { ProjectStore::package(snapshot); }), "ok");
    snapshot.base = whitePng(100, 96);
    EXPECT_EQ(failureOf([&] { ProjectStore::package(snapshot); }), "base dimensions do not match canvas");
    // With the base gone, the display check is the one left to fail: display 1 is archived as 64 x
    // 48 and the canvas is now 40 x 30.
    snapshot.base.reset();
    snapshot.size = {40, 30};
    EXPECT_EQ(failureOf([&] { ProjectStore::package(snapshot); }),
              "desktop display dimensions do not match canvas");

    // Read back, a member whose chosen display is another size is refused the same way.
    const Resources valid = ProjectStore::package(desktopProject());
    Json document = json::parse(valid.at(member), "test");
    // Display 2 exists in the archive but is 40 x 30, against a canvas of 64 x 48.
    document["chosenDisplayID"] = 2;
    const Resources moved = withMember(valid, json::dumpBytes(document));
    EXPECT_EQ(failureOf([&] { ProjectStore::decodeResources(moved); }),
              "desktop display dimensions do not match canvas");
}

TEST(DesktopHistoryStore, RefusesDamagedMembersAndChecksums) {
    const Resources valid = ProjectStore::package(desktopProject());
    const auto withManifest = [&](auto change) {
        Resources resources = valid;
        // The manifest is decoded before the change, so a case may erase the member and still keep
        // its checksum in the manifest.
        ProjectStore::Manifest manifest = manifestOf(resources);
        change(manifest, resources);
        setManifest(resources, manifest);
        return resources;
    };
    Json orphaned = json::parse(valid.at(member), "test");
    Json orphan = orphaned["actions"][0];
    // A copy of a real action under an identifier that no group lists.
    orphan["action"]["id"] = json::uuid(uuid(9));
    orphaned["actions"].push_back(orphan);
    Json pixelScale = json::parse(valid.at(member), "test");
    pixelScale["displays"][0]["pixelScale"] = 16.5;

    // Cases built by withMember carry a matching checksum, so they get as far as decoding or
    // validating the archive. The other failing cases leave the member's bytes alone or drop it,
    // and break its agreement with the manifest.
    const struct {
        const char* name;
        Resources resources;
        std::string expected;
    } cases[] = {
        {"valid", valid, "ok"},
        {"wrong checksum",
         withManifest([](auto& manifest, auto&) { manifest.desktopHistorySHA256 = std::string(64, '0'); }),
         "desktop history checksum does not match"},
        {"missing checksum",
         withManifest([](auto& manifest, auto&) { manifest.desktopHistorySHA256.reset(); }),
         "desktop history checksum does not match"},
        {"orphan checksum", withManifest([](auto&, Resources& resources) { resources.erase(member); }),
         "desktop history checksum does not match"},
        {"format 5", withManifest([](auto& manifest, auto&) { manifest.formatVersion = 5; }),
         "legacy project cannot contain action history"},
        {"nested past the limit", withMember(valid, QByteArray(300, '[') + QByteArray(300, ']')),
         "malformed desktop history archive"},
        {"not an archive", withMember(valid, "{\"schemaVersion\":1}"), "malformed desktop history archive"},
        {"orphan action", withMember(valid, json::dumpBytes(orphaned)),
         "desktop history exceeds action budget or contains orphan actions"},
        {"pixel scale 16.5", withMember(valid, json::dumpBytes(pixelScale)),
         "invalid archived display pixel scale"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { ProjectStore::decodeResources(c.resources); }), c.expected) << c.name;
}

TEST(DesktopHistoryStore, AnArchiveThatFailsItsChecksIsNotWritten) {
    QTemporaryDir temporary;
    const fs::path target = fs::path(temporary.path().toStdString()) / "Project.zavo";
    ProjectSnapshot snapshot = desktopProject();
    // The snapshot holds its archive as const, so the test edits a copy and puts a new pointer in
    // place.
    DesktopHistoryArchive archive = *snapshot.desktopHistory;
    archive.actions.front().action.imageEdit = HistoryImageEdit::rotateClockwise();
    snapshot.desktopHistory = std::make_shared<const DesktopHistoryArchive>(std::move(archive));
    EXPECT_EQ(failureOf([&] { ProjectStore::save(snapshot, target); }), "invalid desktop image action");
    // The failure has to come before the target appears, or a broken package would be left behind.
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
} // namespace zavo

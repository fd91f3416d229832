/*
 * Tests whole saves and loads: what a package contains, which damaged packages are refused, how
 * backups rotate and what happens when someone else touches the destination. Most tests save
 * snapshots through ProjectStore and then inspect the folder with their own readers, so the code
 * under test does not vouch for itself. The fingerprint returned by one save is handed to the next
 * as the expected state; a mismatch diverts the work to a conflict copy. Exact listings of the
 * folder show that no stage or stray copy remains, and fault hooks step in at chosen moments of a
 * save.
 */
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace zavo {
namespace {

namespace fs = std::filesystem;
using Resources = ProjectStore::Resources;

QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return SceneRenderer::encode(image);
}

// The base has the same pixel size as the canvas, since packaging rejects a mismatch. Each call
// also draws a new revision, so equal mark counts do not mean equal packages.
ProjectSnapshot snapshotWith(int marks, bool withBase = true) {
    QList<Mark> list;
    for (int index = 0; index < marks; ++index)
        list.append(Mark(Tool::rectangle, {{1.0 + index, 2}, {30, 40.5}}, {},
                         InkStyle({1, 0, 0, 1}, 4, 18, false, "Helvetica"), 1));
    ProjectSnapshot snapshot;
    snapshot.scene = Scene(list, {});
    snapshot.size = {64, 48};
    snapshot.revision = QUuid::createUuid();
    if (withBase)
        snapshot.base = pngOf(64, 48);
    return snapshot;
}

// Reads every entry without the checks ProjectStore applies, so damaged packages and unknown files
// can be compared byte for byte.
Resources readFolder(const fs::path& folder) {
    Resources resources;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        resources[entry.path().filename().string()] = QByteArray::fromStdString(bytes);
    }
    return resources;
}

// Overwrites members of the same name but leaves other files in the folder, so a caller that needs
// an exact package removes the old one first or supplies every member.
void writeFolder(const fs::path& folder, const Resources& resources) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : resources)
        std::ofstream(folder / name, std::ios::binary).write(bytes.constData(), bytes.size());
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

Json manifestOf(const Resources& resources) {
    return Json::parse(resources.at("manifest.json").toStdString());
}

// Leaves the checksums as they are; a caller that changes a member must also update its checksum,
// unless the mismatch is wanted.
void setManifest(Resources& resources, const Json& manifest) {
    resources["manifest.json"] = QByteArray::fromStdString(manifest.dump());
}

// The message of what `body` throws; empty when it succeeds.
std::string messageOf(const std::function<void()>& body) {
    // Exceptions outside the ZavoError family are not caught and fail the test.
    try {
        body();
    } catch (const ZavoError& error) {
        return error.what();
    }
    return {};
}

struct StoreTest : ::testing::Test {
    QTemporaryDir temporary;
    fs::path root{temporary.path().toStdString()};
    fs::path target = root / "Project.zavo";
    // Several tests end with a hook still set whose captured locals are gone, so it has to be
    // cleared before another test saves.
    void TearDown() override { ProjectPackageDirectory::setFaultHook({}); }
};

TEST_F(StoreTest, WritesOnlyTheMembersASnapshotHas) {
    const auto plain = ProjectStore::package(snapshotWith(2, false));
    EXPECT_EQ(plain.size(), 2u);
    std::vector<std::string> keys;
    const Json plainManifest = manifestOf(plain);
    for (const auto& [key, value] : plainManifest.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"formatVersion", "height", "revision", "sceneSHA256", "width"}));
    EXPECT_EQ(manifestOf(plain)["formatVersion"], 7);

    const auto snapshot = snapshotWith(1);
    const auto withBase = ProjectStore::package(snapshot);
    EXPECT_EQ(withBase.at("base.png"), *snapshot.base);
    EXPECT_EQ(manifestOf(withBase)["baseSHA256"], ProjectStore::digest(*snapshot.base));
    // Every object of the scene is written with sorted keys.
    const std::string scene = withBase.at("scene.json").toStdString();
    // The raw text is compared because the order of keys in the written bytes is what matters
    // here.
    EXPECT_LT(scene.find("\"allowsRepeatedArrowNumbers\""), scene.find("\"layerOrder\""));
    EXPECT_LT(scene.find("\"layerOrder\""), scene.find("\"marks\""));
    EXPECT_LT(scene.find("\"id\""), scene.find("\"points\""));

    auto wrongBase = snapshot;
    // One pixel too narrow: 63 against a canvas of 64. The refusal comes while the package is
    // still in memory, before a folder is involved.
    wrongBase.base = pngOf(63, 48);
    EXPECT_EQ(messageOf([&] { ProjectStore::package(wrongBase); }),
              "The project is damaged or unsupported: base dimensions do not match canvas");
}

TEST_F(StoreTest, BaseMayMatchTheChosenDisplayAtItsScale) {
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    // A display of 1440 by 900 points at scale 2 gives 2880 by 1800 pixels, which the image
    // matches. One column fewer fails, and without a display the image has to match the canvas
    // itself.
    const ProjectStore::DisplayPixels display{1440, 900, 2};
    ProjectStore::validateBaseDimensions(image, {1440, 900}, display);
    EXPECT_THROW(ProjectStore::validateBaseDimensions(image.copy(0, 0, 2879, 1800), {1440, 900}, display),
                 CoreError);
    EXPECT_THROW(ProjectStore::validateBaseDimensions(image, {1440, 900}, std::nullopt), CoreError);
    ProjectStore::validateBaseDimensions(QImage(3, 2, QImage::Format_ARGB32), {3, 2}, std::nullopt);
    // The canvas is 1 by 1, so this passes through the display alone: 1.2 times 2.5 gives 3 pixels
    // a side.
    ProjectStore::validateBaseDimensions(QImage(3, 3, QImage::Format_ARGB32), {1, 1},
                                         ProjectStore::DisplayPixels{1.2, 1.2, 2.5});
}

TEST_F(StoreTest, LoadRefusesDamagedOrForeignPackages) {
    const Resources valid = ProjectStore::package(snapshotWith(1));
    // Each case starts from a fresh copy of the valid package. The manifest is written back after
    // the change has run, so one closure can alter a member and its checksum together.
    const auto withManifest = [&](auto change) {
        Resources resources = valid;
        Json manifest = manifestOf(resources);
        change(manifest, resources);
        setManifest(resources, manifest);
        return resources;
    };
    const auto sceneWithout = [&](const char* key, int version) {
        return withManifest([=](Json& manifest, Resources& resources) {
            Json scene = Json::parse(resources.at("scene.json").toStdString());
            scene.erase(key);
            resources["scene.json"] = QByteArray::fromStdString(scene.dump());
            // The checksum is renewed so that loading gets past the integrity check and reaches
            // the check for the missing key.
            manifest["sceneSHA256"] = ProjectStore::digest(resources["scene.json"]);
            manifest["formatVersion"] = version;
        });
    };
    struct Case {
        const char* name;
        Resources resources;
        std::string message;
    };
    const std::string damaged = "The project is damaged or unsupported: ";
    // Apart from the defect under test each package stays sound, so the exact message shows which
    // check stopped it. The version 5 package with a history file, for example, carries the right
    // checksum for that file and can be refused for its format alone.
    const Case cases[] = {
        {"oversized manifest",
         withManifest([](Json& m, Resources&) { m["padding"] = std::string(65'537, ' '); }),
         damaged + "invalid resource manifest.json"},
        {"format 8", withManifest([](Json& m, Resources&) { m["formatVersion"] = 8; }),
         "This project uses format 8. Open it with a newer version of Zavo."},
        {"format 0", withManifest([](Json& m, Resources&) { m["formatVersion"] = 0; }),
         damaged + "unsupported older format"},
        {"no version", withManifest([](Json& m, Resources&) { m.erase("formatVersion"); }),
         damaged + "invalid manifest"},
        {"upper-case checksum", withManifest([](Json& m, Resources&) {
             // The digits are the same and just their case differs, so checksums are compared as
             // exact text.
             m["sceneSHA256"] =
                 QString::fromStdString(m["sceneSHA256"].get<std::string>()).toUpper().toStdString();
         }),
         damaged + "scene checksum does not match"},
        {"legacy with history", withManifest([](Json& m, Resources& r) {
             m["formatVersion"] = 5;
             r["history.json"] = "{}";
             m["historySHA256"] = ProjectStore::digest("{}");
         }),
         damaged + "legacy project cannot contain action history"},
        {"legacy naming history", withManifest([](Json& m, Resources&) {
             // The manifest names a history checksum but there is no history file; the mention
             // alone is enough to refuse an old format.
             m["formatVersion"] = 5;
             m["historySHA256"] = ProjectStore::digest("{}");
         }),
         damaged + "legacy project cannot contain action history"},
        {"history without checksum", withManifest([](Json&, Resources& r) { r["history.json"] = "{}"; }),
         damaged + "history checksum does not match"},
        {"checksum without base", withManifest([](Json&, Resources& r) { r.erase("base.png"); }),
         damaged + "base image checksum does not match"},
        {"no scene", withManifest([](Json&, Resources& r) { r.erase("scene.json"); }),
         damaged + "missing manifest or scene"},
        {"version 2 without layer order", sceneWithout("layerOrder", 2),
         damaged + "missing scene layer order"},
    };
    for (const auto& c : cases) {
        const fs::path folder = root / (std::string(c.name) + ".zavo");
        writeFolder(folder, c.resources);
        EXPECT_EQ(messageOf([&] { ProjectStore::load(folder); }), c.message) << c.name;
    }

    // A symbolic link in place of the scene member.
    const fs::path linked = root / "linked.zavo";
    writeFolder(linked, valid);
    // The bytes behind the link are the valid scene, so the checksum would match; the link is what
    // gets refused.
    fs::rename(linked / "scene.json", root / "scene-elsewhere.json");
    fs::create_symlink(root / "scene-elsewhere.json", linked / "scene.json");
    EXPECT_EQ(messageOf([&] { ProjectStore::load(linked); }), damaged + "invalid resource scene.json");

    // The oldest format may leave the layer order out.
    const fs::path oldest = root / "oldest.zavo";
    // The same omission is refused at version 2 in the table above, which places the boundary
    // between versions 1 and 2.
    writeFolder(oldest, sceneWithout("layerOrder", 1));
    EXPECT_EQ(ProjectStore::load(oldest).scene.marks().size(), 1);
}

TEST_F(StoreTest, SavesRotateTheBackup) {
    const auto first = snapshotWith(1);
    const std::string firstPrint = ProjectStore::save(first, target);
    // A first save has nothing to preserve, so no backup appears.
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Project.zavo"}));
    const auto loaded = ProjectStore::load(target);
    EXPECT_EQ(loaded.sourceFingerprint, firstPrint);
    EXPECT_EQ(loaded.scene, first.scene);
    EXPECT_EQ(loaded.base, first.base);
    EXPECT_EQ(loaded.revision, first.revision);
    EXPECT_EQ(ProjectStore::load(target).sourceFingerprint, firstPrint);

    const auto second = snapshotWith(2);
    // Passing the fingerprint of the previous save states what the target should still hold; the
    // package it replaces becomes the backup.
    const std::string secondPrint = ProjectStore::save(second, target, std::nullopt, firstPrint);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Project.zavo", "Project.backup.zavo"}));
    EXPECT_EQ(ProjectStore::load(target).sourceFingerprint, secondPrint);
    EXPECT_EQ(ProjectStore::fingerprint(root / "Project.backup.zavo"), firstPrint);

    const std::string thirdPrint = ProjectStore::save(snapshotWith(3), target, std::nullopt, secondPrint);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Project.zavo", "Project.backup.zavo"}));
    EXPECT_EQ(ProjectStore::fingerprint(target), thirdPrint);
    // One generation is kept: the second package takes the backup's place and the first is gone.
    EXPECT_EQ(ProjectStore::fingerprint(root / "Project.backup.zavo"), secondPrint);

    // Only the last extension gives way to the backup's.
    const fs::path dotted = root / "a.b.zavo";
    ProjectStore::save(first, dotted);
    // No fingerprint is given, so the save replaces the package without comparing it with an
    // earlier state.
    ProjectStore::save(second, dotted);
    EXPECT_TRUE(fs::is_directory(root / "a.b.backup.zavo"));
}

TEST_F(StoreTest, OutsideChangesGoToAConflictCopy) {
    const std::string print = ProjectStore::save(snapshotWith(1), target);
    ProjectStore::save(snapshotWith(1), target, std::nullopt, print);
    const auto original = readFolder(target);
    const auto backup = readFolder(ProjectStore::backupURL(target));

    // Another program rewrote the scene after we read the package.
    Resources edited = ProjectStore::package(snapshotWith(4));
    // The outsider's package is valid in itself, so the save is turned away for its fingerprint
    // and not for damage.
    writeFolder(target, edited);
    const auto before = readFolder(target);
    std::string message =
        messageOf([&] { ProjectStore::save(snapshotWith(2), target, std::nullopt, print); });
    const std::string lead = "The original project changed externally. Your work was saved as ";
    ASSERT_TRUE(message.starts_with(lead)) << message;
    // The file name sits between the fixed lead and the final full stop, hence the one character
    // taken off the length.
    const std::string copy = message.substr(lead.size(), message.size() - lead.size() - 1);
    EXPECT_TRUE(QRegularExpression("^Project Conflict \\d{8}-\\d{6}-[0-9A-F]{6}\\.zavo$")
                    .match(QString::fromStdString(copy))
                    .hasMatch())
        << copy;
    // Neither the outsider's package nor the backup may change: the conflict adds one new name and
    // touches nothing else.
    EXPECT_EQ(readFolder(target), before);
    EXPECT_EQ(readFolder(ProjectStore::backupURL(target)), backup);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Project.zavo", "Project.backup.zavo", copy}));
    EXPECT_EQ(ProjectStore::load(root / copy).scene.marks().size(), 2);

    // The package went away after it was opened.
    fs::remove_all(target);
    // A missing target also differs from the expected fingerprint. The work goes to a conflict
    // copy and the deleted package is not brought back under its old name.
    message = messageOf([&] { ProjectStore::save(snapshotWith(2), target, std::nullopt, print); });
    EXPECT_TRUE(message.starts_with("The original project changed externally.")) << message;
    EXPECT_FALSE(fs::exists(target));

    // A state taken before someone created the package.
    const fs::path fresh = root / "Fresh.zavo";
    // The state says that nothing exists at this path, so the package saved on the next line makes
    // it stale even though no fingerprint is passed.
    const auto state = ProjectStore::destinationState(fresh);
    ProjectStore::save(snapshotWith(1), fresh);
    message =
        messageOf([&] { ProjectStore::save(snapshotWith(2), fresh, std::nullopt, std::nullopt, state); });
    EXPECT_TRUE(message.starts_with("The original project changed externally.")) << message;
    EXPECT_EQ(ProjectStore::load(fresh).scene.marks().size(), 1);
}

// Without a fingerprint, a caller may give the modification date it saw; a millisecond is tolerated.
TEST_F(StoreTest, AnExpectedModificationDateMustStillHold) {
    ProjectStore::save(snapshotWith(1), target);
    const double seen = ProjectStore::modificationDate(target).sinceReferenceDate;
    const auto saveSeeing = [&](double date) {
        return messageOf([&] { ProjectStore::save(snapshotWith(2), target, Date{date}); });
    };
    // Two milliseconds off is a conflict, while 0.9 milliseconds is within the tolerance. The
    // refused save has to come first: it leaves the target's date alone, so `seen` is still valid
    // for the second call.
    EXPECT_TRUE(saveSeeing(seen - 0.002).starts_with("The original project changed externally."));
    EXPECT_EQ(ProjectStore::load(target).scene.marks().size(), 1);
    EXPECT_EQ(saveSeeing(seen + 0.0009), "");
    EXPECT_EQ(ProjectStore::load(target).scene.marks().size(), 2);
}

TEST_F(StoreTest, OlderFormatsKeepAMigrationBackup) {
    // A version-5 package as an earlier release wrote it.
    Resources legacy = ProjectStore::package(snapshotWith(1));
    // Changing just the version keeps the scene checksum valid, so the package passes as a sound
    // older one.
    Json manifest = manifestOf(legacy);
    manifest["formatVersion"] = 5;
    setManifest(legacy, manifest);
    writeFolder(target, legacy);
    const fs::path migration = root / "Project.v5.backup.zavo";

    const auto print = ProjectStore::save(snapshotWith(2), target);
    // The migration backup holds the old package byte for byte, under a name that carries its
    // version.
    EXPECT_EQ(readFolder(migration), legacy);
    EXPECT_EQ(manifestOf(readFolder(target))["formatVersion"], 7);
    // This save starts from version 7. It rotates the ordinary backup, which drops the old package
    // from there, while the migration backup stays.
    ProjectStore::save(snapshotWith(3), target, std::nullopt, print);
    EXPECT_EQ(namesIn(root),
              (std::set<std::string>{"Project.zavo", "Project.backup.zavo", "Project.v5.backup.zavo"}));

    // A repeated save while the target is still at version 5 reuses an identical migration backup...
    fs::remove_all(target);
    // Removing the ordinary backup as well means that just the migration backup can affect the
    // next save.
    fs::remove_all(ProjectStore::backupURL(target));
    writeFolder(target, legacy);
    ProjectStore::save(snapshotWith(2), target);
    EXPECT_EQ(readFolder(migration), legacy);

    // ...and refuses to replace a different one.
    fs::remove_all(target);
    fs::remove_all(ProjectStore::backupURL(target));
    writeFolder(target, legacy);
    fs::remove_all(migration);
    // This package is perfectly valid but has different content, so the refusal rests on the
    // difference and not on damage.
    writeFolder(migration, ProjectStore::package(snapshotWith(5)));
    const auto held = readFolder(migration);
    EXPECT_EQ(messageOf([&] { ProjectStore::save(snapshotWith(2), target); }),
              CoreError::protectedBackup().message());
    // The refusal comes before anything is replaced: both packages keep their bytes and no
    // ordinary backup has been created.
    EXPECT_EQ(readFolder(target), legacy);
    EXPECT_EQ(readFolder(migration), held);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Project.zavo", "Project.v5.backup.zavo"}));
}

TEST_F(StoreTest, RefusesToReplaceWhatItCannotVerify) {
    const auto print = ProjectStore::save(snapshotWith(1), target);
    ProjectStore::save(snapshotWith(2), target, std::nullopt, print);
    const fs::path backup = ProjectStore::backupURL(target);

    // A backup holding something else, or one that no longer verifies, is protected.
    std::ofstream(backup / "notes.txt") << "mine";
    // An unknown file does not affect a fingerprint, yet it must block the rotation, because
    // replacing the backup would delete it.
    EXPECT_EQ(messageOf([&] { ProjectStore::save(snapshotWith(3), target); }),
              CoreError::protectedBackup().message());
    fs::remove(backup / "notes.txt");
    // The added blank leaves the JSON readable but breaks the scene checksum, so the backup can no
    // longer be verified.
    std::ofstream(backup / "scene.json", std::ios::app) << " ";
    EXPECT_EQ(messageOf([&] { ProjectStore::save(snapshotWith(3), target); }),
              CoreError::protectedBackup().message());
    // With the backup gone, the next refusal can come from the target alone.
    fs::remove_all(backup);

    // An existing package that fails its checks is not replaced.
    std::ofstream(target / "scene.json", std::ios::app) << " ";
    const auto damaged = readFolder(target);
    EXPECT_EQ(messageOf([&] { ProjectStore::save(snapshotWith(3), target); }),
              "The project is damaged or unsupported: scene checksum does not match");
    // A damaged package is left as found. It is not moved to a backup, and no conflict copy is
    // made.
    EXPECT_EQ(readFolder(target), damaged);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Project.zavo"}));
}

TEST_F(StoreTest, TheFolderMovingAwayStopsTheSave) {
    // The state is taken while the original folder is in place and thus remembers that folder as
    // the parent.
    const auto state = ProjectStore::destinationState(target);
    const fs::path moved = root.string() + "-moved";
    fs::rename(root, moved);
    // The path is valid again but leads to a different folder, so a check by path alone would not
    // notice the swap.
    fs::create_directory(root);
    try {
        ProjectStore::save(snapshotWith(1), target, std::nullopt, std::nullopt, state);
        ADD_FAILURE();
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::destinationChanged);
    }
    // Neither folder may receive anything, not even a conflict copy or a leftover stage.
    EXPECT_TRUE(namesIn(root).empty());
    EXPECT_TRUE(namesIn(moved).empty());
    // The moved folder lies outside the path that the temporary directory deletes, so it has to be
    // removed by hand.
    fs::remove_all(moved);
}

// Someone else changes the folder between the last check and a rename: the save notices, puts back what
// it exchanged, and neither their package nor the previous ones are lost.
TEST_F(StoreTest, ChangesAtTheLastMomentAreUndone) {
    using Step = ProjectPackageDirectory::Step;
    const Resources outsider = ProjectStore::package(snapshotWith(5));
    const fs::path backup = ProjectStore::backupURL(target);
    // Moves the present package aside instead of deleting it, so the test can later prove that its
    // bytes survived.
    const auto replace = [&](const fs::path& path) {
        fs::rename(path, root / "Moved.zavo");
        writeFolder(path, outsider);
    };
    struct Case {
        const char* name;
        bool existing; // the target holds a package and a backup beforehand
        // The hook runs `intervene` just before the first step of this kind whose name equals
        // `renamedTo`, which is the last chance to change the folder ahead of that rename.
        Step step;
        std::string renamedTo;
        std::function<void()> intervene;
        CoreError::Kind error;
        // What each name holds afterwards: "outsider" or the name it held before the save.
        std::map<std::string, std::string> after;
    };
    // In the first case the exclusive rename finds its name taken, so the work becomes a conflict
    // copy. In the other two the exchange itself succeeds but brings out a package the save did
    // not expect, so it is swapped back and the save reports a changed destination.
    const Case cases[] = {
        {"package created before the first move",
         false,
         Step::renameExclusive,
         "Project.zavo",
         [&] { writeFolder(target, outsider); },
         CoreError::Kind::conflict,
         {{"Project.zavo", "outsider"}}},
        {"package replaced before the exchange",
         true,
         Step::renameSwap,
         "Project.zavo",
         [&] { replace(target); },
         CoreError::Kind::destinationChanged,
         {{"Project.zavo", "outsider"},
          {"Moved.zavo", "Project.zavo"},
          {"Project.backup.zavo", "Project.backup.zavo"}}},
        {"backup replaced before the rotation",
         true,
         Step::renameSwap,
         "Project.backup.zavo",
         [&] { replace(backup); },
         CoreError::Kind::destinationChanged,
         {{"Project.zavo", "Project.zavo"},
          {"Project.backup.zavo", "outsider"},
          {"Moved.zavo", "Project.backup.zavo"}}},
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(root))
            fs::remove_all(entry.path());
        std::optional<std::string> print;
        // The inner save runs first and its fingerprint is what the outer one expects. The result
        // is one mark in the target, three in the backup, and `print` describing the target.
        if (c.existing)
            print = ProjectStore::save(snapshotWith(1), target, std::nullopt,
                                       ProjectStore::save(snapshotWith(3), target));
        // Records the bytes behind each name before the save, with the outsider's package under a
        // key of its own, so the `after` table can say where each one must end up.
        std::map<std::string, Resources> before{{"outsider", outsider}};
        for (const auto& name : namesIn(root))
            before[name] = readFolder(root / name);

        bool done = false;
        ProjectPackageDirectory::setFaultHook([&](Step step, const std::string& name) {
            // `done` limits the intervention to one step. Undoing an exchange may involve the same
            // name again, and that must run undisturbed.
            if (!done && step == c.step && name == c.renamedTo) {
                done = true;
                c.intervene();
            }
            return 0;
        });
        try {
            ProjectStore::save(snapshotWith(2), target, std::nullopt, print);
            ADD_FAILURE() << c.name;
        } catch (const CoreError& error) {
            EXPECT_EQ(error.kind(), c.error) << c.name;
        }
        ProjectPackageDirectory::setFaultHook({});

        // Expected names are struck from this set as they are checked, so whatever remains was
        // left behind by the save.
        std::set<std::string> others = namesIn(root);
        for (const auto& [name, source] : c.after) {
            EXPECT_EQ(readFolder(root / name), before.at(source)) << c.name << ": " << name;
            others.erase(name);
        }
        // Only a conflict leaves something more: the copy of our work.
        if (c.error == CoreError::Kind::conflict) {
            // Has to be an ASSERT, since the lines after it dereference the first element.
            ASSERT_EQ(others.size(), 1u) << c.name;
            EXPECT_TRUE(others.begin()->starts_with("Project Conflict ")) << *others.begin();
            EXPECT_EQ(ProjectStore::load(root / *others.begin()).scene.marks().size(), 2);
        } else {
            // The message is built just when the check fails, which means the set has an element
            // to name.
            EXPECT_TRUE(others.empty()) << c.name << ": " << *others.begin();
        }
    }
}

TEST_F(StoreTest, CancellationCountsOnlyBeforeTheCommit) {
    const auto print = ProjectStore::save(snapshotWith(1), target);
    const auto before = readFolder(target);

    // The token is cancelled before the save begins, so the call has to throw without replacing
    // anything.
    OperationCancellation cancelled;
    cancelled.cancel();
    EXPECT_THROW(ProjectStore::save(snapshotWith(2), target, std::nullopt, print, std::nullopt, &cancelled),
                 CancellationError);

    // Cancelled while the new package is being written.
    OperationCancellation token;
    ProjectPackageDirectory::setFaultHook([&](ProjectPackageDirectory::Step step, const std::string& name) {
        if (step == ProjectPackageDirectory::Step::writeMember && name == "scene.json") {
            // A true result means the cancellation was accepted. The hook still returns 0, so the
            // step itself succeeds and it is the token that stops the save.
            EXPECT_TRUE(token.cancel());
        }
        return 0;
    });
    EXPECT_THROW(ProjectStore::save(snapshotWith(2), target, std::nullopt, print, std::nullopt, &token),
                 CancellationError);
    // The target is unchanged and the half-written package has been removed, so `print` can serve
    // as the expected fingerprint again below.
    EXPECT_EQ(readFolder(target), before);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"Project.zavo"}));

    // Past the commit gate a cancellation is refused and the save completes.
    OperationCancellation late;
    ProjectPackageDirectory::setFaultHook([&](ProjectPackageDirectory::Step step, const std::string&) {
        // The exchange comes after the gate. The token has already been committed by then, so
        // cancel() returns false and the caller knows that the save will not stop on request.
        if (step == ProjectPackageDirectory::Step::renameSwap) {
            EXPECT_FALSE(late.cancel());
        }
        return 0;
    });
    const auto saved = ProjectStore::save(snapshotWith(2), target, std::nullopt, print, std::nullopt, &late);
    EXPECT_EQ(late.state(), OperationCancellation::State::committed);
    EXPECT_EQ(ProjectStore::fingerprint(target), saved);

    // A failure after the gate hands the token back.
    OperationCancellation failing;
    ProjectPackageDirectory::setFaultHook([](ProjectPackageDirectory::Step step, const std::string&) {
        // The error strikes at the exchange, when the token has already passed the gate but the
        // new package is not yet in place.
        return step == ProjectPackageDirectory::Step::renameSwap ? EIO : 0;
    });
    EXPECT_THROW(ProjectStore::save(snapshotWith(3), target, std::nullopt, saved, std::nullopt, &failing),
                 PlatformError);
    // The token returns to its earlier state instead of staying committed, because nothing was
    // committed: the target still has the fingerprint of the previous save.
    EXPECT_EQ(failing.state(), OperationCancellation::State::preparing);
    EXPECT_EQ(ProjectStore::fingerprint(target), saved);
}

} // namespace
} // namespace zavo

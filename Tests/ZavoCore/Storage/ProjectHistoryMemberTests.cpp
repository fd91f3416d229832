/*
 * Checks that a project's stored action history and its scene agree, both when a package is made
 * and when it is read. The fixture builds a snapshot whose history starts from a scene chosen
 * separately, so a test can make the two match or differ. Tests of stored data then edit the
 * package's members and renew the scene's checksum in the manifest, so that the comparison with
 * the history is what decides the outcome.
 */
#include "Foundation/CoreError.h"
#include "History/ActionHistoryArchive.h"
#include "HistoryTestSupport.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zavo {
namespace {

namespace fs = std::filesystem;

struct HistoryMemberTest : ::testing::Test {
    QTemporaryDir temporary;
    // Only the parent folder exists at first; the package appears when a test saves to this path.
    fs::path target{temporary.path().toStdString() + "/History.zavo"};

    // The journal gets no actions, so replaying it yields the initial scene unchanged. Passing
    // different values for scene and initial therefore gives a history that does not match its
    // project.
    static ProjectSnapshot snapshotWithHistory(const Scene& scene, const Scene& initial) {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        const QByteArray png = SceneRenderer::encode(image);
        const QUuid imageID = QUuid::createUuid();
        ProjectSnapshot snapshot;
        snapshot.scene = scene;
        snapshot.size = {40, 30};
        snapshot.revision = QUuid::createUuid();
        snapshot.base = png;
        // The journal refers to its image by this ID and the archive supplies the bytes under the
        // same one. The size and bytes also equal the snapshot's own size and base.
        ActionHistoryArchive archive(ActionHistoryJournal(initial, Size{40, 30}, imageID),
                                     QList<HistoryImageResource>{{imageID, png}});
        snapshot.history = std::make_shared<const ActionHistoryArchive>(std::move(archive));
        return snapshot;
    }

    static Scene numberedScene(std::int64_t nextNumber) {
        Scene scene;
        scene.nextNumber = nextNumber;
        return scene;
    }
};

TEST_F(HistoryMemberTest, HistoryTravelsWithThePackage) {
    const auto snapshot = snapshotWithHistory(numberedScene(3), numberedScene(3));
    const auto print = ProjectStore::save(snapshot, target);
    const auto loaded = ProjectStore::load(target);
    // Stops the test here if there is no history, since the next check dereferences it.
    ASSERT_TRUE(loaded.history);
    // Compares the archives themselves, because loading creates a new object and the pointers
    // differ.
    EXPECT_EQ(*loaded.history, *snapshot.history);
    // The fingerprint returned by saving is the one that loading reports for the same package.
    EXPECT_EQ(loaded.sourceFingerprint, print);
    const Json manifest = Json::parse(ProjectStore::readResources(target).at("manifest.json").toStdString());
    EXPECT_TRUE(manifest.contains("historySHA256"));
}

TEST_F(HistoryMemberTest, HistoryMustReproduceTheScene) {
    // Even the numbering counters count.
    const auto snapshot = snapshotWithHistory(numberedScene(3), numberedScene(4));
    // The scenes differ only in their counter, 3 against 4. The refusal comes while packaging,
    // before there is a target to write to.
    EXPECT_EQ(zavo::test::messageOf<CoreError>([&] { ProjectStore::package(snapshot); }),
              "The project is damaged or unsupported: history result does not match project");
}

TEST_F(HistoryMemberTest, AStoredSceneWithoutNextNumberTakesTheReplayedOne) {
    // As an older writer left it: no "nextNumber" in the scene, the history counting on from 9.
    auto resources = ProjectStore::package(snapshotWithHistory(numberedScene(9), numberedScene(9)));
    Json scene = Json::parse(resources.at("scene.json").toStdString());
    scene.erase("nextNumber");
    resources["scene.json"] = QByteArray::fromStdString(scene.dump());
    Json manifest = Json::parse(resources.at("manifest.json").toStdString());
    // Taken from the edited bytes, so it has to follow the change to the scene, and the manifest
    // has to be written back after it.
    manifest["sceneSHA256"] = ProjectStore::digest(resources["scene.json"]);
    resources["manifest.json"] = QByteArray::fromStdString(manifest.dump());

    const auto loaded = ProjectStore::decodeResources(resources);
    // The missing counter is filled from the history and does not count as a mismatch.
    EXPECT_EQ(loaded.scene.nextNumber, 9);
}

// A package whose scene was changed by hand, its checksum made to fit, no longer matches its history: it
// is refused with the reason, and reading it changes nothing of it.
TEST_F(HistoryMemberTest, AHandEditedSceneIsRefusedAndLeftAsItIs) {
    const Mark mark(Tool::rectangle, {Point{10, 10}, Point{20, 20}}, {}, zavo::test::plainStyle(), 1);
    Scene scene({mark}, {});
    auto snapshot = snapshotWithHistory(scene, scene);
    ProjectStore::save(snapshot, target);

    Json edited = Json::parse(ProjectStore::readResources(target).at("scene.json").toStdString());
    // The coordinate was 10. A shift of a billionth is enough to be refused, so the comparison
    // allows no tolerance.
    edited["marks"][0]["points"][0][0] = 10.000000001;
    const QByteArray sceneBytes = QByteArray::fromStdString(edited.dump());
    Json manifest = Json::parse(ProjectStore::readResources(target).at("manifest.json").toStdString());
    manifest["sceneSHA256"] = ProjectStore::digest(sceneBytes);
    const QByteArray manifestBytes = QByteArray::fromStdString(manifest.dump());
    for (const auto& [name, bytes] :
         {std::pair{"scene.json", sceneBytes}, {"manifest.json", manifestBytes}}) {
        // The file closes at the end of each turn, which flushes the bytes before the package is
        // read again below.
        QFile file(QString::fromStdString((target / name).string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Taken after the hand edit, so the last check shows that the refused load neither repaired
    // nor rewrote any member.
    const auto before = ProjectStore::readResources(target);

    EXPECT_EQ(zavo::test::messageOf<CoreError>([&] { ProjectStore::load(target); }),
              "The project is damaged or unsupported: history result does not match project");
    EXPECT_EQ(ProjectStore::readResources(target), before);
}

} // namespace
} // namespace zavo

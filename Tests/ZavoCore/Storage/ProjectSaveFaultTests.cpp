/*
 * Drives ProjectStore::save through a simulated fault at each of its steps and checks what the
 * target name holds afterwards. Each test supplies a closure that builds the starting package;
 * checkEveryStep keeps the result as a pristine copy, counts the steps of one undisturbed save
 * through the fault hook, then repeats the save with an error at each step and again with the
 * process exiting at each step. Outcomes are compared by fingerprint, so all repeats save the same
 * snapshot.
 */
#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"

#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zavo {
namespace {

namespace fs = std::filesystem;
using Step = ProjectPackageDirectory::Step;

// Each call draws a new revision, so two snapshots with equal marks still give different
// fingerprints. Saves whose results are compared must share one snapshot.
ProjectSnapshot snapshotWith(int marks) {
    QList<Mark> list;
    for (int index = 0; index < marks; ++index)
        list.append(Mark(Tool::pen, {{1.0 + index, 2}, {30, 40}}, {},
                         InkStyle({0, 0, 1, 1}, 3, 18, false, "Helvetica"), 1));
    QImage image(32, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    ProjectSnapshot snapshot;
    snapshot.scene = Scene(list, {});
    snapshot.size = {32, 24};
    snapshot.revision = QUuid::createUuid();
    snapshot.base = SceneRenderer::encode(image);
    return snapshot;
}

// A save that stops at any one step, by an error or by the process dying, leaves the old package or
// the new one under the target name, whole, and never a package that is neither.
struct SaveFaultTest : ::testing::Test {
    // Members initialise in declaration order, and each path below is built from an earlier
    // member.
    QTemporaryDir temporary;
    fs::path root{temporary.path().toStdString()};
    fs::path work = root / "work";
    fs::path initial = root / "initial";
    fs::path target = work / "Project.zavo";
    // The hook outlasts the fixture and its lambdas capture locals by reference, so one left
    // behind by an early ASSERT return would refer to dead variables.
    void TearDown() override { ProjectPackageDirectory::setFaultHook({}); }

    void reset() {
        fs::remove_all(work);
        fs::copy(initial, work, fs::copy_options::recursive);
    }

    // The fingerprint of whatever package sits at `path`, or "" when nothing loads there.
    static std::string loadedFingerprint(const fs::path& path) {
        try {
            return ProjectStore::load(path).sourceFingerprint.value_or("");
        } catch (const std::exception&) {
            return "";
        }
    }

    bool hasStages() const {
        for (const auto& entry : fs::directory_iterator(work))
            if (entry.path().filename().string().starts_with(ProjectPackageDirectory::stagePrefix))
                return true;
        return false;
    }

    // Runs the save once, counting the steps it takes, and then once more failing at each of them.
    void checkEveryStep(const std::function<void()>& prepare, const std::optional<std::string>& expected) {
        fs::create_directories(initial);
        const fs::path prepared = target;
        // The prepare closures write to `target`, so it points into `initial` while they run and
        // back into `work` afterwards.
        target = initial / "Project.zavo";
        prepare();
        target = prepared;
        const std::string old = loadedFingerprint(initial / "Project.zavo");
        const std::string oldBackup = loadedFingerprint(ProjectStore::backupURL(initial / "Project.zavo"));
        const auto snapshot = snapshotWith(7);

        reset();
        int steps = 0;
        ProjectPackageDirectory::setFaultHook([&](Step, const std::string&) {
            ++steps;
            return 0;
        });
        const std::string fresh = ProjectStore::save(snapshot, target, std::nullopt, expected);
        // Without recorded steps both loops below would be empty and the test would pass having
        // checked nothing.
        ASSERT_GT(steps, 3);

        // With failing = 3, the first two calls return 0, the third returns EIO and later calls
        // return 0 again, so cleanup after the error meets no further fault.
        for (int failing = 1; failing <= steps; ++failing) {
            reset();
            int step = 0;
            ProjectPackageDirectory::setFaultHook(
                [&](Step, const std::string&) { return ++step == failing ? EIO : 0; });
            EXPECT_ANY_THROW(ProjectStore::save(snapshot, target, std::nullopt, expected)) << failing;
            ProjectPackageDirectory::setFaultHook({});
            const std::string now = loadedFingerprint(target);
            EXPECT_TRUE(now == old || (now == fresh && !old.empty()) || (old.empty() && now.empty()))
                << "after a failure at step " << failing;
            EXPECT_FALSE(hasStages()) << failing;
            if (!old.empty()) {
                EXPECT_EQ(now, old) << "a failed save must leave the old package in place, step " << failing;
                EXPECT_EQ(loadedFingerprint(ProjectStore::backupURL(target)), oldBackup) << failing;
            }
        }

        for (int crashing = 1; crashing <= steps; ++crashing) {
            reset();
            // The child gets its own copy of the hook and counter. It leaves through _exit, which
            // skips destructors, so it neither deletes the shared temporary folder nor carries on
            // running tests.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int step = 0;
                ProjectPackageDirectory::setFaultHook([&](Step, const std::string&) {
                    if (++step == crashing)
                        ::_exit(0);
                    return 0;
                });
                try {
                    ProjectStore::save(snapshot, target, std::nullopt, expected);
                } catch (...) {
                }
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // Both packages are acceptable here, since the process may die on either side of the
            // exchange. Stage folders are not checked, because a dead process cannot clean up.
            const std::string now = loadedFingerprint(target);
            if (old.empty())
                EXPECT_TRUE(now.empty() || now == fresh) << "crash at step " << crashing;
            else
                EXPECT_TRUE(now == old || now == fresh) << "crash at step " << crashing;
        }
    }
};

TEST_F(SaveFaultTest, FirstSave) {
    checkEveryStep([] {}, std::nullopt);
}

TEST_F(SaveFaultTest, ReplacingWithABackup) {
    checkEveryStep(
        [&] {
            // Leaves two marks in the package and one in its backup, so a failed save has both to
            // preserve.
            const auto first = ProjectStore::save(snapshotWith(1), target);
            ProjectStore::save(snapshotWith(2), target, std::nullopt, first);
        },
        std::nullopt);
}

TEST_F(SaveFaultTest, ReplacingAnOlderFormat) {
    checkEveryStep(
        [&] {
            ProjectStore::save(snapshotWith(1), target);
            const fs::path manifest = target / "manifest.json";
            auto resources = ProjectStore::readResources(target);
            Json object = Json::parse(resources.at("manifest.json").toStdString());
            // The scene checksum stays valid because just the manifest changes, so the save meets
            // a sound version 5 package.
            object["formatVersion"] = 5;
            fs::remove(manifest);
            std::ofstream(manifest) << object.dump();
        },
        std::nullopt);
}

} // namespace
} // namespace zavo

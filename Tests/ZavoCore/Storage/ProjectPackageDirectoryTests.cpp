/*
 * Tests the lowest layer of package saving on a real temporary folder: members are written to a
 * staging folder, which is then renamed into place, swapped with an existing package or discarded.
 * A stage is a name together with the identity of the folder made under it, and the tests swap
 * folders behind the object's back to show that a matching name alone is not enough. The parent
 * folder is held to its identity in the same way. Failures must leave existing packages, and
 * whatever others put there, as they were.
 */
#include "Foundation/CoreError.h"
#include "Foundation/PlatformError.h"
#include "Storage/ProjectPackageDirectory.h"

#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zavo {
namespace {

namespace fs = std::filesystem;
using Members = ProjectPackageDirectory::Members;

// The smallest map that can be staged: both members are required, and others such as base.png are
// optional.
const Members minimal{{"manifest.json", "{}"}, {"scene.json", "{\"marks\":[]}"}};

// Lists names starting with a dot as well, so an empty result proves that no staging folder was
// left behind.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A missing file reads as empty text, so compare only with text that is not empty.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

struct DirectoryTest : ::testing::Test {
    QTemporaryDir temporary;
    fs::path root{temporary.path().toStdString()};

    // Reads the device and inode of root at this moment and passes them on, so the constructor
    // finds the folder it was told to expect. Call it before a test moves or replaces root.
    std::unique_ptr<ProjectPackageDirectory> open() {
        struct stat status {};
        EXPECT_EQ(::stat(root.c_str(), &status), 0);
        return std::make_unique<ProjectPackageDirectory>(root, status.st_dev, status.st_ino);
    }
    // The hook is static and would otherwise stay in force for the tests that follow.
    void TearDown() override { ProjectPackageDirectory::setFaultHook({}); }
};

TEST_F(DirectoryTest, StagesMembersAndDiscardsThem) {
    auto directory = open();
    const auto stage = directory->stage(minimal);
    EXPECT_TRUE(stage.name.starts_with(".zavo-stage-"));
    EXPECT_EQ(stage.name.size(), std::string(".zavo-stage-").size() + 36);
    EXPECT_EQ(namesIn(root / stage.name), (std::set<std::string>{"manifest.json", "scene.json"}));
    EXPECT_EQ(contentOf(root / stage.name / "scene.json"), "{\"marks\":[]}");
    // The identity in the stage is that of the folder on disk; later calls use it to notice a
    // replacement.
    EXPECT_EQ(directory->identityOfItem(stage.name), stage.identity);

    EXPECT_TRUE(directory->discard(stage));
    EXPECT_TRUE(namesIn(root).empty());
}

TEST_F(DirectoryTest, RefusesMemberMapsThatAreNoPackage) {
    auto directory = open();
    // In turn: a name that is no member, a missing scene.json and a missing manifest.json.
    const Members cases[] = {
        {{"manifest.json", "{}"}, {"scene.json", "{}"}, {"notes.txt", "x"}},
        {{"manifest.json", "{}"}},
        {{"scene.json", "{}"}, {"base.png", "x"}},
    };
    for (const auto& members : cases) {
        try {
            directory->stage(members);
            ADD_FAILURE() << "staged an invalid map";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.text(), "invalid package resources");
        }
        // A refused map leaves no empty staging folder either.
        EXPECT_TRUE(namesIn(root).empty());
    }
}

TEST_F(DirectoryTest, CancellingWhileWritingLeavesNoStage) {
    auto directory = open();
    // The sizes make both large members span several write chunks: base.png fills three chunks and
    // puts its last 5 bytes in a fourth.
    const Members members{{"base.png", QByteArray(3 * 1'048'576 + 5, 'b')},
                          {"history.json", QByteArray(2'000'000, 'h')},
                          {"manifest.json", "{}"},
                          {"scene.json", "{}"}};
    // Derives from nothing, so catching exactly this type shows that the check's own exception
    // comes through unchanged.
    struct Cancelled {};
    // Checks come before each member and each chunk: base.png takes checks 2 to 5, history.json starts at 6.
    for (int stopAt : {1, 3, 7, 9}) {
        // Counts from one. Stop 1 comes before any member, 3 falls inside base.png, 7 is the first
        // chunk of history.json and 9 comes later still, so the clean-up is tried with none, some
        // and several members written.
        int checks = 0;
        EXPECT_THROW(directory->stage(members,
                                      [&] {
                                          if (++checks == stopAt)
                                              throw Cancelled{};
                                      }),
                     Cancelled);
        EXPECT_TRUE(namesIn(root).empty()) << stopAt;
    }
}

TEST_F(DirectoryTest, StreamedMembersAreWrittenPieceByPiece) {
    auto directory = open();
    // Pieces of uneven sizes, one across a write chunk, join into the member's exact bytes.
    const QByteArray whole = QByteArray(ProjectPackageDirectory::writeChunkBytes + 7, 'p') + "tail";
    // The pieces are 3 bytes, none, and the rest. The whole is one chunk plus 11 bytes, so the
    // last piece is a chunk plus 8 and has to be split. The empty piece must add nothing and must
    // not end the member.
    const ProjectPackageDirectory::StreamedMembers streamed{
        {"history.json", [&](const ProjectPackageDirectory::Sink& sink) {
             sink(whole.constData(), 3);
             sink(whole.constData() + 3, 0);
             sink(whole.constData() + 3, static_cast<std::size_t>(whole.size() - 3));
         }}};
    const auto stage = directory->stage(minimal, streamed);
    EXPECT_EQ(namesIn(root / stage.name),
              (std::set<std::string>{"history.json", "manifest.json", "scene.json"}));
    EXPECT_EQ(contentOf(root / stage.name / "history.json"), whole.toStdString());
    EXPECT_TRUE(directory->discard(stage));

    // A name given both whole and streamed, or a streamed name that is no member, is refused.
    const ProjectPackageDirectory::Producer empty = [](const ProjectPackageDirectory::Sink&) {
    };
    // The first name is already in the whole members and the second is not a member name. The
    // producers write nothing, so the names alone cause the refusal.
    for (const auto& names : {ProjectPackageDirectory::StreamedMembers{{"scene.json", empty}},
                              ProjectPackageDirectory::StreamedMembers{{"notes.txt", empty}}}) {
        try {
            directory->stage(minimal, names);
            ADD_FAILURE() << "staged an invalid map";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.text(), "invalid package resources");
        }
    }

    // A producer that fails half way (as a cancelled save does) leaves no stage behind.
    struct Stopped {};
    // All the bytes are handed over before the throw, so the failure strikes when the member may
    // already be partly on disk.
    const ProjectPackageDirectory::StreamedMembers failing{
        {"history.json", [&](const ProjectPackageDirectory::Sink& sink) {
             sink(whole.constData(), static_cast<std::size_t>(whole.size()));
             throw Stopped{};
         }}};
    EXPECT_THROW(directory->stage(minimal, failing), Stopped);
    EXPECT_TRUE(namesIn(root).empty());
}

TEST_F(DirectoryTest, DiscardLeavesAnythingUnexpected) {
    auto directory = open();
    const auto stage = directory->stage(minimal);
    writeFile(root / stage.name / "notes.txt", "mine");
    // One unknown file is enough to stop the discard before it removes anything, its own members
    // included.
    EXPECT_FALSE(directory->discard(stage));
    EXPECT_EQ(namesIn(root / stage.name),
              (std::set<std::string>{"manifest.json", "notes.txt", "scene.json"}));

    // The staging name now held by another folder.
    const auto other = directory->stage(minimal);
    fs::remove_all(root / stage.name);
    // The folder now under the first stage's name has the right members but another identity, so
    // discarding the first stage must not delete it.
    fs::rename(root / other.name, root / stage.name);
    EXPECT_FALSE(directory->discard(stage));
    EXPECT_EQ(namesIn(root / stage.name), (std::set<std::string>{"manifest.json", "scene.json"}));
}

TEST_F(DirectoryTest, MovesExclusivelyWithoutReplacing) {
    auto directory = open();
    const auto first = directory->stage(minimal);
    directory->moveExclusive(first, "A.zavo");
    // The identity is unchanged, so the staged folder itself was renamed and not copied.
    EXPECT_EQ(directory->identityOfItem("A.zavo"), first.identity);

    const auto second = directory->stage(minimal);
    try {
        directory->moveExclusive(second, "A.zavo");
        ADD_FAILURE() << "replaced an existing package";
    } catch (const PlatformError& error) {
        // A taken name is reported as the system's own error and not as a CoreError, so a caller
        // can tell it apart and choose another name.
        EXPECT_TRUE(error.isPosix(EEXIST));
    }
    EXPECT_EQ(directory->identityOfItem("A.zavo"), first.identity);
    // The refused stage is still there under its own name and can be moved elsewhere or discarded.
    EXPECT_EQ(directory->identityOfItem(second.name), second.identity);
}

TEST_F(DirectoryTest, SwapsAndRestores) {
    auto directory = open();
    // Staging does not look inside the members, so the manifest's text can serve as a label for
    // telling the packages apart.
    const auto old = directory->stage({{"manifest.json", "old"}, {"scene.json", "{}"}});
    directory->moveExclusive(old, "A.zavo");
    const auto fresh = directory->stage({{"manifest.json", "new"}, {"scene.json", "{}"}});

    const auto previous = directory->swap(fresh, "A.zavo");
    // The two folders have changed places: the staging name now holds the old package, and the
    // returned stage pairs that name with the old identity.
    EXPECT_EQ(previous, (ProjectPackageDirectory::Stage{fresh.name, old.identity}));
    EXPECT_EQ(contentOf(root / "A.zavo" / "manifest.json"), "new");
    EXPECT_EQ(contentOf(root / fresh.name / "manifest.json"), "old");

    // The last argument is the identity the target is expected to have now, which after the swap
    // is that of the fresh package. The result describes the fresh package, back under its staging
    // name.
    const auto back = directory->restore(previous, "A.zavo", fresh.identity);
    EXPECT_EQ(back, fresh);
    EXPECT_EQ(contentOf(root / "A.zavo" / "manifest.json"), "old");
    EXPECT_EQ(contentOf(root / fresh.name / "manifest.json"), "new");

    // Restoring with an identity the target no longer has changes nothing.
    EXPECT_THROW(directory->restore(back, "A.zavo", fresh.identity), CoreError);
    EXPECT_EQ(contentOf(root / "A.zavo" / "manifest.json"), "old");
}

TEST_F(DirectoryTest, SwapRefusesBeforeRenaming) {
    auto directory = open();
    const auto package = directory->stage({{"manifest.json", "package"}, {"scene.json", "{}"}});
    directory->moveExclusive(package, "A.zavo");
    // The link's target is relative and is resolved from root, so it leads to the real package
    // beside it.
    fs::create_directory_symlink("A.zavo", root / "Link.zavo");
    const auto stage = directory->stage(minimal);

    // Missing target.
    try {
        // Swap only exchanges with something that exists; a first save goes through moveExclusive.
        directory->swap(stage, "Missing.zavo");
        ADD_FAILURE();
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::destinationChanged);
    }
    // A symbolic link to a package.
    try {
        // Refused although the link leads to a valid package, because the rename would act on the
        // link itself.
        directory->swap(stage, "Link.zavo");
        ADD_FAILURE();
    } catch (const CoreError& error) {
        EXPECT_EQ(error.text(), "expected an ordinary project package");
    }
    // Someone put their own folder under the staging name: it must never become the project.
    fs::rename(root / stage.name, root / "aside");
    // The real stage now lies under another name, so the name in the stage leads to a folder with
    // another identity.
    fs::create_directory(root / stage.name);
    writeFile(root / stage.name / "manifest.json", "theirs");
    try {
        directory->swap(stage, "A.zavo");
        ADD_FAILURE();
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::destinationChanged);
    }
    // After all three refusals the package still has its own contents, and the link is still a
    // link.
    EXPECT_EQ(contentOf(root / "A.zavo" / "manifest.json"), "package");
    EXPECT_TRUE(fs::is_symlink(root / "Link.zavo"));
}

TEST_F(DirectoryTest, NoticesTheFolderMovingAway) {
    auto directory = open();
    const auto stage = directory->stage(minimal);
    // A sibling of root and so outside the temporary folder, which is why the test deletes it
    // itself at the end.
    const fs::path moved = root.string() + "-moved";
    fs::rename(root, moved);
    // The path exists again but leads to another folder. Checking the path alone would miss this;
    // the device and inode reveal it.
    fs::create_directory(root);
    try {
        directory->moveExclusive(stage, "A.zavo");
        ADD_FAILURE();
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::destinationChanged);
    }
    // The stage went along with its folder and was not moved by the refused call.
    EXPECT_TRUE(fs::exists(moved / stage.name));
    // Opening with the identity taken before the replacement is refused too.
    struct stat status {};
    ::stat(moved.c_str(), &status);
    // The moved folder keeps its identity, so this pairs the old identity with the path of the new
    // folder.
    EXPECT_THROW(ProjectPackageDirectory(root, status.st_dev, status.st_ino), CoreError);
    fs::remove_all(moved);
}

TEST_F(DirectoryTest, ChecksNamesAndEntries) {
    for (const std::string name : {"", ".", "..", "a/b", "/abs"}) {
        try {
            // A name must be a single path component; otherwise it could lead outside the folder
            // or stand for the folder itself.
            ProjectPackageDirectory::checkName(name);
            ADD_FAILURE() << name;
        } catch (const CoreError& error) {
            EXPECT_EQ(error.text(), "invalid package name");
        }
    }
    ProjectPackageDirectory::checkName("A Conflict.zavo");

    auto directory = open();
    writeFile(root / "file", "x");
    // A plain file in the place of a package is an error, while a missing name is an ordinary
    // answer given as an empty value.
    EXPECT_THROW(directory->identityOfItem("file"), CoreError);
    EXPECT_EQ(directory->identityOfItem("missing"), std::nullopt);

    const auto clean = directory->stage(minimal);
    // Passes when it does not throw: the members just staged are all known entries.
    directory->requireKnownEntries(clean.name);
    // Even an empty file left by the system counts as unknown, so the folder is reported as a
    // protected backup.
    writeFile(root / clean.name / ".DS_Store", "");
    try {
        directory->requireKnownEntries(clean.name);
        ADD_FAILURE();
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::protectedBackup);
    }
}

TEST_F(DirectoryTest, MapsRenameErrorsByName) {
    // The flag says whether the number means that the volume cannot do this kind of rename. Those
    // become a CoreError of their own kind; the others keep their number in a PlatformError.
    const std::pair<int, bool> cases[] = {
        {EINVAL, true}, {EOPNOTSUPP, true}, {ENOSYS, true}, {EEXIST, false}, {EXDEV, false}, {EACCES, false},
    };
    for (const auto& [number, unsupported] : cases) {
        try {
            ProjectPackageDirectory::throwRenameError(number);
        } catch (const CoreError& error) {
            EXPECT_TRUE(unsupported) << number;
            EXPECT_EQ(error.kind(), CoreError::Kind::unsupportedProjectVolume);
        } catch (const PlatformError& error) {
            EXPECT_FALSE(unsupported) << number;
            EXPECT_TRUE(error.isPosix(number));
        }
    }

    // An injected failure of the system call reaches the caller the same way.
    auto directory = open();
    const auto stage = directory->stage(minimal);
    // A value other than 0 makes the named step fail with that error number, and 0 lets the other
    // steps run as usual.
    ProjectPackageDirectory::setFaultHook([](ProjectPackageDirectory::Step step, const std::string&) {
        return step == ProjectPackageDirectory::Step::renameExclusive ? EINVAL : 0;
    });
    EXPECT_THROW(directory->moveExclusive(stage, "A.zavo"), CoreError);
    // The failed rename leaves the stage under its own name with the same identity.
    EXPECT_EQ(directory->identityOfItem(stage.name), stage.identity);
}

} // namespace
} // namespace zavo

/*
 * Exercises the file functions beneath the store directly on a temporary folder: bounded reading,
 * writing without replacing, swapping the index, preparing the folder and judging image names.
 * Failures are compared as the texts of outcomeOf, and snapshots show whether a failed write left
 * anything behind. Private modes, 0600 for files and 0700 for the folder, are checked along the
 * way.
 */
#include "ClipboardStore/ClipboardStoreFiles.h"
#include "ClipboardStoreTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zavo::test {
namespace {

namespace Files = ClipboardStoreFiles;

class ClipboardStoreFilesTest : public ClipboardStoreFixture {
public:
    // These functions are called without a store, so the folder has to be there first.
    void SetUp() override { fs::create_directories(folder); }

    // Drops the contents and keeps just the outcome. The limit is inclusive: five bytes pass with
    // 5 and fail with 4.
    std::string outcomeOfRead(const fs::path& path, std::int64_t limit, bool allowMissing = false) {
        return outcomeOf([&] { Files::readFile(path, limit, allowMissing); });
    }
};

TEST_F(ClipboardStoreFilesTest, ReadingRefusesWhatIsNoPlainFileWithoutBlocking) {
    writeFile(folder / "plain", "12345");
    fs::create_symlink(folder / "plain", folder / "link");
    fs::create_directory(folder / "folder");
    // The pipe has no writer, so an ordinary open for reading would wait forever.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(outcomeOfRead(folder / "plain", 5), "none");
    EXPECT_EQ(outcomeOfRead(folder / "plain", 4), "corruptIndex");
    EXPECT_EQ(outcomeOfRead(folder / "link", 5), "unsafePath");
    EXPECT_EQ(outcomeOfRead(folder / "folder", 5), "corruptIndex");
    EXPECT_EQ(outcomeOfRead(folder / "pipe", 5), "corruptIndex");
    EXPECT_EQ(outcomeOfRead(folder / "missing", 5), "errno " + std::to_string(ENOENT));
    // With allowMissing a missing file is an empty result and not an error.
    EXPECT_FALSE(Files::readFile(folder / "missing", 5, true));
}

TEST_F(ClipboardStoreFilesTest, ReadingSetsThePrivateModeAndNoticesAFileThatGrows) {
    const fs::path path = folder / "grows";
    writeFile(path, "abc");
    // Opened up to others on purpose; the read below must narrow it to 0600 by itself.
    fs::permissions(path, fs::perms(0644));
    EXPECT_EQ(*Files::readFile(path, 10, false), "abc");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));

    // The callback runs in the course of the read and adds a byte. The four bytes are well below
    // the limit of 10, so it is the growth that is refused.
    EXPECT_EQ(outcomeOf([&] {
                  Files::readFile(path, 10, false, [&] { std::ofstream(path, std::ios::app) << "d"; });
              }),
              "corruptIndex");
}

TEST_F(ClipboardStoreFilesTest, WritingNeverReplacesAnExistingNameAndLeavesNothingWhenARenameFails) {
    writeFile(folder / "taken.png", "old");
    EXPECT_EQ(outcomeOf([&] { Files::writePrivateFile("new", folder / "taken.png"); }),
              "errno " + std::to_string(EEXIST));
    EXPECT_EQ(readFile(folder / "taken.png"), "old");

    Files::writePrivateFile("fresh", folder / "fresh.png");
    EXPECT_EQ(fs::status(folder / "fresh.png").permissions(), fs::perms(0600));

    writeFile(folder / "index.json", "old index");
    // Throws at the last step before the rename, with the new index already staged, and so stands
    // in for a rename that fails.
    const auto failingRename = [](Files::Step step) {
        if (step == Files::Step::indexStaged)
            throw PlatformError::posix(EXDEV);
    };
    const auto before = snapshot();
    EXPECT_EQ(outcomeOf([&] { Files::writeIndexAtomically(folder, "new index", failingRename); }),
              "errno " + std::to_string(EXDEV));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(Files::writeIndexAtomically(folder, "new index"));
    EXPECT_EQ(readFile(folder / "index.json"), "new index");
    // An equal number of files means that the index was replaced and its staged copy is gone.
    EXPECT_EQ(snapshot().size(), before.size());
}

TEST_F(ClipboardStoreFilesTest, FolderPreparationRefusesLinksAndFilesAndSetsThePrivateMode) {
    fs::permissions(folder, fs::perms(0755));
    Files::prepareDirectory(folder, false);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));

    const fs::path nested = folder / "a" / "b";
    // Without leave to create, a missing folder is an error; with it, the next call makes both
    // levels.
    EXPECT_EQ(outcomeOf([&] { Files::prepareDirectory(nested, false); }), "errno " + std::to_string(ENOENT));
    Files::prepareDirectory(nested, true);
    EXPECT_TRUE(fs::is_directory(nested));

    // The target is a real folder, so the refusal is for the link itself.
    fs::create_directory_symlink(nested, folder / "link");
    EXPECT_EQ(outcomeOf([&] { Files::prepareDirectory(folder / "link", true); }), "unsafePath");
    writeFile(folder / "file", "");
    EXPECT_EQ(outcomeOf([&] { Files::prepareDirectory(folder / "file", true); }), "unsafePath");
    EXPECT_EQ(outcomeOf([&] { Files::prepareDirectory("relative/Clipboard", true); }), "unsafePath");
}

TEST_F(ClipboardStoreFilesTest, OnlyCanonicalUpperCaseUuidNamesAreSafe) {
    // A name has to match to the letter: capitals in the UUID, hyphens, no braces and a lower-case
    // ".png". One spelling for each image lets names be compared as plain text, and no accepted
    // name can lead out of the folder.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0A1B2C3D-0000-4000-8000-00000000ABCD.png", true},
        {"0a1b2c3d-0000-4000-8000-00000000abcd.png", false},
        {"0A1B2C3D-0000-4000-8000-00000000ABCD.PNG", false},
        {"{A1B2C3D-0000-4000-8000-00000000ABCD}.png", false},
        {"../1B2C3D-0000-4000-8000-00000000ABCD.png", false},
        {"0A1B2C3D-0000-4000-8000-00000000ABCD.jpg", false},
        {"0A1B2C3D00000400080000000000ABCD.png", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(Files::isSafeImageName(name), safe) << name;
}

} // namespace
} // namespace zavo::test

/*
 * Pins down how a bundle's Contents/Info.json is read: which values come back under which type,
 * and which files are refused for which reason. The fixture gives a test a fresh temporary bundle
 * whose Contents folder exists but holds no Info.json, so the test first puts something at info()
 * and then loads root. A refusal leaves load and fromBytes as an exception, while read turns the
 * same outcome into an empty optional. The size bound of 262,144 bytes is tested on both sides,
 * once through a file and once through bytes in memory.
 */
#include "Update/AppBundleInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zavo;

namespace {

using Kind = AppBundleInfoRefusal::Kind;

class AppBundleInfoTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = folder.filePath(QStringLiteral("Zavo.app"));
        ASSERT_TRUE(QDir().mkpath(root + "/Contents"));
    }
    QString info() const { return root + "/Contents/Info.json"; }
    // ASSERT macros return from the function they stand in, so this helper must return void, and a
    // failed one ends the helper but not the calling test. The bytes reach the disk when the QFile
    // is destroyed at return.
    void write(const QString& path, const QByteArray& bytes) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Turns the outcome of load into a value the table can compare: the kind of refusal, or
    // nullopt when loading succeeds. An exception of another type passes through and fails the
    // test.
    std::optional<Kind> refusal() const {
        try {
            AppBundleInfo::load(root);
        } catch (const AppBundleInfoRefusal& error) {
            return error.kind();
        }
        return std::nullopt;
    }

    QTemporaryDir folder;
    QString root;
};

// An object padded with spaces to exactly `size` bytes.
QByteArray objectOfSize(qsizetype size) {
    // This text is 39 bytes, so a size of 100 adds 61 spaces; size must not be below 39. White
    // space after a JSON value is legal, so the padding changes the size and nothing else.
    QByteArray bytes = R"({"CFBundleIdentifier":"zavo.orvik.app"})";
    return bytes + QByteArray(size - bytes.size(), ' ');
}

TEST_F(AppBundleInfoTests, ReadsTheKeysUnderTheirTypes) {
    const QByteArray bytes = R"({"CFBundleIdentifier":"zavo.orvik.app","CFBundleShortVersionString":"1.2",
        "CFBundleVersion":7,"ZavoAppStoreURL":"https://example.com","ZavoAppStoreName":["x"],
        "ZavoAppStoreIsDemo":true,"other":{"nested":null}})";
    write(info(), bytes);
    const AppBundleInfo read = AppBundleInfo::load(root);
    EXPECT_EQ(read.text(AppBundleInfo::identifierKey), "zavo.orvik.app");
    EXPECT_EQ(read.text(AppBundleInfo::shortVersionKey), "1.2");
    EXPECT_EQ(read.text(AppBundleInfo::appStoreURLKey), "https://example.com");
    EXPECT_EQ(read.flag(AppBundleInfo::appStoreIsDemoKey), true);
    // A value of another type is no value of the asked type, and a missing key none at all.
    EXPECT_EQ(read.text(AppBundleInfo::buildKey), std::nullopt);
    EXPECT_EQ(read.text(AppBundleInfo::appStoreNameKey), std::nullopt);
    EXPECT_EQ(read.text(AppBundleInfo::appStoreIsDemoKey), std::nullopt);
    EXPECT_EQ(read.flag(AppBundleInfo::shortVersionKey), std::nullopt);
    EXPECT_EQ(read.text("missing"), std::nullopt);
    EXPECT_TRUE(read.values().contains("other"));
    // Compared with the raw input, line breaks and indentation included, so bytes() must hand back
    // the source and not a fresh serialisation of the parsed values.
    EXPECT_EQ(read.bytes(), bytes);
}

TEST_F(AppBundleInfoTests, RefusesWhatIsNotOneBoundedRegularFileHoldingAnObject) {
    // The target is resolved from the link's own folder, Contents, so "../real.json" reaches the
    // file beside it. That file is a small valid object, which leaves being a link as the only
    // ground for refusal.
    const auto link = [this] {
        write(root + "/real.json", objectOfSize(100));
        ASSERT_EQ(::symlink("../real.json", QFile::encodeName(info()).constData()), 0);
    };
    // Wrapped as {"a":...} this comes to 200,006 bytes, below the size bound, so the refusal must
    // come from the nesting. A parser that recursed once per level could run out of stack here.
    const auto deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    const struct {
        const char* name;
        std::function<void()> make;
        std::optional<Kind> refusal;
    } cases[] = {
        {"missing", [] {}, Kind::unreadable},
        {"a link to an object", link, Kind::notRegularFile},
        {"a folder", [this] { ASSERT_TRUE(QDir().mkpath(info())); }, Kind::notRegularFile},
        {"a pipe, without blocking",
         [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(info()).constData(), 0600), 0); },
         Kind::notRegularFile},
        {"262,144 bytes", [this] { write(info(), objectOfSize(262'144)); }, std::nullopt},
        {"262,145 bytes", [this] { write(info(), objectOfSize(262'145)); }, Kind::tooLarge},
        {"10 MB", [this] { write(info(), objectOfSize(10'000'000)); }, Kind::tooLarge},
        {"an array", [this] { write(info(), "[]"); }, Kind::notAnObject},
        {"a text", [this] { write(info(), R"("zavo.orvik.app")"); }, Kind::notAnObject},
        {"empty", [this] { write(info(), ""); }, Kind::notAnObject},
        {"two objects", [this] { write(info(), "{}{}"); }, Kind::notAnObject},
        {"invalid UTF-8", [this] { write(info(), "{\"CFBundleIdentifier\":\"zavo\xff\"}"); },
         Kind::notAnObject},
        {"nested 100,000 deep", [&] { write(info(), "{\"a\":" + deep + "}"); }, Kind::notAnObject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases put different kinds of entry at one path. A leftover link would send the next
        // write to its target, and opening a leftover pipe for writing would wait for a reader.
        ASSERT_TRUE(QDir(root + "/Contents").removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root + "/Contents"));
        c.make();
        EXPECT_EQ(refusal(), c.refusal);
        EXPECT_EQ(AppBundleInfo::read(root).has_value(), !c.refusal.has_value());
    }
}

TEST(AppBundleInfo, JudgesBytesAsItJudgesTheFile) {
    EXPECT_EQ(
        AppBundleInfo::fromBytes(objectOfSize(262'144).toStdString()).text(AppBundleInfo::identifierKey),
        "zavo.orvik.app");
    EXPECT_THROW(AppBundleInfo::fromBytes(objectOfSize(262'145).toStdString()), AppBundleInfoRefusal);
    // "null" is valid JSON, so this shows that parsing alone is not enough: the top value must be
    // an object.
    EXPECT_THROW(AppBundleInfo::fromBytes("null"), AppBundleInfoRefusal);
}

} // namespace

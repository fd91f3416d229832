/*
 * Checks on real files in a temporary folder how ShareImageTransfer stages a share. Its prepare
 * takes paths or file URLs, copies the images into a new folder under root, named by position,
 * stem and detected format, and returns the new paths in the order of the items. When it fails it
 * throws, and the tests then expect no stage folder to remain. Its hooks let a test step in:
 * chunkCopied runs as the copy advances, so a file can be resized or the share cancelled midway,
 * and now replaces the clock that decides which old folders prepare prunes. The stage folder of a
 * finished share is removed with discard.
 */
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "ShareImageTransfer.h"
#include "ShareTransferError.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::share {
namespace {

using Kind = ShareTransferError::Kind;
// The same limit holds for a single file and for the sum of a share.
constexpr std::int64_t limit = ShareImageTransfer::maximumBytes;

// The image is tiny, so its encoded bytes fit into a single chunk; tests that need a longer copy
// enlarge the file through write.
QByteArray encodedImage(const char* format) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Gives each test a fresh temporary folder. Sources are written below it, and root lies in a cache
// folder that does not exist until a share or a test makes it.
class ShareImageTransferTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Makes missing parent folders first, so a name may contain slashes. With the default size of
    // -1 the file holds just the given bytes; a size of 0 or more sets its final length.
    QString write(const QString& name, const QByteArray& bytes, std::int64_t size = -1) {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // The rest of a large file is a hole: the header is real, the size is what matters.
        if (size >= 0) {
            EXPECT_TRUE(file.resize(size));
        }
        return path;
    }
    // Hidden and system entries are included so that a leftover with an unusual name is noticed. A
    // root that does not exist gives an empty list.
    QStringList stageFolders() const {
        return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // Passes the fixture's own token, which no test cancels; the cancelling test calls
    // ShareImageTransfer::prepare directly with a token of its own.
    QStringList prepare(const QStringList& items, const ShareImageTransfer::Hooks& hooks = {}) {
        return ShareImageTransfer::prepare(items, root, cancellation, hooks);
    }
    // The kind of share error `items` end with, after checking that nothing of the share remains.
    std::optional<Kind> refusal(const QStringList& items, const ShareImageTransfer::Hooks& hooks = {}) {
        // Stays empty when the share succeeds or fails with another exception, so the caller's
        // comparison fails too. Because root must hold no stage folder at the end, a test has to
        // discard its earlier stages before it calls this.
        std::optional<Kind> kind;
        try {
            prepare(items, hooks);
            ADD_FAILURE() << "staged";
        } catch (const ShareTransferError& error) {
            kind = error.kind();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(stageFolders(), QStringList()) << "left behind";
        return kind;
    }

    // Must stay declared before root, whose initializer builds its path from it.
    QTemporaryDir folder;
    QString root = folder.filePath(QStringLiteral("cache/zavo.orvik.app.share/SharedImages"));
    OperationCancellation cancellation;
};

TEST_F(ShareImageTransferTest, StagesEachItemUnderItsPositionStemAndDetectedSuffix) {
    const QByteArray png = encodedImage("PNG");
    const QByteArray jpeg = encodedImage("JPEG");
    // JPEG data under a PNG name: the staged copy must be called 1-photo.jpg, as the suffix
    // follows the content.
    const QString jpegNamedPng = write(QStringLiteral("in/photo.png"), jpeg);
    // Just the last suffix is taken off, so the stem here is "with space.tar".
    const QString spaced = write(QStringLiteral("in/with space.tar.png"), png);
    const QString target = write(QStringLiteral("in/target.jpg"), jpeg);
    // A link the user chose is followed, and named as the user named it.
    ASSERT_TRUE(QFile::link(target, folder.filePath(QStringLiteral("in/chosen link.png"))));
    const QString bare = write(QStringLiteral("in/noextension"), png);

    // Four ways to name a file: a plain path, a file URL, a path to a link, and a file URL whose
    // host is localhost.
    const QStringList staged =
        prepare({jpegNamedPng, QUrl::fromLocalFile(spaced).toString(), folder.filePath("in/chosen link.png"),
                 QStringLiteral("file://localhost") + bare});
    ASSERT_EQ(staged.size(), 4);
    const QString stage = QFileInfo(staged[0]).absolutePath();
    EXPECT_EQ(QFileInfo(stage).absolutePath(), QFileInfo(root).absoluteFilePath());
    // The folder is named by a UUID without braces, 32 digits and 4 dashes, in upper case.
    EXPECT_EQ(QFileInfo(stage).fileName().size(), 36);
    EXPECT_EQ(QFileInfo(stage).fileName(), QFileInfo(stage).fileName().toUpper());
    QStringList names;
    for (const QString& path : staged) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), stage);
        names.append(QFileInfo(path).fileName());
    }
    EXPECT_EQ(names,
              (QStringList{"1-photo.jpg", "2-with space.tar.png", "3-chosen link.jpg", "4-noextension.png"}));
    QFile copy(staged[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The bytes are copied as they are; an image encoded anew could differ from its source.
    EXPECT_EQ(copy.readAll(), jpeg);
    // Only the named files: no partial copy is left beside them.
    EXPECT_EQ(QDir(stage).entryList(QDir::Files | QDir::Hidden).size(), 4);

    // Folders of the share are the user's alone.
    for (const QString& path : {stage, QFileInfo(root).absoluteFilePath(), QFileInfo(root).absolutePath()}) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        // The mask keeps the permission bits alone. The folder above root is checked as well,
        // since prepare makes that one too.
        EXPECT_EQ(status.st_mode & 0777, 0700u) << path.toStdString();
    }
}

TEST_F(ShareImageTransferTest, NamesAndSuffixes) {
    const QString long200(200, QLatin1Char('x'));
    // A stem is the last path component without its last suffix, cut to 120 UTF-16 units: 200 x's
    // become 120, and an empty name becomes "Image". The dot that begins ".hidden" does not start
    // a suffix. In the last case the emoji takes units 120 and 121, so a cut at 120 would split
    // its surrogate pair; it is dropped whole and 119 y's remain.
    const std::vector<std::pair<QString, QString>> stems = {
        {long200 + QStringLiteral(".jpg"), QString(120, QLatin1Char('x'))},
        {QStringLiteral("a/b.jpg"), QStringLiteral("b")},
        {QString(), QStringLiteral("Image")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral("Screen Shot.heic"), QStringLiteral("Screen Shot")},
        // A character outside the basic plane at the cut is kept whole or not at all.
        {QString(119, QLatin1Char('y')) + QString::fromUtf8("😀") + QStringLiteral("z.png"),
         QString(119, QLatin1Char('y'))},
    };
    for (const auto& [name, stem] : stems)
        EXPECT_EQ(ShareImageTransfer::stem(name), stem) << name.toStdString();
    // A format that is not known falls back to "png", and "jpeg" is shortened to "jpg".
    const std::vector<std::pair<QByteArray, QString>> suffixes = {
        {"jpeg", "jpg"}, {"png", "png"}, {"webp", "webp"}, {"svg", "svg"},
        {"xpm", "xpm"},  {"ppm", "ppm"}, {"wbmp", "wbmp"}, {"nosuchformat", "png"},
    };
    for (const auto& [format, suffix] : suffixes)
        EXPECT_EQ(ShareImageTransfer::preferredSuffix(format), suffix) << format.constData();

    const QString image =
        write(QStringLiteral("in/") + long200 + QStringLiteral(".png"), encodedImage("PNG"));
    // The cut applies to the stem alone: with the position and the suffix the whole name has 2 +
    // 120 + 4 = 126 characters.
    const QStringList staged = prepare({image});
    EXPECT_EQ(QFileInfo(staged[0]).fileName(),
              QStringLiteral("1-") + QString(120, QLatin1Char('x')) + ".png");

    // Formats whose MIME type the reader names otherwise keep their own suffix, never "png".
    const QString drawing = write(QStringLiteral("in/drawing.png"),
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
    // Both files carry a misleading .png name, so the expected suffixes can come from nothing but
    // the content.
    const QString pixmap = write(QStringLiteral("in/pixmap.png"), encodedImage("PPM"));
    const QStringList others = prepare({drawing, pixmap});
    ASSERT_EQ(others.size(), 2);
    EXPECT_EQ(QFileInfo(others[0]).fileName(), QStringLiteral("1-drawing.svg"));
    EXPECT_EQ(QFileInfo(others[1]).fileName(), QStringLiteral("2-pixmap.ppm"));
}

// Covers refusals by count, kind of file, content, size and address. The same path may be named
// repeatedly and counts each time: eleven mentions of one image are refused, ten give ten copies.
TEST_F(ShareImageTransferTest, RefusalsLeaveNothingInTheCache) {
    const QString png = write(QStringLiteral("in/a.png"), encodedImage("PNG"));
    const QString fifo = folder.filePath(QStringLiteral("in/pipe.png"));
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so an open
    // that blocks would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = write(QStringLiteral("in/notes.png"), "not an image at all");
    const QString empty = write(QStringLiteral("in/empty.png"), {});
    // The header is that of a real PNG, so the size is the one reason left to refuse it.
    const QString oversize = write(QStringLiteral("in/huge.png"), encodedImage("PNG"), limit + 1);

    // The text in what is there for the failure trace; the items and the expected kind make up the
    // case itself.
    struct Case {
        const char* what;
        QStringList items;
        Kind kind;
    };
    // Refused before anything is made: the share's folders do not even exist afterwards.
    const std::vector<Case> early = {
        {"no items", {}, Kind::noImages},
        {"eleven items", QStringList(11, png), Kind::noImages},
    };
    // These cases have to run before any share that gets as far as making root, or the check that
    // it does not exist would fail.
    for (const Case& test : early) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(refusal(test.items), test.kind);
        EXPECT_FALSE(QFileInfo::exists(root));
    }
    // Several cases put a good image first, so that refusing the second item must also remove a
    // copy that was already staged.
    const std::vector<Case> cases = {
        {"a folder", {png, folder.filePath("in")}, Kind::noImages},
        {"a pipe, without blocking", {fifo}, Kind::noImages},
        {"a device", {QStringLiteral("/dev/null")}, Kind::noImages},
        {"no image", {png, text}, Kind::noImages},
        {"an empty file", {empty}, Kind::noImages},
        {"a file over the limit", {png, oversize}, Kind::tooLarge},
        {"another host's file", {png, QStringLiteral("file://elsewhere") + png}, Kind::noImages},
        {"another scheme", {QStringLiteral("https://example.com/a.png")}, Kind::noImages},
        // Items are taken in order: the first refusal is the one reported.
        {"a file over the limit before a link",
         {oversize, QStringLiteral("https://example.com/a.png")},
         Kind::tooLarge},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(refusal(test.items), test.kind);
    }
    // The system's reason for what cannot be opened.
    ASSERT_TRUE(QFile::link(folder.filePath("in/gone.png"), folder.filePath("in/dangling.png")));
    // The helper refusal cannot be used here: a file that cannot be opened ends in a PlatformError
    // with the system's error number, not in a ShareTransferError.
    try {
        prepare({png, folder.filePath("in/dangling.png")});
        ADD_FAILURE() << "staged";
    } catch (const PlatformError& error) {
        EXPECT_TRUE(error.isPosix(ENOENT)) << error.what();
    }
    EXPECT_EQ(stageFolders(), QStringList());

    // Ten is the most, and accepted.
    EXPECT_EQ(prepare(QStringList(10, png)).size(), 10);
}

TEST_F(ShareImageTransferTest, SizeLimitsAtTheirEdges) {
    const QByteArray header = encodedImage("PNG");
    // Exactly the limit is accepted, copied whole.
    const QString full = write(QStringLiteral("in/full.png"), header, limit);
    const QStringList staged = prepare({full});
    ASSERT_EQ(staged.size(), 1);
    EXPECT_EQ(QFileInfo(staged[0]).size(), limit);
    // The stage must go before refusal is called below, since that helper expects to find no stage
    // folder at all.
    ShareImageTransfer::discard(staged);
    EXPECT_EQ(stageFolders(), QStringList());
    QFile::remove(full);

    // Two files that together pass the limit by one byte: the first, already staged, goes too.
    const QString half = write(QStringLiteral("in/half.png"), header, limit / 2);
    const QString more = write(QStringLiteral("in/more.png"), header, limit / 2 + 1);
    // Notes a file's index once for each run of its chunks. The expected {0, 1} shows that copying
    // had begun on the second file when the sum passed the limit, so the first was complete by
    // then.
    std::vector<int> copiedOf;
    ShareImageTransfer::Hooks hooks;
    hooks.chunkCopied = [&](int index, std::int64_t) {
        if (copiedOf.empty() || copiedOf.back() != index)
            copiedOf.push_back(index);
    };
    EXPECT_EQ(refusal({half, more}, hooks), Kind::tooLarge);
    EXPECT_EQ(copiedOf, (std::vector<int>{0, 1}));
    QFile::remove(half);
    QFile::remove(more);

    // A file growing past the limit while it is read is refused after one byte too many.
    const QString growing = write(QStringLiteral("in/growing.png"), header, 2 << 20);
    std::int64_t lastCopied = 0;
    // The second argument is the running total for the file, not the length of the last chunk, so
    // the comparison matches once, after the first chunk.
    hooks.chunkCopied = [&](int, std::int64_t copied) {
        if (copied == ShareImageTransfer::chunkBytes)
            ::truncate(QFile::encodeName(growing).constData(), limit + 4096);
        lastCopied = copied;
    };
    EXPECT_EQ(refusal({growing}, hooks), Kind::tooLarge);
    // The last total reported is the limit itself: what lies beyond it leads to the refusal
    // without being reported as copied.
    EXPECT_EQ(lastCopied, limit);
}

TEST_F(ShareImageTransferTest, AFileShrunkWhileCopiedIsCopiedAsFarAsItGoes) {
    const QByteArray header = encodedImage("PNG");
    // The file starts at 3 MiB and is cut to 3 << 19 bytes, or 1.5 MiB, after the first chunk. A
    // chunk must stay shorter than that, or the copy would already hold more than the file has
    // left.
    const QString shrinking = write(QStringLiteral("in/shrinking.png"), header, 3 << 20);
    ShareImageTransfer::Hooks hooks;
    hooks.chunkCopied = [&](int, std::int64_t copied) {
        if (copied == ShareImageTransfer::chunkBytes) {
            ASSERT_EQ(::truncate(QFile::encodeName(shrinking).constData(), 3 << 19), 0);
        }
    };
    const QStringList staged = prepare({shrinking}, hooks);
    ASSERT_EQ(staged.size(), 1);
    // Reaching the end early is no error: the copy simply has the shorter length.
    EXPECT_EQ(QFileInfo(staged[0]).size(), 3 << 19);
}

TEST_F(ShareImageTransferTest, CancellingBetweenChunksOrFilesRemovesTheStage) {
    const QByteArray header = encodedImage("PNG");
    const QString first = write(QStringLiteral("in/first.png"), header);
    const QString large = write(QStringLiteral("in/large.png"), header, 8 << 20);
    // The value 1 is reached by the first file's only chunk. Three chunks are more than that small
    // file holds, so this value is first reached inside the large one, which at 8 MiB must stay
    // longer than three chunks.
    for (const std::int64_t cancelAt : {std::int64_t{1}, ShareImageTransfer::chunkBytes * 3}) {
        // A new token for each round, so that the first round's cancellation cannot end the
        // second.
        OperationCancellation token;
        ShareImageTransfer::Hooks hooks;
        std::int64_t last = 0;
        hooks.chunkCopied = [&](int, std::int64_t copied) {
            last = copied;
            if (copied >= cancelAt)
                token.cancel();
        };
        EXPECT_THROW(ShareImageTransfer::prepare({first, large, first}, root, token, hooks),
                     CancellationError);
        // Cancelled after the first file's only chunk, or in the middle of the large one: nothing more read.
        EXPECT_EQ(last, cancelAt == 1 ? header.size() : cancelAt);
        EXPECT_EQ(stageFolders(), QStringList());
    }
}

// A call to discard passes no root, just the staged paths, so it must judge from these whether
// they name one stage folder. Anything in doubt is left alone.
TEST_F(ShareImageTransferTest, DiscardRemovesOnlyAStageFolderOfOneShare) {
    const QString png = write(QStringLiteral("in/a.png"), encodedImage("PNG"));
    const QStringList one = prepare({png, png});
    const QStringList other = prepare({png});
    const QString plain = write(QStringLiteral("plain/1-a.png"), "x");
    // The name has the length and the dashes of a UUID but ends in ZZ, which are not hexadecimal
    // digits.
    const QString notUuid = write(QStringLiteral("12345678-1234-1234-1234-1234567890ZZ/1-a.png"), "x");

    ShareImageTransfer::discard({});
    // Files of two different shares in one call: neither folder is removed.
    ShareImageTransfer::discard({one[0], other[0]});
    ShareImageTransfer::discard({plain});
    ShareImageTransfer::discard({notUuid});
    EXPECT_TRUE(QFileInfo::exists(one[0]));
    EXPECT_TRUE(QFileInfo::exists(other[0]));
    EXPECT_TRUE(QFileInfo::exists(plain));
    EXPECT_TRUE(QFileInfo::exists(notUuid));

    // A link named like a stage folder is never followed: what it names stays whole.
    const QString theirs = write(QStringLiteral("theirs/1-a.png"), "x");
    // The name is a well-formed UUID in upper case and lies in root, so being a link is all that
    // tells it from a real stage folder.
    const QString posing = root + QStringLiteral("/ABCDEFAB-1234-1234-1234-1234567890AB");
    ASSERT_TRUE(QFile::link(folder.filePath("theirs"), posing));
    ShareImageTransfer::discard({posing + QStringLiteral("/1-a.png")});
    EXPECT_TRUE(QFileInfo::exists(theirs));

    // All the paths of one share name the same folder, which goes as a whole; the other share
    // stays.
    ShareImageTransfer::discard(one);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(one[0]).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(other[0]));
}

TEST_F(ShareImageTransferTest, PruningRemovesOldStageFoldersOnlyAndNeverFollowsALink) {
    const QString png = write(QStringLiteral("in/a.png"), encodedImage("PNG"));
    // Staged without hooks, so under the real clock.
    const QStringList older = prepare({png});
    const QString olderFolder = QFileInfo(older[0]).absolutePath();
    // Links inside an old stage folder go with it; what they name stays.
    const QString elsewhere = write(QStringLiteral("elsewhere/inside/keep.png"), "x");
    ASSERT_TRUE(QFile::link(folder.filePath("elsewhere"), olderFolder + QStringLiteral("/folder link")));
    ASSERT_TRUE(QFile::link(elsewhere, olderFolder + QStringLiteral("/file link")));
    // Nested folders make sure that an old stage is removed with everything below it.
    ASSERT_TRUE(QDir().mkpath(olderFolder + QStringLiteral("/nested/deeper")));
    const QString plainFile = write(QStringLiteral("cache/zavo.orvik.app.share/SharedImages/notes.txt"), "x");
    // By the hooked clock this folder is about as old as the stages that are pruned; its name is
    // what spares it.
    const QString hidden = root + QStringLiteral("/.hidden");
    ASSERT_TRUE(QDir().mkpath(hidden));
    // A link in the root to a folder of the user's: neither the link nor what it names is touched.
    const QString precious = write(QStringLiteral("precious/keep.png"), "x");
    const QString link = root + QStringLiteral("/ABCDEFAB-1234-1234-1234-1234567890AB");
    ASSERT_TRUE(QFile::link(folder.filePath("precious"), link));

    // A day later, to the second, nothing is old enough yet; a moment after, the older share goes.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    ShareImageTransfer::Hooks hooks;
    hooks.now = [&] {
        return now + ShareImageTransfer::pruneAgeSeconds - 5;
    };
    const QStringList newer = prepare({png}, hooks);
    EXPECT_TRUE(QFileInfo::exists(older[0]));
    hooks.now = [&] {
        return now + ShareImageTransfer::pruneAgeSeconds + 5;
    };
    // This share prunes the second one too. By the hooked clock that was staged 10 seconds ago,
    // but its folder carries the real time, so it counts as 5 seconds past the limit.
    const QStringList newest = prepare({png}, hooks);
    EXPECT_FALSE(QFileInfo::exists(olderFolder));
    EXPECT_FALSE(QFileInfo::exists(newer[0]));
    EXPECT_TRUE(QFileInfo::exists(newest[0]));
    EXPECT_TRUE(QFileInfo::exists(plainFile));
    EXPECT_TRUE(QFileInfo::exists(hidden));
    // Asks about the link itself, because exists would follow it and report on its target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

} // namespace
} // namespace zavo::share

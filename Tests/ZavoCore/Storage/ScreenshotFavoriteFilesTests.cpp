/*
 * Exercises the favourite marker, a small JSON file named after the image that sits beside it in
 * the same folder. Each test fills a fresh temporary folder through the fixture, takes the image's
 * date and size as a listing would, and hands them back to the calls that check the image before
 * changing anything. The tests cover marking and unmarking, markers that must be refused, images
 * that changed since they were listed, and the sweep for markers left without an image. Refusals
 * are compared by their full message, so the wording is part of what is tested.
 */
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Storage/ScreenshotFavoriteFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zavo;
namespace favorites = zavo::ScreenshotFavoriteFiles;

namespace {

const std::string prefix = "The project is damaged or unsupported: ";

class FavoriteFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // ASSERT_TRUE needs a void function, and a failure here leaves only this helper: the calling
    // test carries on.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An absent file, a folder and an empty file all read as an empty array, so where that
    // difference matters the tests ask QFile::exists as well.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The image with the date and size a listing would report.
    std::pair<Date, std::int64_t> listed(const QString& name) const {
        // The date is dereferenced without a check, so the image has to be written before it is
        // listed.
        return {*favorites::modificationDate(path(name)), QFileInfo(path(name)).size()};
    }
};

} // namespace

TEST_F(FavoriteFilesTest, MarkingWritesACompactMarkerBesideTheImage) {
    write("a.png", "png");
    EXPECT_FALSE(favorites::isFavorite(path("a.png")));
    favorites::removeMarker(path("a.png")); // nothing to remove
    const auto [date, size] = listed("a.png");
    // Unmarking an image that has no marker succeeds and must not leave a file behind.
    favorites::setFavorite(false, path("a.png"), date, size);
    EXPECT_FALSE(QFile::exists(path(".a.png.favorite.json")));

    favorites::setFavorite(true, path("a.png"), date, size);
    // The comparison is of exact bytes: no spaces, and owner, version, filename in that order. A
    // QJsonObject would write its keys sorted, with filename first.
    EXPECT_EQ(read(".a.png.favorite.json"),
              QByteArray(R"({"owner":"zavo.screenshot-favorite","version":1,"filename":"a.png"})"));
    EXPECT_TRUE(favorites::isFavorite(path("a.png")));

    // Marking writes beside the image and not into it, so the date and size listed earlier still
    // match here.
    favorites::setFavorite(false, path("a.png"), date, size);
    EXPECT_FALSE(favorites::isFavorite(path("a.png")));
    EXPECT_FALSE(QFile::exists(path(".a.png.favorite.json")));

    // A missing folder is simply no favourite, but the image cannot be validated.
    EXPECT_FALSE(favorites::isFavorite(path("gone/b.png")));
    // The date and size belong to a.png, yet the message is about existence, so a missing image is
    // reported as such and not as a changed one.
    EXPECT_EQ(test::messageOf<CoreError>([&] { favorites::validateImage(path("gone/b.png"), date, size); }),
              prefix + "screenshot no longer exists");
}

TEST_F(FavoriteFilesTest, BrokenMarkersBlockEveryChange) {
    write("a.png", "png");
    const auto [date, size] = listed("a.png");
    // The reasons fall into three groups: a file that is too large, an entry that is not an
    // ordinary file, and readable JSON whose version, owner or filename is not the expected one.
    struct Case {
        const char* what;
        std::function<void()> makeMarker;
        std::string reason;
    } cases[] = {
        {"too large", [&] { write(".a.png.favorite.json", QByteArray(4097, ' ')); },
         "invalid screenshot favorite metadata"},
        {"link", [&] { QFile::link(path("a.png"), path(".a.png.favorite.json")); },
         "expected an ordinary saved record"},
        {"folder", [&] { QDir(dir.path()).mkdir(".a.png.favorite.json"); },
         "expected an ordinary saved record"},
        {"version 2",
         [&] {
             write(".a.png.favorite.json",
                   R"({"owner":"zavo.screenshot-favorite","version":2,"filename":"a.png"})");
         },
         "unsupported screenshot favorite metadata"},
        {"other owner",
         [&] { write(".a.png.favorite.json", R"({"owner":"x","version":1,"filename":"a.png"})"); },
         "unsupported screenshot favorite metadata"},
        {"other image",
         [&] {
             write(".a.png.favorite.json",
                   R"({"owner":"zavo.screenshot-favorite","version":1,"filename":"b.png"})");
         },
         "unsupported screenshot favorite metadata"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.makeMarker();
        // Taken after the marker is made, so the comparison below shows that none of the three
        // refused calls rewrote or deleted it.
        const QByteArray before = read(".a.png.favorite.json");
        EXPECT_EQ(test::messageOf<CoreError>([&] { favorites::isFavorite(path("a.png")); }),
                  prefix + c.reason);
        // The date and size are current, so the refusal comes from the marker and not from a
        // changed image.
        EXPECT_EQ(
            test::messageOf<CoreError>([&] { favorites::setFavorite(false, path("a.png"), date, size); }),
            prefix + c.reason);
        EXPECT_EQ(test::messageOf<CoreError>([&] { favorites::removeMarker(path("a.png")); }),
                  prefix + c.reason);
        EXPECT_EQ(read(".a.png.favorite.json"), before);
        // Two removals are needed because a case leaves either a folder or a file. QFile::remove
        // takes away a link itself and not its target, so a.png survives for the next case.
        QDir(path(".a.png.favorite.json")).removeRecursively();
        QFile::remove(path(".a.png.favorite.json"));
    }
    // A marker without "filename" is refused too.
    write(".a.png.favorite.json", R"({"owner":"zavo.screenshot-favorite","version":1})");
    EXPECT_THROW(favorites::isFavorite(path("a.png")), CoreError);
}

TEST_F(FavoriteFilesTest, AChangedImageIsRefusedAndTheMarkerKept) {
    write("a.png", "png");
    const auto [date, size] = listed("a.png");
    favorites::setFavorite(true, path("a.png"), date, size);
    // The size goes from 3 to 10 bytes, so the change shows even if both writes get the same
    // modification time.
    write("a.png", "longer png");
    EXPECT_EQ(test::messageOf<CoreError>([&] { favorites::setFavorite(false, path("a.png"), date, size); }),
              prefix + "screenshot changed; refresh this library");
    // The marker holds the filename but no date or size, so a changed image still counts as a
    // favourite.
    EXPECT_TRUE(favorites::isFavorite(path("a.png")));
    // The size of 10 fits the rewritten image, which leaves the date, moved 1 past the listed one,
    // as the reason for refusal.
    EXPECT_EQ(test::messageOf<CoreError>(
                  [&] { favorites::validateImage(path("a.png"), Date{date.sinceReferenceDate + 1}, 10); }),
              prefix + "screenshot changed; refresh this library");
}

TEST_F(FavoriteFilesTest, SweepRemovesOnlyValidMarkersOfMissingImages) {
    write(".gone.png.favorite.json",
          R"({"owner":"zavo.screenshot-favorite","version":1,"filename":"gone.png"})");
    // Neither other.png nor x.png exists, but the filename inside disagrees with the marker's own
    // name, so it is not a valid marker and the sweep must leave it.
    write(".other.png.favorite.json",
          R"({"owner":"zavo.screenshot-favorite","version":1,"filename":"x.png"})");
    write(".broken.png.favorite.json", "{not json");
    write("kept.png", "png");
    write(".kept.png.favorite.json",
          R"({"owner":"zavo.screenshot-favorite","version":1,"filename":"kept.png"})");

    OperationCancellation token;
    favorites::removeOrphans(dir.path(), token);
    EXPECT_FALSE(QFile::exists(path(".gone.png.favorite.json")));
    EXPECT_TRUE(QFile::exists(path(".other.png.favorite.json")));
    EXPECT_TRUE(QFile::exists(path(".broken.png.favorite.json")));
    EXPECT_TRUE(QFile::exists(path(".kept.png.favorite.json")));

    // A cancelled token stops at the first marker-like entry, and is never noticed without one.
    OperationCancellation cancelled;
    cancelled.cancel();
    // This relies on the three markers the first sweep left in the folder; without them there
    // would be nothing to stop at.
    EXPECT_ANY_THROW(favorites::removeOrphans(dir.path(), cancelled));
    QTemporaryDir empty;
    EXPECT_NO_THROW(favorites::removeOrphans(empty.path(), cancelled));
}

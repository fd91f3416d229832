/*
 * Checks the capture library against real files: a temporary folder is filled and listed, and the
 * resulting records are passed on to preview or deletion. A record is a snapshot from listing
 * time, and both later steps rely on its byte count, so some tests change the record or the disk
 * in between. A folder that can't be listed fails the whole call, while a broken favourite marker
 * affects only its own record.
 */
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Storage/CaptureLibrary.h"
#include "Storage/ScreenshotFavoriteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

namespace zavo {
namespace {

// Handed to the library as the callback that turns an exception into text. rethrow_exception
// always leaves by throwing, so no return is needed after the try; the pointer must not be null.
QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

struct LibraryFolder {
    LibraryFolder() { QDir().mkpath(path()); }
    // One level below the temporary root, so tests can put files and folders beside the library
    // without having them listed.
    QString path() const { return root.filePath(QStringLiteral("History")); }
    QString file(const QString& name) const { return path() + QLatin1Char('/') + name; }
    // A small PNG dated `secondsAgo` in the past.
    QString png(const QString& name, int secondsAgo = 0, QSize size = QSize(4, 3)) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(file(name), "PNG"));
        const time_t when = time(nullptr) - secondsAgo;
        // Sets access and modification time in whole seconds, so a test can arrange the
        // newest-first order without waiting between files.
        utimbuf times{when, when};
        ::utime(QFile::encodeName(file(name)).constData(), &times);
        return file(name);
    }
    QList<CaptureLibraryItem> list(CaptureLibraryKind kind = CaptureLibraryKind::screenshots) const {
        OperationCancellation token;
        return CaptureLibrary::list(path(), kind, token, describe);
    }
    static QStringList names(const QList<CaptureLibraryItem>& items) {
        QStringList names;
        for (const CaptureLibraryItem& item : items)
            names.append(item.fileName());
        return names;
    }
    QTemporaryDir root;
};

TEST(CaptureLibrary, ListsOnlyOrdinaryRecordsNewestFirst) {
    LibraryFolder folder;
    folder.png(QStringLiteral("old.png"), 300);
    folder.png(QStringLiteral("NEW.PNG"), 10);
    // This file and the hidden one are dated now, so they would come before NEW.PNG if the listing
    // let them in.
    folder.png(QStringLiteral("a.backup.png"));
    folder.png(QStringLiteral(".hidden.png"));
    QDir().mkpath(folder.file(QStringLiteral("folder.png")));
    QFile::link(folder.file(QStringLiteral("old.png")), folder.file(QStringLiteral("link.png")));
    QFile(folder.file(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(LibraryFolder::names(folder.list()),
              (QStringList{QStringLiteral("NEW.PNG"), QStringLiteral("old.png")}));

    // Drafts are package folders; a plain file with their extension is not one.
    QDir().mkpath(folder.file(QStringLiteral("A.zavo")));
    QFile(folder.file(QStringLiteral("B.zavo"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(LibraryFolder::names(folder.list(CaptureLibraryKind::drafts)),
              QStringList{QStringLiteral("A.zavo")});
}

TEST(CaptureLibrary, AMissingFolderListsNothingAndALinkedFolderFails) {
    LibraryFolder folder;
    OperationCancellation token;
    const QString missing = folder.root.filePath(QStringLiteral("Drafts"));
    EXPECT_TRUE(CaptureLibrary::list(missing, CaptureLibraryKind::drafts, token, describe).isEmpty());
    // The link takes the path that was missing a moment ago and points at a real folder, so the
    // failure comes from the link itself.
    ASSERT_TRUE(QFile::link(folder.path(), missing));
    EXPECT_ANY_THROW(CaptureLibrary::list(missing, CaptureLibraryKind::drafts, token, describe));
}

TEST(CaptureLibrary, AnUnreadableMarkerKeepsTheRecordListedWithItsError) {
    LibraryFolder folder;
    const QString shot = folder.png(QStringLiteral("shot.png"));
    QFile marker(ScreenshotFavoriteFiles::markerPath(shot));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // This doesn't parse as JSON. The record then reads as not a favourite and carries the error,
    // and the listing still succeeds.
    marker.write("{not json");
    marker.close();
    const auto items = folder.list();
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].favorite);
    EXPECT_TRUE(items[0].favoriteError.has_value());
}

TEST(CaptureLibrary, SearchIgnoresCaseAndAccentsAndFavouritesFilter) {
    const auto item = [](const char* path, bool favorite) {
        CaptureLibraryItem record;
        record.path = QString::fromUtf8(path);
        record.favorite = favorite;
        return record;
    };
    const QList<CaptureLibraryItem> items{item("/h/Café menu.png", false), item("/h/cafe bill.png", true),
                                          item("/h/tea.png", true)};
    // Spaces round the query are ignored, and accents are dropped on both sides: CAFE finds Café,
    // and café finds cafe. An empty query matches every row, and the input order is kept.
    const struct {
        const char* query;
        bool favoritesOnly;
        QStringList expected;
    } cases[] = {
        {"  CAFE ", false, {QStringLiteral("Café menu.png"), QStringLiteral("cafe bill.png")}},
        {"café", true, {QStringLiteral("cafe bill.png")}},
        {"", true, {QStringLiteral("cafe bill.png"), QStringLiteral("tea.png")}},
        {"coffee", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(LibraryFolder::names(
                      CaptureLibrary::visibleRows(items, QString::fromUtf8(c.query), c.favoritesOnly)),
                  c.expected);
    }
}

TEST(CaptureLibrary, PreviewsAreSmallThumbnailsAndHugeFilesAreNeverRead) {
    LibraryFolder folder;
    folder.png(QStringLiteral("wide.png"), 0, QSize(2000, 1000));
    const auto items = folder.list();
    ASSERT_EQ(items.size(), 1);
    OperationCancellation token;
    // The long side is reduced to 900 and the proportions stay: 2000 x 1000 becomes 900 x 450.
    EXPECT_EQ(CaptureLibrary::preview(items[0], token).size(), QSize(900, 450));

    CaptureLibraryItem huge = items[0];
    // Only the record claims 600 MiB while the file on disk stays small, so the refusal has to
    // rest on byteCount.
    huge.byteCount = 600LL * 1024 * 1024;
    try {
        CaptureLibrary::preview(huge, token);
        FAIL() << "a 600 MiB record was decoded";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::invalidImage);
    }
}

TEST(CaptureLibrary, DeletionRemovesWhatItCanAndNamesWhatChanged) {
    LibraryFolder folder;
    folder.png(QStringLiteral("a.png"), 30);
    folder.png(QStringLiteral("b.png"), 20);
    folder.png(QStringLiteral("c.png"), 10);
    const auto items = folder.list();
    ScreenshotFavoriteFiles::setFavorite(true, items[0].path, items[0].modified, items[0].byteCount);
    // Someone else removed one record and rewrote another since the listing.
    QFile::remove(folder.file(QStringLiteral("b.png")));
    // Newest first makes items[0] c.png and items[1] b.png. The missing b.png counts as already
    // deleted and raises nothing, and c.png goes together with its favourite marker.
    EXPECT_NO_THROW(CaptureLibrary::deleteScreenshots(folder.path(), {items[0], items[1]}, describe));
    EXPECT_FALSE(QFile::exists(ScreenshotFavoriteFiles::markerPath(items[0].path)));

    folder.png(QStringLiteral("a.png"), 5, QSize(9, 9));
    const auto relisted = folder.list();
    try {
        // One byte more than on disk is enough to make the record stale. The file must then stay,
        // and the error text starts with its name, here "a.png: ".
        CaptureLibraryItem stale = relisted[0];
        stale.byteCount += 1;
        CaptureLibrary::deleteScreenshots(folder.path(), {stale}, describe);
        FAIL() << "a changed record was deleted";
    } catch (const CoreError& error) {
        EXPECT_TRUE(
            QString::fromStdString(error.text()).startsWith(relisted[0].fileName() + QStringLiteral(": ")));
    }
    EXPECT_EQ(LibraryFolder::names(folder.list()), QStringList{QStringLiteral("a.png")});
}

TEST(CaptureLibrary, ADraftWeighsTheFilesItsPackageHolds) {
    LibraryFolder folder;
    const QString package = folder.file(QStringLiteral("A.zavo"));
    QDir().mkpath(package + QStringLiteral("/images"));
    const auto write = [](const QString& path, qsizetype bytes) {
        QFile file(path);
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    };
    write(package + QStringLiteral("/scene.json"), 1000);
    write(package + QStringLiteral("/images/base.png"), 2500);
    // A link inside the package points elsewhere and is not part of it.
    write(folder.root.filePath(QStringLiteral("outside.bin")), 9000);
    QFile::link(folder.root.filePath(QStringLiteral("outside.bin")), package + QStringLiteral("/link.bin"));
    const auto items = folder.list(CaptureLibraryKind::drafts);
    ASSERT_EQ(items.size(), 1);
    // 1000 + 2500 = 3500: subfolders are counted, and the 9000 bytes behind the link are not.
    EXPECT_EQ(items[0].byteCount, 3500);
    // A screenshot is one file and weighs what it holds.
    const QString screenshot = folder.png(QStringLiteral("shot.png"));
    const auto screenshots = folder.list();
    ASSERT_EQ(screenshots.size(), 1);
    EXPECT_EQ(screenshots[0].byteCount, QFileInfo(screenshot).size());
}

TEST(CaptureLibrary, AFolderThatCannotBeReadFailsTheListing) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every folder";
    LibraryFolder folder;
    folder.png(QStringLiteral("shot.png"));
    // Without read permission the folder can be entered, but its names can't be listed.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_ANY_THROW(folder.list());
    // Gives read permission back so that the temporary folder can be emptied and removed
    // afterwards. The check above is an EXPECT, so this runs even when it fails.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The bytes of a PNG file that only announces its dimensions: a few dozen bytes that would inflate to a
// huge image if they were decoded.
QByteArray pngAnnouncing(quint32 width, quint32 height) {
    // CRC-32 as PNG uses it, one bit at a time. 0u - (value & 1u) is all ones when the low bit is
    // set and 0 otherwise, so the polynomial is applied without a branch.
    const auto crc = [](const QByteArray& bytes) {
        quint32 value = 0xffffffffu;
        for (const char byte : bytes) {
            value ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
        }
        return value ^ 0xffffffffu;
    };
    // PNG stores numbers with the highest byte first: 40000 is 0x9c40 and becomes 00 00 9c 40.
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int index = 0; index < 4; ++index)
            bytes[index] = char((value >> (24 - 8 * index)) & 0xff);
        return bytes;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        // The length counts the data alone, while the checksum covers type and data.
        return bigEndian(quint32(data.size())) + body + bigEndian(crc(body));
    };
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += QByteArray::fromHex("0802000000"); // 8-bit RGB, no interlacing
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) +
           chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

TEST(CaptureLibrary, APreviewRefusesImagesBeyondTheLimitsBeforeDecoding) {
    // The first two have just 400,000 pixels but one side of 40,000; the third has shorter sides
    // but 400,000,000 pixels. Both a long side and a large area are therefore tried.
    const struct {
        quint32 width;
        quint32 height;
    } cases[] = {{40'000, 10}, {10, 40'000}, {20'000, 20'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        LibraryFolder folder;
        QFile bomb(folder.file(QStringLiteral("bomb.png")));
        ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
        bomb.write(pngAnnouncing(c.width, c.height));
        bomb.close();
        const auto items = folder.list();
        ASSERT_EQ(items.size(), 1);
        // The file is 8 + 25 + 20 + 12 = 65 bytes, so a limit on file size can't be what refuses
        // it; the announced dimensions must be.
        EXPECT_LT(items[0].byteCount, 100);
        OperationCancellation token;
        try {
            CaptureLibrary::preview(items[0], token);
            FAIL() << "an oversized image was decoded";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.kind(), CoreError::Kind::tooLarge);
        }
    }
}

} // namespace
} // namespace zavo

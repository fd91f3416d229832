#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Storage/CaptureLibrary.h"
#include "Storage/ScreenshotFavoriteFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

namespace zavo {
namespace {

QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

struct LibraryFolder {
    LibraryFolder() { QDir().mkpath(path()); }
    QString path() const { return root.filePath(QStringLiteral("History")); }
    QString file(const QString& name) const { return path() + QLatin1Char('/') + name; }
    // A small PNG dated `secondsAgo` in the past.
    QString png(const QString& name, int secondsAgo = 0, QSize size = QSize(4, 3)) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(file(name), "PNG"));
        const time_t when = time(nullptr) - secondsAgo;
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
    ASSERT_TRUE(QFile::link(folder.path(), missing));
    EXPECT_ANY_THROW(CaptureLibrary::list(missing, CaptureLibraryKind::drafts, token, describe));
}

TEST(CaptureLibrary, AnUnreadableMarkerKeepsTheRecordListedWithItsError) {
    LibraryFolder folder;
    const QString shot = folder.png(QStringLiteral("shot.png"));
    QFile marker(ScreenshotFavoriteFiles::markerPath(shot));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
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
    EXPECT_EQ(CaptureLibrary::preview(items[0], token).size(), QSize(900, 450));

    CaptureLibraryItem huge = items[0];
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
    EXPECT_NO_THROW(CaptureLibrary::deleteScreenshots(folder.path(), {items[0], items[1]}, describe));
    EXPECT_FALSE(QFile::exists(ScreenshotFavoriteFiles::markerPath(items[0].path)));

    folder.png(QStringLiteral("a.png"), 5, QSize(9, 9));
    const auto relisted = folder.list();
    try {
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

} // namespace
} // namespace zavo

/*
 * Lists, filters, previews and deletes the saved screenshots and drafts in a folder. list reads
 * the folder into items sorted newest first; visibleRows narrows them by name and favorite without
 * touching the disk; preview and deleteScreenshots go back to the files named by the items.
 * Because a file can change after it was listed, deletion checks each one again. Long work takes a
 * cancellation object and checks it between steps.
 */
#include "Storage/CaptureLibrary.h"

#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ScreenshotFavoriteFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <numeric>
#include <sys/stat.h>

namespace zavo {

QString CaptureLibraryItem::fileName() const {
    return QFileInfo(path).fileName();
}

namespace CaptureLibrary {

namespace {

// The distant past: records the file system gave no date for sort after every dated one.
constexpr Date distantPast{-63'114'076'800.0};

// Decomposition splits an accented letter into its base and a combining mark, and dropping the
// marks leaves the base: "Résumé" becomes "resume". Query and file name must both pass through
// here to match.
QString foldedForSearch(const QString& text) {
    // Case- and accent-insensitive containment: compare the base letters only.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return folded.toCaseFolded();
}

// The regular files inside a package, links not followed; a file that goes away meanwhile counts nothing.
std::int64_t packageByteCount(const QString& package, const OperationCancellation& cancellation) {
    std::int64_t total = 0;
    QDirIterator files(package, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // Checked for each file, so that a draft with many files can be abandoned midway.
        cancellation.check();
        total += files.nextFileInfo().size();
    }
    return total;
}

} // namespace

const char* folderName(CaptureLibraryKind kind) {
    return kind == CaptureLibraryKind::screenshots ? "History" : "Drafts";
}

const char* recordExtension(CaptureLibraryKind kind) {
    return kind == CaptureLibraryKind::screenshots ? "png" : "zavo";
}

QList<CaptureLibraryItem> list(const QString& folder, CaptureLibraryKind kind,
                               OperationCancellation& cancellation,
                               const std::function<QString(const std::exception_ptr&)>& describe) {
    struct stat info {};
    // A folder that does not exist is an empty library, not an error. lstat looks at the path
    // itself, so a dangling link is not mistaken for a missing folder.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 && errno == ENOENT)
        return {};
    ScreenshotFavoriteFiles::ordinaryExists(folder, true);
    QDir directory(folder);
    if (!directory.exists())
        throw PlatformError::posix(ENOENT);
    // The directory listing below reports an unreadable folder as an empty one; open it first so that
    // such a folder fails the listing with its reason.
    if (DIR* stream = ::opendir(QFile::encodeName(folder).constData()))
        ::closedir(stream);
    else
        throw PlatformError::posix(errno ? errno : EIO);
    const QFileInfoList entries =
        directory.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    const QString extension = QString::fromLatin1(recordExtension(kind));
    QList<CaptureLibraryItem> items;
    for (const QFileInfo& entry : entries) {
        // The suffix is compared in lower case, so "a.PNG" counts, while a name such as
        // "a.backup.1.png" is left out.
        if (entry.suffix().toLower() != extension || entry.fileName().contains(QLatin1String(".backup.")))
            continue;
        cancellation.check();
        // Must come before the next test, since isFile and isDir follow links and would accept a
        // link to a record.
        if (entry.isSymLink())
            continue;
        if (kind == CaptureLibraryKind::screenshots ? !entry.isFile() : !entry.isDir())
            continue;
        CaptureLibraryItem item;
        item.path = entry.absoluteFilePath();
        item.modified = ScreenshotFavoriteFiles::modificationDate(item.path).value_or(distantPast);
        // A draft is a package folder, whose directory entry has no meaningful size: what it takes is
        // the sum of the files it holds.
        item.byteCount = entry.isFile() ? entry.size() : packageByteCount(item.path, cancellation);
        if (kind == CaptureLibraryKind::screenshots) {
            // A favorite state that cannot be read is noted on its item, so one bad marker does
            // not fail the whole listing.
            try {
                item.favorite = ScreenshotFavoriteFiles::isFavorite(item.path);
            } catch (...) {
                item.favoriteError = describe(std::current_exception());
            }
        }
        items.append(std::move(item));
    }
    if (kind == CaptureLibraryKind::screenshots)
        ScreenshotFavoriteFiles::removeOrphans(folder, cancellation);
    // Sorting the places rather than the items moves each item once.
    std::vector<qsizetype> order(static_cast<std::size_t>(items.size()));
    std::iota(order.begin(), order.end(), qsizetype{0});
    // Newest first; equal dates keep the order in which the folder listing gave them. Dates 10,
    // 30, 20 give the places 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&items](qsizetype a, qsizetype b) {
        return items[a].modified.sinceReferenceDate > items[b].modified.sinceReferenceDate;
    });
    QList<CaptureLibraryItem> sorted;
    sorted.reserve(items.size());
    // Each place occurs once in the order, so no item is read after it has been moved away.
    for (const qsizetype index : order)
        sorted.append(std::move(items[index]));
    return sorted;
}

QList<CaptureLibraryItem> visibleRows(const QList<CaptureLibraryItem>& items, const QString& query,
                                      bool favoritesOnly) {
    // A query of blanks trims to nothing and then filters nothing out.
    const QString needle = foldedForSearch(query.trimmed());
    QList<CaptureLibraryItem> rows;
    for (const CaptureLibraryItem& item : items) {
        if (favoritesOnly && !item.favorite)
            continue;
        if (!needle.isEmpty() && !foldedForSearch(item.fileName()).contains(needle))
            continue;
        rows.append(item);
    }
    return rows;
}

QImage preview(const CaptureLibraryItem& item, const OperationCancellation& cancellation) {
    cancellation.check();
    if (item.byteCount > SceneRenderer::maximumDecodedBytes)
        throw CoreError::invalidImage();
    QImageReader reader(item.path);
    reader.setAutoTransform(true);
    // Asks for the dimensions before the pixels are decoded, so oversized images are refused
    // before memory is spent on them.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        throw CoreError::invalidImage();
    SceneRenderer::validateOutput(Size{double(size.width()), double(size.height())}, 1);
    // The cap of 1 keeps small images from being enlarged. The longer side sets the scale, so the
    // limit also holds when the automatic transform swaps width and height.
    const double scale = std::min(1.0, double(thumbnailPixels) / std::max(size.width(), size.height()));
    // At least one pixel per side: 4000 by 3 at a scale of 0.1 would otherwise round to a height
    // of 0.
    reader.setScaledSize(
        QSize(std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale))));
    QImage thumbnail = reader.read();
    if (thumbnail.isNull())
        throw CoreError::invalidImage();
    cancellation.check();
    return thumbnail;
}

void deleteScreenshots(const QString& historyFolder, const QList<CaptureLibraryItem>& targets,
                       const std::function<QString(const std::exception_ptr&)>& describe) {
    ScreenshotFavoriteFiles::ordinaryExists(historyFolder, true);
    const QString folder = QDir::cleanPath(QFileInfo(historyFolder).absoluteFilePath());
    QStringList failures;
    for (const CaptureLibraryItem& target : targets) {
        // Targets whose parent is not exactly this folder are passed over without an error,
        // including those in its subfolders.
        if (QDir::cleanPath(QFileInfo(target.path).absolutePath()) != folder)
            continue;
        try {
            struct stat info {};
            if (::lstat(QFile::encodeName(target.path).constData(), &info) != 0) {
                // A file that is already gone counts as deleted.
                if (errno == ENOENT)
                    continue;
                throw PlatformError::posix(errno ? errno : EIO);
            }
            if (!S_ISREG(info.st_mode))
                throw CoreError::invalidProject("expected an ordinary saved record");
            ScreenshotFavoriteFiles::validateImage(target.path, target.modified, target.byteCount);
            // The answer is not used, but an exception here stops the deletion while the image
            // still exists.
            ScreenshotFavoriteFiles::isFavorite(target.path);
            if (::unlink(QFile::encodeName(target.path).constData()) != 0)
                throw PlatformError::posix(errno);
            // Comes after the unlink, so a failed deletion leaves the image with its favorite
            // marker.
            ScreenshotFavoriteFiles::removeMarker(target.path);
        } catch (...) {
            // Failures are collected so that the remaining targets are still tried. The single
            // exception at the end carries one line per failed file, and files deleted by then
            // stay deleted.
            failures.append(target.fileName() + QStringLiteral(": ") + describe(std::current_exception()));
        }
    }
    if (!failures.isEmpty())
        throw CoreError::invalidProject(failures.join(QLatin1Char('\n')).toStdString());
}

} // namespace CaptureLibrary

} // namespace zavo

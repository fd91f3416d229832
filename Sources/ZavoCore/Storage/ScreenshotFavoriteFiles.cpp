/*
 * Records that a screenshot is a favourite in a small JSON marker file beside it; the file system
 * is the only state. isFavorite is the common gate: it throws on a marker with unexpected content,
 * so setFavorite, removeMarker and removeOrphans neither overwrite nor delete such a file.
 * setFavorite checks the marker and the image, writes or removes the marker, and then looks at the
 * image again. removeOrphans lists a folder and deletes the markers whose image is gone.
 */
#include "Storage/ScreenshotFavoriteFiles.h"

#include "Foundation/CoreError.h"
#include "Foundation/Json.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::ScreenshotFavoriteFiles {

namespace {

constexpr const char* unexpectedType = "expected an ordinary saved record";
constexpr const char* invalidMetadata = "invalid screenshot favorite metadata";
constexpr const char* unsupportedMetadata = "unsupported screenshot favorite metadata";
constexpr const char* imageGone = "screenshot no longer exists";
constexpr const char* imageChanged = "screenshot changed; refresh this library";
constexpr const char* markerSuffix = ".favorite.json";

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString folderOf(const QString& path) {
    return QFileInfo(path).path();
}

// Whether something exists at the path, following a symbolic link.
bool existsFollowingLinks(const QString& path) {
    struct stat info {};
    return ::stat(encoded(path).constData(), &info) == 0;
}

void removeFile(const QString& path) {
    if (::unlink(encoded(path).constData()) != 0)
        throw PlatformError::fromErrno();
}

// Whole seconds and nanoseconds become one number: 10 s and 500000000 ns give 10.5.
Date dateOf(const struct stat& info) {
    return Date::fromUnixSeconds(static_cast<double>(info.st_mtim.tv_sec) +
                                 static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
}

QByteArray readMarker(const QString& path) {
    // The marker was examined a moment ago; read it without following a link that appeared since, and
    // never past the size limit.
    const ScopedDescriptor fd(::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // With O_NOFOLLOW, ELOOP is how open reports a symbolic link at the marker's path.
        if (errno == ELOOP)
            json::fail(unexpectedType);
        throw PlatformError::fromErrno();
    }
    QByteArray data;
    char buffer[1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno();
        }
        if (count == 0)
            break;
        data.append(buffer, count);
        // Tested after each block, so at most 4096 + 1024 = 5120 bytes are held when it fails. A
        // marker of exactly 4096 bytes still passes.
        if (data.size() > maximumMarkerBytes)
            json::fail(invalidMetadata);
    }
    return data;
}

} // namespace

QString markerPath(const QString& imagePath) {
    return QDir(folderOf(imagePath)).filePath(QStringLiteral(".") + fileName(imagePath) + markerSuffix);
}

bool ordinaryExists(const QString& path, bool directory) {
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) != 0) {
        // Only ENOENT counts as missing. Another error, such as denied access, throws, so it is
        // not mistaken for an absent file.
        if (errno == ENOENT)
            return false;
        throw PlatformError::fromErrno();
    }
    const bool matches = directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    if (!matches)
        json::fail(unexpectedType);
    return true;
}

bool isFavorite(const QString& imagePath) {
    // A folder that is itself a symbolic link is refused before anything inside it is examined.
    if (!ordinaryExists(folderOf(imagePath), true))
        return false;
    const QString marker = markerPath(imagePath);
    if (!ordinaryExists(marker, false))
        return false;
    struct stat info {};
    if (::lstat(encoded(marker).constData(), &info) != 0)
        throw PlatformError::fromErrno();
    // The type is tested again because the path may have changed since ordinaryExists. readMarker
    // enforces the size limit once more while reading, as the file can still grow.
    if (!S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > maximumMarkerBytes)
        json::fail(invalidMetadata);

    const Json object = json::object(json::parse(readMarker(marker), invalidMetadata), invalidMetadata);
    const std::string owner =
        json::toString(json::required(object, "owner", invalidMetadata), invalidMetadata);
    const std::int64_t version =
        json::toInt(json::required(object, "version", invalidMetadata), invalidMetadata);
    const std::string name =
        json::toString(json::required(object, "filename", invalidMetadata), invalidMetadata);
    // The stored name ties the marker to its image: one beside "b.png" that names "a.png" is
    // rejected with an error, not reported as false.
    if (owner == markerOwner && version == markerVersion && name == fileName(imagePath).toStdString())
        return true;
    json::fail(unsupportedMetadata);
}

void validateImage(const QString& imagePath, Date modified, std::int64_t byteCount) {
    if (!ordinaryExists(imagePath, false))
        json::fail(imageGone);
    struct stat info {};
    if (::lstat(encoded(imagePath).constData(), &info) != 0)
        throw PlatformError::fromErrno();
    // The date is compared exactly, so modified should come from the same conversion, as
    // modificationDate returns it.
    const bool unchanged = S_ISREG(info.st_mode) && dateOf(info) == modified && info.st_size == byteCount;
    if (!unchanged)
        json::fail(imageChanged);
}

void setFavorite(bool favorite, const QString& imagePath, Date modified, std::int64_t byteCount) {
    // Runs even when the marker is about to be written, so an invalid marker throws here before it
    // could be replaced.
    const bool wasFavorite = isFavorite(imagePath);
    validateImage(imagePath, modified, byteCount);
    const QString marker = markerPath(imagePath);
    if (favorite) {
        Json object = Json::object();
        object["owner"] = markerOwner;
        object["version"] = markerVersion;
        object["filename"] = fileName(imagePath).toStdString();
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // no half-written marker.
        QSaveFile file(marker);
        const QByteArray bytes = json::dumpBytes(object);
        // The examination above left ENOENT behind when there was no marker; only the write may report.
        errno = 0;
        // The three steps stop at the first failure. If that left errno at 0, EIO is reported in
        // its place.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw PlatformError::posix(errno != 0 ? errno : EIO);
    } else if (wasFavorite) {
        removeFile(marker);
    }
    // The image may have been removed while the marker was written: take the marker back with it.
    if (!existsFollowingLinks(imagePath)) {
        struct stat info {};
        // A marker that is already gone is no error here; the missing image is what gets reported.
        if (::lstat(encoded(marker).constData(), &info) == 0)
            removeFile(marker);
        json::fail(imageGone);
    }
}

void removeMarker(const QString& imagePath) {
    // A missing marker needs no work, while an invalid one makes isFavorite throw and stays on
    // disk.
    if (!isFavorite(imagePath))
        return;
    removeFile(markerPath(imagePath));
}

void removeOrphans(const QString& folderPath, OperationCancellation& cancellation) {
    DIR* folder = ::opendir(encoded(folderPath).constData());
    if (!folder)
        throw PlatformError::fromErrno();
    // Names are collected and the folder closed before anything is deleted, so the removals cannot
    // disturb the listing. A listing error is kept until after closedir, so the handle is released
    // first.
    QStringList names;
    int listingError = 0;
    while (true) {
        // Only readdir may speak through errno here: a stale number would turn the end into a failure.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            listingError = errno;
            break;
        }
        names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(folder);
    if (listingError != 0)
        throw PlatformError::posix(listingError);

    const QString suffix = QStringLiteral(".png") + markerSuffix;
    const QDir dir(folderPath);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix))
            continue;
        // Polled once for each candidate; markers removed before a cancellation stay removed.
        cancellation.check();
        // Drops the leading dot and the marker suffix: ".a.png.favorite.json" has 20 characters,
        // so 20 - 1 - 14 = 5 are kept from index 1, giving "a.png".
        const QString imageName = name.mid(1, name.size() - 1 - qsizetype(std::strlen(markerSuffix)));
        const QString imagePath = dir.filePath(imageName);
        if (existsFollowingLinks(imagePath))
            continue;
        bool favorite = false;
        try {
            favorite = isFavorite(imagePath);
        } catch (const std::exception&) {
            continue; // A marker that cannot be read is kept for the user to see.
        }
        if (favorite)
            removeFile(dir.filePath(name));
    }
}

std::optional<Date> modificationDate(const QString& path) {
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) != 0)
        return std::nullopt;
    return dateOf(info);
}

} // namespace zavo::ScreenshotFavoriteFiles

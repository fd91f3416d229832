/*
 * Copies images handed over by a share into a private folder of their own and gives back the paths
 * of the copies. Preparing makes a fresh folder named by a UUID under the root, then takes the
 * items in order: each is resolved to a path, copied under a temporary name, checked by the header
 * of the copy and renamed to its final name. If an item fails, the whole folder goes; if all
 * succeed, folders left by older shares are pruned. Discarding finds the folder again from the
 * staged paths alone, so it relies on the UUID name given here.
 */
#include "ShareImageTransfer.h"

#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Foundation/PrivateFolders.h"
#include "Foundation/ScopedDescriptor.h"
#include "ShareTransferError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zavo::share {

namespace {

[[noreturn]] void fail(ShareTransferError::Kind kind) {
    throw ShareTransferError(kind);
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Removes the folder `name` in the folder open on `parent` with everything in it, every step relative to a
// held descriptor: a link, wherever it stands (even in the folder's own place), is removed and never
// followed, so nothing outside the share's cache is touched.
void removeTree(int parent, const char* name, int depth = 0) {
    // With O_NOFOLLOW and O_DIRECTORY the open succeeds only on a real folder, so the listing
    // below cannot start from the target of a link.
    ScopedDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Each level keeps a descriptor open while it recurses, so the depth is bounded. A folder
    // nested deeper than 16 levels stays, and so do the folders around it, since AT_REMOVEDIR
    // takes only empty ones.
    if (!folder.valid() || depth > 16)
        return;
    // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate leaves
    // `folder` open for the fstatat and unlinkat calls that come after.
    const int listed = ::dup(folder.get());
    if (listed < 0)
        return;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return;
    }
    // The names are gathered before anything is deleted, so removals cannot disturb readdir, and
    // the listing is closed before the recursion.
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        struct stat status {};
        // A link to a folder counts as a plain entry, so the link itself is unlinked. An entry
        // whose status cannot be read is treated the same way; if it is a folder after all,
        // unlinkat without AT_REMOVEDIR leaves it in place.
        const bool isFolder = ::fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISDIR(status.st_mode);
        entries.emplace_back(entryName, isFolder);
    }
    ::closedir(listing);
    for (const auto& [entryName, isFolder] : entries) {
        if (isFolder)
            removeTree(folder.get(), entryName.c_str(), depth + 1);
        else
            ::unlinkat(folder.get(), entryName.c_str(), 0);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Opens the parent so that removeTree can work relative to it. Failures are silent: callers use
// this for cleaning up, where an error must not replace the one already being thrown.
void removeFolder(const QString& path) {
    const QFileInfo info(path);
    ScopedDescriptor parent(
        ::open(encoded(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.valid())
        removeTree(parent.get(), encoded(info.fileName()).constData());
}

// A single write may take fewer bytes than it was offered, so this goes on from where the last one
// stopped. An interrupted call is repeated; another error is thrown.
void writeAll(int fd, const char* bytes, std::int64_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno();
        }
        bytes += written;
        length -= written;
    }
}

// Copies what `source` holds, chunk by chunk, into a new file at `destination`. Reading stops one byte
// past the limit, so a file that grew meanwhile is refused without reading the rest of it; one that
// shrank is copied as far as it goes. Returns the number of bytes copied.
std::int64_t copyChunks(int source, const QString& destination, int index,
                        const OperationCancellation& cancellation, const ShareImageTransfer::Hooks& hooks) {
    // O_EXCL refuses a name that already exists, links included, so the copy goes into a file
    // created by this very call.
    ScopedDescriptor target(
        ::open(encoded(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target.valid())
        throw PlatformError::fromErrno();
    const auto buffer = std::make_unique<char[]>(ShareImageTransfer::chunkBytes);
    std::int64_t copied = 0;
    for (;;) {
        cancellation.check();
        // At least 1, because `copied` is within the limit whenever the loop comes round, so a
        // count of 0 can only mean the end of the file. With a limit of 10 and chunks of 4, the
        // reads ask for 4, 4 and 3: a file of 10 bytes gives 2 on the third and then ends, a
        // longer one gives 3, reaches 11 and is refused.
        const std::int64_t wanted =
            std::min(ShareImageTransfer::chunkBytes, ShareImageTransfer::maximumBytes + 1 - copied);
        const ssize_t count = ::read(source, buffer.get(), static_cast<size_t>(wanted));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno();
        }
        if (count == 0)
            break;
        // Counted and checked before writing, so the chunk that passes the limit does not reach
        // the disk.
        copied += count;
        if (copied > ShareImageTransfer::maximumBytes)
            fail(ShareTransferError::Kind::tooLarge);
        writeAll(target.get(), buffer.get(), count);
        if (hooks.chunkCopied)
            hooks.chunkCopied(index, copied);
    }
    // Some write errors surface only at the sync or the close, so both must succeed before the
    // copy counts as complete.
    if (::fsync(target.get()) != 0 || !target.close())
        throw PlatformError::fromErrno();
    return copied;
}

// The size is the number of bytes really copied, not the one fstat gave beforehand, so the total
// in prepare matches what was stored.
struct StagedFile {
    QString path;
    std::int64_t size = 0;
};

StagedFile stageFile(const QString& source, const QString& stage, int index,
                     const OperationCancellation& cancellation, const ShareImageTransfer::Hooks& hooks) {
    // A link the user handed over is followed; a pipe or device planted under the name does not block
    // the open, and is refused by its type.
    ScopedDescriptor file(::open(encoded(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        throw PlatformError::fromErrno();
    // Asked of the open descriptor rather than the path, so the type and size belong to the file
    // that will be read even if the name is replaced meanwhile.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw PlatformError::fromErrno();
    if (!S_ISREG(status.st_mode))
        fail(ShareTransferError::Kind::noImages);
    // An early refusal that saves copying a file already known to be too large. copyChunks still
    // applies the limit, as the file may grow after this.
    if (status.st_size > ShareImageTransfer::maximumBytes)
        fail(ShareTransferError::Kind::tooLarge);

    const QString partial = stage + QStringLiteral("/.%1.partial").arg(index + 1);
    // Removes the partial file on every way out before the rename, exceptions included. It must
    // exist before copyChunks runs, which can throw with the file half written.
    struct RemoveUnlessMoved {
        QByteArray path;
        bool moved = false;
        ~RemoveUnlessMoved() {
            if (!moved)
                ::unlink(path.constData());
        }
    } cleanup{encoded(partial)};

    const std::int64_t size = copyChunks(file.get(), partial, index, cancellation, hooks);

    // The header of the copy, never of the original, which may have changed since.
    QImageReader reader(partial);
    // The temporary name ends in ".partial" and the original's suffix may be wrong, so the format
    // is taken from the bytes.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead() || reader.imageCount() < 1)
        fail(ShareTransferError::Kind::noImages);

    // The second item, "Holiday.jpeg" holding PNG data, becomes "2-Holiday.png". The number keeps
    // items of the same name apart. Stem and suffix go in through one two-argument call, so a "%3"
    // inside the user's file name is not taken for a placeholder.
    const QString name = QStringLiteral("%1-%2.%3")
                             .arg(index + 1)
                             .arg(ShareImageTransfer::stem(QFileInfo(source).fileName()),
                                  ShareImageTransfer::preferredSuffix(format));
    const QString destination = stage + QLatin1Char('/') + name;
    cancellation.check();
    // Source and destination are in the same folder, so the final name appears in one step and
    // with complete, checked content.
    if (::rename(cleanup.path.constData(), encoded(destination).constData()) != 0)
        throw PlatformError::fromErrno();
    cleanup.moved = true;
    return {destination, size};
}

std::int64_t systemNow() {
    return QDateTime::currentSecsSinceEpoch();
}

// When a folder was made: its birth time where the file system keeps one, else its modification time,
// which is never earlier. Nothing for anything but a folder; a link is not followed.
std::optional<std::int64_t> folderCreation(int root, const char* name) {
    struct statx status {};
    if (::statx(root, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_BTIME | STATX_MTIME,
                &status) != 0)
        return std::nullopt;
    // statx can succeed without supplying every field asked for; stx_mask tells which ones are
    // filled in, so each is tested before use.
    if (!(status.stx_mask & STATX_TYPE) || !S_ISDIR(status.stx_mode))
        return std::nullopt;
    if (status.stx_mask & STATX_BTIME)
        return status.stx_btime.tv_sec;
    if (status.stx_mask & STATX_MTIME)
        return status.stx_mtime.tv_sec;
    return std::nullopt;
}

} // namespace

// A relative XDG_CACHE_HOME is ignored like an unset one, since it would make the root depend on
// the working directory.
QString ShareImageTransfer::defaultRoot() {
    QString cache = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CACHE_HOME"));
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/zavo.orvik.app.share/SharedImages");
}

// Turns a shared item, either a file URL or a plain path, into an absolute path. It does not look
// at whether the file exists; stageFile finds that out when it opens it.
QString ShareImageTransfer::itemPath(const QString& item) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (item.isEmpty())
        fail(ShareTransferError::Kind::noImages);
    if (item.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(item, QUrl::TolerantMode);
        const QString host = url.host();
        if (!url.isValid() || !url.isLocalFile() ||
            (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
            fail(ShareTransferError::Kind::noImages);
        const QString path = url.path(QUrl::FullyDecoded);
        if (!QDir::isAbsolutePath(path))
            fail(ShareTransferError::Kind::noImages);
        return path;
    }
    // Another scheme's link ("https://...") names no file here.
    if (item.contains(QLatin1String("://")) && scheme.match(item).hasMatch())
        fail(ShareTransferError::Kind::noImages);
    // A name with a colon but no "://", such as "a:b.png", ends up here as a path. A relative path
    // is resolved against the working directory.
    return QFileInfo(item).absoluteFilePath();
}

QString ShareImageTransfer::stem(const QString& name) {
    QString last = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || last.isEmpty())
        last = QStringLiteral("Image");
    // Only the last suffix goes: "Shot.tar.gz" gives "Shot.tar". A dot in first place is part of
    // the name, so ".hidden" stays whole instead of becoming empty.
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        last.truncate(dot);
    if (last.size() > maximumStemLength) {
        qsizetype length = maximumStemLength;
        // Never half of a character outside the basic plane.
        if (last.at(length - 1).isHighSurrogate())
            --length;
        last.truncate(length);
    }
    return last;
}

// Maps the image reader's format name to a file suffix through the MIME database, trying the
// special name from the table first, then "image/NAME", then "image/x-NAME". If none is known with
// a suffix, the result is "png".
QString ShareImageTransfer::preferredSuffix(const QByteArray& format) {
    static const QMimeDatabase database;
    // Formats the image reader names otherwise than their MIME type does.
    static const std::map<QByteArray, QString> named = {
        {"svg", QStringLiteral("image/svg+xml")},
        {"svgz", QStringLiteral("image/svg+xml-compressed")},
        {"wbmp", QStringLiteral("image/vnd.wap.wbmp")},
        {"pbm", QStringLiteral("image/x-portable-bitmap")},
        {"pgm", QStringLiteral("image/x-portable-graymap")},
        {"ppm", QStringLiteral("image/x-portable-pixmap")},
        {"xbm", QStringLiteral("image/x-xbitmap")},
        {"mng", QStringLiteral("video/x-mng")},
    };
    const QByteArray lower = format.toLower();
    QStringList candidates{QStringLiteral("image/") + QString::fromLatin1(lower),
                           QStringLiteral("image/x-") + QString::fromLatin1(lower)};
    if (const auto found = named.find(lower); found != named.end())
        candidates.prepend(found->second);
    for (const QString& candidate : candidates) {
        const QMimeType type = database.mimeTypeForName(candidate);
        if (type.isValid() && !type.preferredSuffix().isEmpty())
            return type.preferredSuffix();
    }
    return QStringLiteral("png");
}

// Returns the copies in the order of the items, or throws and leaves no partial result: an
// exception after the folder is made removes it with everything staged so far.
QStringList ShareImageTransfer::prepare(const QStringList& items, const QString& root,
                                        const OperationCancellation& cancellation, const Hooks& hooks) {
    cancellation.check();
    if (items.isEmpty() || items.size() > maximumItems)
        fail(ShareTransferError::Kind::noImages);
    try {
        makePrivateFolders(QFile::encodeName(root).toStdString());
    } catch (const std::filesystem::filesystem_error& failure) {
        throw PlatformError::posix(failure.code().value());
    }
    const QString stage =
        root + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // mkdir fails on an existing name, so the folder is new and holds nothing but this share; mode
    // 0700 keeps it to the user.
    if (::mkdir(encoded(stage).constData(), 0700) != 0)
        throw PlatformError::fromErrno();

    QStringList staged;
    try {
        std::int64_t total = 0;
        for (int index = 0; index < items.size(); ++index) {
            cancellation.check();
            // Each item is read as its turn comes, so an earlier item's refusal is the one reported.
            const StagedFile file = stageFile(itemPath(items[index]), stage, index, cancellation, hooks);
            cancellation.check();
            // The same limit holds for one file and for the sum: two files of 60 percent of it
            // each pass alone but are refused together.
            total += file.size;
            if (total > maximumBytes)
                fail(ShareTransferError::Kind::tooLarge);
            staged.append(file.path);
        }
    } catch (...) {
        removeFolder(stage);
        throw;
    }
    // Runs only once every item is staged, and passes the new folder so that it is kept whatever
    // the clock says.
    prune(root, stage, hooks.now ? hooks.now() : systemNow());
    return staged;
}

void ShareImageTransfer::discard(const QStringList& staged) {
    if (staged.isEmpty())
        return;
    const QString folder = QFileInfo(staged.first()).absolutePath();
    const QString name = QFileInfo(folder).fileName();
    // A UUID without braces has 36 characters, the form prepare gives its folders. Paths in a
    // folder of another name are left alone, so a wrong list cannot delete an ordinary folder.
    if (name.size() != 36 || QUuid::fromString(name).isNull())
        return;
    // Every path must lie directly in that one folder; a single stray path means nothing is
    // removed.
    for (const QString& path : staged)
        if (QFileInfo(path).absolutePath() != folder)
            return;
    removeFolder(folder);
}

void ShareImageTransfer::prune(const QString& root, const QString& keep, std::int64_t now) {
    // With an age limit of 100 and a time of 1000 the cut-off is 900: a folder made at 899 goes,
    // one made at 900 stays.
    const std::int64_t cutOff = now - pruneAgeSeconds;
    const QString kept = QFileInfo(keep).fileName();
    ScopedDescriptor folder(
        ::open(encoded(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return;
    const int listed = ::dup(folder.get());
    if (listed < 0)
        return;
    // Closes the listing on return, and with it `listed`. If fdopendir fails the pointer is null
    // and its deleter does not run, so the descriptor is closed by hand below.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listed), ::closedir);
    if (!listing) {
        ::close(listed);
        return;
    }
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(listing.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        // Skips "." and ".." along with hidden entries, and the folder just staged.
        if (name.startsWith(QLatin1Char('.')) || name == kept)
            continue;
        const auto created = folderCreation(folder.get(), entry->d_name);
        // Plain files, links and folders without a known time give no value here and are therefore
        // kept.
        if (created && *created < cutOff)
            old.emplace_back(entry->d_name);
    }
    for (const std::string& name : old)
        removeTree(folder.get(), name.c_str());
}

} // namespace zavo::share

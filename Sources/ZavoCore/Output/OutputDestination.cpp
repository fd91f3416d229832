/*
 * Turns a remembered folder and a naming policy into one path that a save can write to. The folder
 * is stored as JSON with its path, device and inode, and resolving it compares these with what
 * stands at the path now. The resolver then checks access, probes numbered names and reserves the
 * first one that is free both on disk and in the shared set. The destination it returns owns that
 * reservation and carries the folder's identity, which verifyFolder compares with an export
 * ticket.
 */
#include "Output/OutputDestination.h"

#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

OutputNameReservations& OutputNameReservations::shared() {
    static OutputNameReservations reservations;
    return reservations;
}

bool OutputNameReservations::reserve(const QString& key) {
    // The test and the insertion share one lock, so of two threads asking for the same key only
    // one gets true.
    std::lock_guard guard(lock_);
    if (names_.contains(key))
        return false;
    names_.insert(key);
    return true;
}

void OutputNameReservations::release(const QString& key) {
    std::lock_guard guard(lock_);
    names_.remove(key);
}

bool OutputNameReservations::isReserved(const QString& key) const {
    std::lock_guard guard(lock_);
    return names_.contains(key);
}

OutputFolderBookmark OutputFolderBookmark::make(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // stat follows a final link, so a link to a folder is accepted and the device and inode are
    // those of its target. They belong with the canonical path stored below: resolve uses lstat,
    // and would report stale if the link's own path were kept.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw PlatformError::fromErrno();
    if (!S_ISDIR(status.st_mode))
        throw PlatformError::posix(ENOTDIR);
    // The folder the user chose, with any link in its path resolved, is what later saves must find.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return {canonical.isEmpty() ? path : canonical, static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino)};
}

QByteArray OutputFolderBookmark::toData() const {
    Json value = Json::object();
    value["path"] = path.toStdString();
    value["device"] = device;
    value["inode"] = inode;
    const std::string text = value.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<OutputFolderBookmark> OutputFolderBookmark::fromData(const QByteArray& data) {
    // A bookmark is a few hundred bytes; anything far larger is not one of ours.
    if (data.isEmpty() || data.size() > 65'536)
        return std::nullopt;
    try {
        const Json value = Json::parse(data.constData(), data.constData() + data.size());
        // The types are checked before get is called. A whole number such as 5 parses as unsigned
        // and passes, while -5 and 5.0 are refused.
        if (!value.is_object() || !value.contains("path") || !value["path"].is_string() ||
            !value.contains("device") || !value["device"].is_number_unsigned() || !value.contains("inode") ||
            !value["inode"].is_number_unsigned())
            return std::nullopt;
        OutputFolderBookmark bookmark{QString::fromStdString(value["path"].get<std::string>()),
                                      value["device"].get<std::uint64_t>(),
                                      value["inode"].get<std::uint64_t>()};
        // A relative path would be looked up from the current directory of the process, so it
        // counts as no bookmark.
        if (bookmark.path.isEmpty() || !QDir::isAbsolutePath(bookmark.path))
            return std::nullopt;
        return bookmark;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

OutputFolderBookmark::Resolution OutputFolderBookmark::resolve() const {
    struct stat status {};
    // lstat does not follow a final link, so a link put in the folder's place is examined itself
    // and ends as stale below. ENOTDIR means that a parent in the path is no longer a folder,
    // which counts as missing; other errors, such as a refused permission, give unavailable.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Resolution::missing : Resolution::unavailable;
    if (!S_ISDIR(status.st_mode) || static_cast<std::uint64_t>(status.st_dev) != device ||
        static_cast<std::uint64_t>(status.st_ino) != inode)
        return Resolution::stale;
    return Resolution::resolved;
}

void OutputDestination::verifyFolder(const FileExportQueue::Ticket& ticket) const {
    // A ticket without a parent identity always fails. A destination without a folderIdentity
    // accepts any identity the ticket has; otherwise device and inode must both match.
    if (!ticket.parentIdentity || (folderIdentity && *ticket.parentIdentity != *folderIdentity))
        throw FileExportQueue::folderChangedError();
}

std::optional<FileExportQueue::ParentIdentity> outputFolderIdentity(const QString& path) {
    // The path is made absolute and cleaned before its last component is dropped, so /a/b/../c.png
    // gives the folder /a.
    const QString folder = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).path();
    struct stat status {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FileExportQueue::ParentIdentity{static_cast<std::uint64_t>(status.st_dev),
                                           static_cast<std::uint64_t>(status.st_ino)};
}

QString OutputFolderResolver::reservationKey(const QString& path) {
    // Cleaning first gives different spellings of one path the same key: /out/./a.png and
    // /out/a.png reserve the same name.
    return QUrl::fromLocalFile(QDir::cleanPath(path)).toString(QUrl::FullyEncoded);
}

ResolvedOutputDestination OutputFolderResolver::resolve(const QString& name, const OutputNamingPolicy& naming,
                                                        ImageOutputFormat format,
                                                        const std::optional<QByteArray>& bookmarkData,
                                                        std::int64_t sequence, Date date,
                                                        const OperationCancellation& cancellation,
                                                        OutputNameReservations& reservations) {
    cancellation.check();
    if (!bookmarkData)
        return {nullptr, noFolderWarning};
    const auto bookmark = OutputFolderBookmark::fromData(*bookmarkData);
    if (!bookmark)
        return {nullptr, unavailableWarning};
    const auto resolution = bookmark->resolve();
    cancellation.check();
    if (resolution == OutputFolderBookmark::Resolution::missing)
        return {nullptr, missingWarning};
    if (resolution == OutputFolderBookmark::Resolution::unavailable)
        return {nullptr, unavailableWarning};
    if (resolution == OutputFolderBookmark::Resolution::stale)
        return {nullptr, expiredWarning};

    const QByteArray folderBytes = QFile::encodeName(bookmark->path);
    struct stat status {};
    const bool directory = ::stat(folderBytes.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    // Creating a file in a folder needs both write and search permission on it, hence the two
    // flags.
    const bool writable = directory && ::access(folderBytes.constData(), W_OK | X_OK) == 0;
    cancellation.check();
    if (!directory || !writable)
        return {nullptr, notWritableWarning};

    const QString base = naming.name(name, date, sequence);
    const QString extension = QString::fromLatin1(fileExtension(format).data(),
                                                  static_cast<qsizetype>(fileExtension(format).size()));
    // The first try carries no number. With base Shot and png the candidates are Shot.png,
    // Shot-2.png, Shot-3.png and so on up to Shot-10000.png.
    for (int index = 1; index <= maximumCandidates; ++index) {
        cancellation.check();
        const QString fileName = index == 1 ? base + QLatin1Char('.') + extension
                                            : QStringLiteral("%1-%2.%3").arg(base).arg(index).arg(extension);
        const QString candidate = bookmark->path + QLatin1Char('/') + fileName;
        struct stat existing {};
        // Only a name that certainly names nothing is free; any other failure moves on.
        if (::lstat(QFile::encodeName(candidate).constData(), &existing) == 0 || errno != ENOENT)
            continue;
        const QString key = reservationKey(candidate);
        if (!reservations.reserve(key))
            continue;
        auto destination = std::make_shared<OutputDestination>();
        destination->path = candidate;
        destination->mustNotReplace = true;
        destination->scopedFolder = bookmark->path;
        // From here the destination owns the key, and its destruction releases it. The reservation
        // keeps a reference to reservations, which must therefore outlive the destination.
        destination->reservation = std::make_unique<OutputNameReservation>(key, reservations);
        // The identity is taken from the bookmark and not from the stat above, so a folder swapped
        // after the bookmark was resolved still shows as different.
        destination->folderIdentity = FileExportQueue::ParentIdentity{bookmark->device, bookmark->inode};
        return {destination, std::nullopt};
    }
    return {nullptr, noUniqueNameWarning};
}

} // namespace zavo

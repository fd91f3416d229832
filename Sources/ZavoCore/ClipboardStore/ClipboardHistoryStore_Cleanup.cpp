// Deferred deletion of dropped image files, and the one-time backup of an index written by an older
// version. Both run under the store lock.
#include "ClipboardStore/ClipboardHistoryStore.h"
#include "Foundation/PlatformError.h"

#include <cerrno>
#include <sys/stat.h>

namespace zavo {

namespace fs = std::filesystem;
namespace Files = ClipboardStoreFiles;
using Kind = ClipboardHistoryError::Kind;

void ClipboardHistoryStore::retryImageCleanupLocked() {
    if (!loaded_)
        return;
    cleanupNotice_.reset();
    const auto snapshot = pendingCleanup_;
    if (snapshot.empty())
        return;
    const auto giveNotice = [this] {
        cleanupNotice_ = cleanupNoticeText;
    };
    const fs::path indexPath = directory_ / Files::indexName;
    const auto indexIsOurs = [&](const QByteArray& bytes) {
        return indexHash_ && Files::digest(bytes) == *indexHash_;
    };

    // Nothing is deleted unless the index on disk is the one this store wrote and already lists exactly
    // these files as dropped.
    QByteArray indexBytes;
    try {
        indexBytes = *Files::readFile(indexPath, Files::indexLimit, false);
        if (!indexIsOurs(indexBytes))
            return giveNotice();
        const Index onDisk = ClipboardIndexFormat::decode(indexBytes);
        for (const Entry& entry : onDisk.entries) {
            if (entry.imageFileName && snapshot.contains(*entry.imageFileName))
                return giveNotice();
        }
        if (onDisk.pendingImageCleanup != snapshot)
            return giveNotice();
        if (loadedVersion_ == 1 || loadedVersion_ == 2)
            preserveOlderVersion(indexBytes);
        // The index that lists these files as dropped must be durable before any of them goes, or a power
        // cut could bring back an older index that still names them. A commit whose own flush failed
        // left it unflushed, and this may be a later retry.
        if (!Files::flushDirectory(directory_))
            return giveNotice();
        notify(Files::Step::folderFlushed);
    } catch (const std::exception&) {
        return giveNotice();
    }

    for (const auto& [name, digest] : snapshot) {
        try {
            const fs::path location = imageURL(name);
            const auto file = Files::readFile(location, Files::imageLimit, true);
            if (!file) {
                pendingCleanup_.erase(name);
                continue;
            }
            // A file whose content changed is not the file that was dropped.
            if (Files::digest(*file) != digest) {
                giveNotice();
                continue;
            }
            if (!indexIsOurs(*Files::readFile(indexPath, Files::indexLimit, false))) {
                giveNotice();
                continue;
            }
            removeImage_(location);
            pendingCleanup_.erase(name);
        } catch (const std::exception&) {
            giveNotice();
        }
    }
    if (pendingCleanup_ == snapshot)
        return;

    try {
        if (!indexIsOurs(*Files::readFile(indexPath, Files::indexLimit, false)))
            throw ClipboardHistoryError(Kind::changedOnDisk);
        // The loaded version stays: an older index is rewritten in its own version until its first commit.
        const QByteArray encoded =
            ClipboardIndexFormat::encode(Index{loadedVersion_, items_, pendingCleanup_});
        Files::writeIndexAtomically(directory_, encoded, observer_);
        indexHash_ = Files::digest(encoded);
    } catch (const std::exception&) {
        pendingCleanup_ = snapshot;
        giveNotice();
    }
}

void ClipboardHistoryStore::preserveOlderVersion(const QByteArray& oldIndex) {
    const fs::path folder =
        directory_ / (".clipboard-v" + std::to_string(loadedVersion_) + "-backup-" + Files::digest(oldIndex));
    bool verifyOnly = false;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT)
            throw PlatformError::fromErrno();
        if (::mkdir(folder.c_str(), 0700) != 0)
            throw PlatformError::fromErrno();
    } else if (!S_ISDIR(status.st_mode)) {
        throw ClipboardHistoryError(Kind::unsafePath);
    } else if (const auto existing = Files::readFile(folder / Files::indexName, Files::indexLimit, true)) {
        // A backup with its index is complete; one without was interrupted and is completed below.
        if (*existing != oldIndex)
            throw ClipboardHistoryError(Kind::changedOnDisk);
        verifyOnly = true;
    }

    const auto digestMatches = [this](const Entry& entry, const QByteArray& bytes) {
        const auto held = imageHashes_.find(entry.id);
        return held != imageHashes_.end() && Files::digest(bytes) == held->second;
    };
    for (const Entry& entry : items_) {
        if (!entry.imageFileName)
            continue;
        const fs::path source = imageURL(*entry.imageFileName);
        const fs::path copy = folder / *entry.imageFileName;
        if (verifyOnly) {
            if (!digestMatches(entry, *Files::readFile(copy, Files::imageLimit, false)))
                throw ClipboardHistoryError(Kind::changedOnDisk);
            continue;
        }
        const QByteArray bytes = *Files::readFile(source, Files::imageLimit, false);
        if (!digestMatches(entry, bytes))
            throw ClipboardHistoryError(Kind::changedOnDisk);
        if (const auto existing = Files::readFile(copy, Files::imageLimit, true)) {
            if (*existing != bytes)
                throw ClipboardHistoryError(Kind::changedOnDisk);
        } else {
            Files::writePrivateFile(bytes, copy);
        }
    }
    if (!verifyOnly)
        Files::writePrivateFile(oldIndex, folder / Files::indexName);
}

} // namespace zavo

#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace zavo {
class OperationCancellation;
}

namespace zavo::share {

// Turns the files handed to the share program into copies in a fresh stage folder that the main program
// opens and keeps. The copies live in the share's own cache, so that a file the user later moves or
// edits does not change what was shared; a failed or cancelled share leaves nothing behind, and stage
// folders older than a day are pruned after each successful share.
class ShareImageTransfer {
public:
    ShareImageTransfer() = delete;

    // The largest size of one staged file and of all files of one share together.
    static constexpr std::int64_t maximumBytes = 536'870'912;
    static constexpr int maximumItems = 10;
    static constexpr int maximumStemLength = 120;
    static constexpr std::int64_t chunkBytes = 1 << 20;
    static constexpr std::int64_t pruneAgeSeconds = 86'400;

    // $XDG_CACHE_HOME/zavo.orvik.app.share/SharedImages.
    static QString defaultRoot();

    // The local path a shared item names: a path (made absolute) or a file: URI of this computer.
    // Anything else is ShareTransferError::noImages.
    static QString itemPath(const QString& item);

    struct Hooks {
        // Runs after each chunk read from the item at `index`, with the bytes copied of it so far.
        std::function<void(int index, std::int64_t copied)> chunkCopied;
        // Seconds since the epoch for pruning; the system clock when empty.
        std::function<std::int64_t()> now;
    };

    // Stages `items` (paths or file: URIs, 1 to 10) in a new folder under `root`, in order, and returns
    // the staged paths. Fails with ShareTransferError, CancellationError or the system's PlatformError;
    // on failure nothing of this share remains.
    static QStringList prepare(const QStringList& items, const QString& root,
                               const OperationCancellation& cancellation, const Hooks& hooks = {});

    // Removes the stage folder of `staged` when they all lie directly in one folder named by a UUID.
    static void discard(const QStringList& staged);

    // Removes the stage folders in `root` created before `now` minus a day, except `keep`. Links, plain
    // files and hidden entries are left alone.
    static void prune(const QString& root, const QString& keep, std::int64_t now);

    // The name stem of `name`: its last path component without its extension, at most 120 characters;
    // "Image" for an empty name.
    static QString stem(const QString& name);
    // The preferred suffix of an image format as the image reader names it; "png" when it has none.
    static QString preferredSuffix(const QByteArray& format);
};

} // namespace zavo::share

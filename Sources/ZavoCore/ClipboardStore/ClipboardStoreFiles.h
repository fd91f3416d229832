#pragma once

#include <QByteArray>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file primitives of the clipboard store. They work on POSIX descriptors so that a link, a device,
// a named pipe, a file that changes while it is read or a name that already exists is noticed instead of
// followed or overwritten. Failures are ClipboardHistoryError cases or PlatformError in the POSIX domain.
namespace zavo::ClipboardStoreFiles {

namespace fs = std::filesystem;

inline constexpr std::int64_t indexLimit = 1'274'675'200;
inline constexpr std::int64_t imageLimit = 20'971'520;

inline constexpr const char* indexName = "index.json";
inline constexpr const char* lockName = ".clipboard-store.lock";

// Points of a write where tests may inject a failure (by throwing from the observer) or watch the order
// of the steps. The store passes its observer down; production code has none.
enum class Step {
    lockTaken,     // the store lock is held, before the locked body runs
    imageWritten,  // a new image file is written and flushed
    indexStaged,   // the new index is written under its temporary name, before the rename
    folderFlushed, // the folder holding the new index is flushed
};
using StepObserver = std::function<void(Step)>;

// Checks the store folder without following a link and sets it to 0700; with `create` a missing folder
// and its missing parents are made first. Not absolute, a link or no folder: unsafePath.
void prepareDirectory(const fs::path& directory, bool create);

// The whole regular file at `path`, at most `limit` bytes, set to 0600. Nothing when it is missing and
// that is allowed. A link: unsafePath; no regular file, too large, short or growing: corruptIndex.
// `afterRead` runs between reading the promised size and looking for more; tests grow the file there.
std::optional<QByteArray> readFile(const fs::path& path, std::int64_t limit, bool allowMissing,
                                   const std::function<void()>& afterRead = {});

// Writes `bytes` to a new file at `path` (0600, exclusive creation) and flushes it; leaves nothing
// behind when it fails.
void writePrivateFile(const QByteArray& bytes, const fs::path& path);

// Replaces "index.json" in `directory` in one rename of a flushed temporary file, then flushes the
// folder so that the rename survives a power cut. Throws when the index was not replaced; returns
// false when it was replaced but the folder could not be flushed, so the rename may not be durable yet.
bool writeIndexAtomically(const fs::path& directory, const QByteArray& bytes,
                          const StepObserver& observer = {});

// Flushes the folder's entries (creations, renames) to storage; false when that fails, with errno set.
bool flushDirectory(const fs::path& directory);

// A canonical upper-case UUID text followed by ".png", and nothing else.
bool isSafeImageName(std::string_view name);
// The location of a safe image name in `directory`; unsafePath otherwise.
fs::path imageURL(const fs::path& directory, std::string_view name);

// 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string digest(const QByteArray& bytes);
bool isDigestText(std::string_view text);

// The canonical upper-case text of a fresh random UUID.
std::string freshUuidText();

} // namespace zavo::ClipboardStoreFiles

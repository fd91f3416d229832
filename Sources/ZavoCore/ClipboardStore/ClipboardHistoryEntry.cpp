/*
 * Builds a new clipboard record from the given values, moving the strings and tags in and checking
 * nothing, so limits and a matching kind and payload are up to the caller.
 */
#include "ClipboardStore/ClipboardHistoryEntry.h"

namespace zavo {

ClipboardHistoryEntry ClipboardHistoryEntry::make(
    QUuid id, ClipboardContentKind kind, std::string title, std::optional<std::string> text,
    std::optional<std::string> imageFileName, Date createdAt, Date updatedAt, bool isFavorite, bool isPinned,
    std::int64_t byteCount, std::optional<std::string> sourceName, std::vector<std::string> tags) {
    // deletedAt, copyCount and lastCopiedAt are not parameters; they keep their defaults of none,
    // 0 and none.
    ClipboardHistoryEntry entry;
    entry.id = id;
    entry.kind = kind;
    entry.title = std::move(title);
    entry.text = std::move(text);
    entry.imageFileName = std::move(imageFileName);
    entry.createdAt = createdAt;
    entry.updatedAt = updatedAt;
    entry.isFavorite = isFavorite;
    entry.isPinned = isPinned;
    entry.byteCount = byteCount;
    entry.sourceName = std::move(sourceName);
    entry.tags = std::move(tags);
    return entry;
}

} // namespace zavo

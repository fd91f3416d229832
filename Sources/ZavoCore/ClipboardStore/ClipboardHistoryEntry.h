#pragma once

#include "Foundation/Date.h"
#include "Foundation/EnumNames.h"

#include <QUuid>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavo {

enum class ClipboardContentKind { text, image };

template <> struct EnumNames<ClipboardContentKind> {
    static constexpr std::array<std::string_view, 2> names{"text", "image"};
};

// One clipboard record. Strings are UTF-8; `byteCount` is the UTF-8 length of the text or the size of
// the image file, and is what the record weighs against the store's byte capacity.
struct ClipboardHistoryEntry {
    QUuid id;
    ClipboardContentKind kind = ClipboardContentKind::text;
    std::string title;
    std::optional<std::string> text;
    std::optional<std::string> imageFileName;
    Date createdAt;
    Date updatedAt;
    bool isFavorite = false;
    bool isPinned = false;
    std::int64_t byteCount = 0;
    std::optional<Date> deletedAt;
    std::optional<std::string> sourceName;
    std::int64_t copyCount = 0;
    std::optional<Date> lastCopiedAt;
    std::vector<std::string> tags;

    // A record as it is first made: not in the recycle bin, never copied back.
    static ClipboardHistoryEntry make(QUuid id, ClipboardContentKind kind, std::string title,
                                      std::optional<std::string> text,
                                      std::optional<std::string> imageFileName, Date createdAt,
                                      Date updatedAt, bool isFavorite, bool isPinned, std::int64_t byteCount,
                                      std::optional<std::string> sourceName, std::vector<std::string> tags);

    bool isInTrash() const noexcept { return deletedAt.has_value(); }
    // Favourite or pinned and not in the recycle bin: eviction never takes it.
    bool isProtected() const noexcept { return !isInTrash() && (isFavorite || isPinned); }

    bool operator==(const ClipboardHistoryEntry&) const = default;
};

} // namespace zavo

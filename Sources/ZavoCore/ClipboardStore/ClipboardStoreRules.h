#pragma once

#include "ClipboardStore/ClipboardHistoryEntry.h"

#include <QUuid>
#include <cstdint>
#include <vector>

// The pure rules of the clipboard store: the order in which records are listed and which records give
// way when the store is full. They read nothing but their arguments.
namespace zavo::ClipboardStoreRules {

// Identifiers in the order of their canonical texts (QUuid's own order looks at the variant first, and
// costs more).
bool identifierTextBefore(const QUuid& a, const QUuid& b);
struct IdentifierOrder {
    bool operator()(const QUuid& a, const QUuid& b) const { return identifierTextBefore(a, b); }
};

// Pinned records first, then the most recently changed, then by identifier text: a total order.
bool listsBefore(const ClipboardHistoryEntry& a, const ClipboardHistoryEntry& b);

// `list` without the records that must go so that it holds at most `maxEntries` records and
// `maxBytes` bytes: the recycle bin first (longest there first), then unprotected records least
// recently changed first. The record `keeping` and protected records never go; when they alone break a
// limit, throws ClipboardHistoryError::capacityExceeded. The rest keeps its order.
std::vector<ClipboardHistoryEntry> retaining(std::vector<ClipboardHistoryEntry> list, const QUuid& keeping,
                                             std::int64_t maxEntries, std::int64_t maxBytes);

} // namespace zavo::ClipboardStoreRules

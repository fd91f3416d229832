/*
 * Decides the listing order of clipboard records and which of them give way when the store is over
 * its limits. Both comparisons fall back on identifierTextBefore when everything else is equal, so
 * the outcome depends on the records and not on the order they arrive in. retaining works on its
 * own copy of the list: it totals, ranks the candidates, marks identifiers until both limits hold,
 * and erases last.
 */
#include "ClipboardStore/ClipboardStoreRules.h"

#include "ClipboardStore/ClipboardHistoryError.h"

#include <QSet>
#include <algorithm>
#include <iterator>

namespace zavo::ClipboardStoreRules {

// The canonical upper-case texts compare like the identifiers' bytes taken in order, so the identifier
// text order needs no text.
bool identifierTextBefore(const QUuid& a, const QUuid& b) {
    if (a.data1 != b.data1)
        return a.data1 < b.data1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2;
    if (a.data3 != b.data3)
        return a.data3 < b.data3;
    return std::lexicographical_compare(std::begin(a.data4), std::end(a.data4), std::begin(b.data4),
                                        std::end(b.data4));
}

bool listsBefore(const ClipboardHistoryEntry& a, const ClipboardHistoryEntry& b) {
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    if (a.updatedAt != b.updatedAt)
        return a.updatedAt > b.updatedAt;
    return identifierTextBefore(a.id, b.id);
}

std::vector<ClipboardHistoryEntry> retaining(std::vector<ClipboardHistoryEntry> list, const QUuid& keeping,
                                             std::int64_t maxEntries, std::int64_t maxBytes) {
    std::int64_t bytes = 0;
    for (const auto& entry : list)
        bytes += entry.byteCount;
    std::int64_t count = static_cast<std::int64_t>(list.size());
    if (count <= maxEntries && bytes <= maxBytes)
        return list;

    // These point into `list`, so nothing may be added to or erased from it until the loop over
    // the candidates is done.
    std::vector<const ClipboardHistoryEntry*> candidates;
    for (const auto& entry : list) {
        if (entry.id != keeping && !entry.isProtected())
            candidates.push_back(&entry);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto* a, const auto* b) {
        if (a->isInTrash() != b->isInTrash())
            return a->isInTrash();
        // The test above has already returned when just one of the two is in the trash, so both
        // dates are read only for two trashed records.
        if (a->isInTrash() && *a->deletedAt != *b->deletedAt)
            return *a->deletedAt < *b->deletedAt;
        if (a->updatedAt != b->updatedAt)
            return a->updatedAt < b->updatedAt;
        return identifierTextBefore(a->id, b->id);
    });

    QSet<QUuid> removed;
    for (const auto* candidate : candidates) {
        // Tested before each removal, so no more goes than needed: with 5 small records and
        // maxEntries 3, the first two candidates go and the third stays.
        if (count <= maxEntries && bytes <= maxBytes)
            break;
        if (removed.contains(candidate->id))
            continue;
        removed.insert(candidate->id);
        // Every record with this identifier goes; a list should hold one, but the count stays true.
        for (const auto& entry : list) {
            if (entry.id == candidate->id)
                --count;
        }
        bytes -= candidate->byteCount;
    }
    // Reached with a limit still broken only when the candidates have run out.
    if (count > maxEntries || bytes > maxBytes)
        throw ClipboardHistoryError(ClipboardHistoryError::Kind::capacityExceeded);
    std::erase_if(list, [&](const ClipboardHistoryEntry& entry) { return removed.contains(entry.id); });
    return list;
}

} // namespace zavo::ClipboardStoreRules

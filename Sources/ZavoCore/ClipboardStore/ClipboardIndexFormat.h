#pragma once

#include "ClipboardStore/ClipboardHistoryEntry.h"

#include <QByteArray>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zavo {

// The content of "index.json": the records in stored order and the image files that wait for deletion,
// each with the digest its file must still have.
struct ClipboardHistoryIndex {
    std::int64_t version = 3;
    std::vector<ClipboardHistoryEntry> entries;
    std::map<std::string, std::string> pendingImageCleanup;

    bool operator==(const ClipboardHistoryIndex&) const = default;
};

// Reading and writing the index. The writer gives compact JSON with every object's keys in ascending
// order; the reader takes all three versions and ignores unknown members. Decoding checks the shape of
// the document and the tag limits of each record, nothing else: the store's acceptance rules come after.
namespace ClipboardIndexFormat {

// Throws ClipboardHistoryError::corruptIndex for anything that is not an index.
ClipboardHistoryIndex decode(const QByteArray& bytes);
QByteArray encode(const ClipboardHistoryIndex& index);

} // namespace ClipboardIndexFormat

} // namespace zavo

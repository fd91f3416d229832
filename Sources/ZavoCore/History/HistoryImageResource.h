#pragma once

#include "Foundation/Base64.h"
#include "Foundation/Json.h"

#include <QByteArray>
#include <QUuid>
#include <limits>

namespace zavo {

// An image owned by a stored history, kept as PNG file bytes.
struct HistoryImageResource {
    QUuid id;
    QByteArray png;

    bool operator==(const HistoryImageResource&) const = default;

    Json toJson() const;
    // PNG bytes beyond `maximumPngBytes` are CoreError::tooLarge, refused before they are decoded.
    // `decodedTexts` holds the Base64 texts that the document's reader decoded as it went.
    static HistoryImageResource fromJson(const Json& value,
                                         std::size_t maximumPngBytes = std::numeric_limits<qsizetype>::max(),
                                         base64::DecodedTexts* decodedTexts = nullptr);
};

} // namespace zavo

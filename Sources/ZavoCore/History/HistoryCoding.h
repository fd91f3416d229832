#pragma once

#include "Foundation/Base64.h"
#include "Foundation/Json.h"

#include <QList>
#include <cstddef>
#include <string_view>

// Reading helpers shared by the stored forms of the action history.
namespace zavo::history {

inline constexpr std::string_view resourceCountReason = "history resource count exceeds budget";

// Reads an array of at most `maximum` elements with `read`, in order. The count is checked before any
// element is decoded, so an oversized list costs nothing beyond the parse. A value that is no array fails
// with `reason`.
template <class T, class Read>
QList<T> historyList(const Json& value, std::size_t maximum, std::string_view reason, Read&& read) {
    const auto& elements = json::array(value, maximum, resourceCountReason, reason);
    QList<T> result;
    result.reserve(static_cast<qsizetype>(elements.size()));
    for (const Json& element : elements)
        result.append(read(element));
    return result;
}

// Base64 bytes whose decoded length may not pass `maximumBytes`; a longer value is CoreError::tooLarge and
// is refused from its text length alone, before anything is decoded. Malformed text fails with `reason`.
// With `decoded`, a value that refers to a text decoded while the document was read is taken from there
// and judged as the text itself would have been.
QByteArray boundedBytes(const Json& value, std::size_t maximumBytes, std::string_view reason,
                        base64::DecodedTexts* decoded = nullptr);

} // namespace zavo::history

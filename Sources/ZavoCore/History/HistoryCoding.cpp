/*
 * Reads base64 fields under a byte limit, either from the JSON string or from text decoded
 * earlier. The size is worked out from the text length first, so too much data is reported as too
 * large before other faults.
 */
#include "History/HistoryCoding.h"

#include <utility>

namespace zavo::history {

namespace {

QByteArray boundedDecoded(base64::DecodedText& text, std::size_t maximumBytes, std::string_view reason) {
    // The same checks in the same order as for a text at hand.
    if (text.textSize % 4 != 0)
        json::fail(reason);
    // Eight characters with one padding sign give 8 / 4 * 3 - 1 = 5 bytes.
    if (text.textSize / 4 * 3 - text.padding > maximumBytes)
        throw CoreError::tooLarge();
    if (text.textSize / 4 * 3 > maximumBytes + 2 || !text.valid ||
        static_cast<std::size_t>(text.bytes.size()) > maximumBytes)
        json::fail(reason);
    // The bytes are moved out, so each decoded text can be taken only once.
    return std::exchange(text.bytes, QByteArray());
}

} // namespace

QByteArray boundedBytes(const Json& value, std::size_t maximumBytes, std::string_view reason,
                        base64::DecodedTexts* decoded) {
    // A binary value holds no data of its own here: its subtype is the index into the decoded
    // texts.
    if (decoded && value.is_binary()) {
        const auto& reference = value.get_binary();
        if (!reference.has_subtype() || reference.subtype() >= decoded->size())
            json::fail(reason);
        return boundedDecoded((*decoded)[reference.subtype()], maximumBytes, reason);
    }
    if (!value.is_string())
        json::fail(reason);
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() % 4 != 0)
        json::fail(reason);
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    if (text.size() / 4 * 3 - padding > maximumBytes)
        throw CoreError::tooLarge();
    return json::toBytes(value, maximumBytes, reason);
}

} // namespace zavo::history

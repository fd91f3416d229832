#include "History/HistoryCoding.h"

namespace zavo::history {

QByteArray boundedBytes(const Json& value, std::size_t maximumBytes, std::string_view reason) {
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

/*
 * Packs arrow numbers into a flat JSON array and reads them back, keeping their order. Limits are
 * checked only on reading, so whoever encodes must stay within them or decode() will refuse the
 * payload.
 */
#include "History/HistoryArrowNumbering.h"

#include "Foundation/Json.h"

namespace zavo::arrowNumbering {

namespace {
constexpr std::string_view malformed = "malformed arrow numbering";
constexpr std::string_view invalid = "invalid arrow numbering";
} // namespace

QByteArray encode(const Entries& entries) {
    Json list = Json::array();
    for (const auto& [id, number] : entries) {
        list.push_back(json::uuid(id));
        list.push_back(number);
    }
    return json::dumpBytes(list);
}

Entries decode(const QByteArray& payload) {
    const Json value = json::parse(payload, malformed);
    // The limit applies to elements, two per entry: 100,000 entries are 200,000 elements.
    const auto& elements =
        json::array(value, 2 * static_cast<std::size_t>(maximumEntries), invalid, malformed);
    // An odd count means an ID without its number, and the loop below would read past the end.
    if (elements.size() % 2 != 0)
        json::fail(malformed);
    Entries entries;
    entries.reserve(static_cast<qsizetype>(elements.size() / 2));
    for (std::size_t i = 0; i < elements.size(); i += 2) {
        const QUuid id = json::toUuid(elements[i], malformed);
        const std::int64_t number = json::toInt(elements[i + 1], malformed);
        if (number < minimumNumber || number > maximumNumber)
            json::fail(invalid);
        entries.append({id, number});
    }
    return entries;
}

} // namespace zavo::arrowNumbering

/*
 * Converts a version to and from JSON, with its ordered actions and its set of disabled ones both
 * stored as arrays of id texts. Reading limits the length of the name and of both lists.
 */
#include "History/HistoryVersion.h"

#include "History/HistoryCoding.h"

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history version";

// Takes any container of ids, so that the list and the set share it, and writes them in iteration
// order.
Json idList(const auto& ids) {
    Json result = Json::array();
    for (const QUuid& id : ids)
        result.push_back(json::uuid(id));
    return result;
}
} // namespace

Json HistoryVersion::toJson() const {
    Json result = Json::object();
    result["id"] = json::uuid(id);
    result["name"] = name;
    result["actionIDs"] = idList(actionIDs);
    result["disabled"] = idList(disabled);
    return result;
}

HistoryVersion HistoryVersion::fromJson(const Json& object) {
    json::object(object, malformed);
    HistoryVersion version;
    version.id = json::toUuid(json::required(object, "id", malformed), malformed);
    version.name = json::toString(json::required(object, "name", malformed), malformed);
    // Counts the bytes of the name, so characters beyond ASCII use up more of the limit.
    if (version.name.size() > maximumNameBytes)
        json::fail("invalid history version label");
    const auto readID = [](const Json& id) {
        return json::toUuid(id, malformed);
    };
    version.actionIDs = history::historyList<QUuid>(json::required(object, "actionIDs", malformed),
                                                    maximumActions, malformed, readID);
    const auto disabled = history::historyList<QUuid>(json::required(object, "disabled", malformed),
                                                      maximumActions, malformed, readID);
    // The array becomes a set: an id listed twice is kept once, and its order is lost.
    version.disabled.insert(disabled.begin(), disabled.end());
    return version;
}

} // namespace zavo

#include "History/HistoryMutation.h"

#include "History/HistoryCoding.h"

namespace zavo {

namespace {
constexpr std::string_view malformedPatch = "malformed history property";
constexpr std::string_view malformedMutation = "malformed history mutation";

Json pointList(const QList<Point>& points) {
    Json result = Json::array();
    result.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(points.size()));
    for (const Point& p : points)
        result.push_back(json::point(p));
    return result;
}

std::optional<QList<Point>> readPoints(const Json& object, std::string_view key) {
    const Json* value = json::optional(object, key);
    if (!value)
        return std::nullopt;
    return history::historyList<Point>(*value, HistoryMutation::maximumPoints, malformedMutation,
                                       [](const Json& p) { return json::toPoint(p, malformedMutation); });
}
} // namespace

Json HistoryPropertyPatch::toJson() const {
    Json result = Json::object();
    Json keys = Json::array();
    for (const auto& key : path)
        keys.push_back(key);
    result["path"] = std::move(keys);
    if (value)
        result["value"] = json::bytes(*value);
    return result;
}

HistoryPropertyPatch HistoryPropertyPatch::fromJson(const Json& object) {
    json::object(object, malformedPatch);
    HistoryPropertyPatch patch;
    patch.path = history::historyList<std::string>(
        json::required(object, "path", malformedPatch), maximumPathComponents, malformedPatch,
        [](const Json& key) { return json::toString(key, malformedPatch); });
    if (patch.path.isEmpty())
        json::fail("invalid history property path");
    for (const auto& key : patch.path) {
        if (key.size() > maximumComponentBytes)
            json::fail("invalid history property path");
    }
    if (const Json* value = json::optional(object, "value"))
        patch.value = history::boundedBytes(*value, maximumValueBytes, malformedPatch);
    return patch;
}

std::int64_t HistoryMutation::estimatedBytes() const {
    std::int64_t total = 256;
    if (payload)
        total += payload->size();
    if (oldPoints)
        total += 16 * oldPoints->size();
    if (newPoints)
        total += 16 * newPoints->size();
    for (const auto& patch : properties)
        total += (patch.value ? patch.value->size() : 0) + 128;
    return total;
}

Json HistoryMutation::toJson() const {
    Json result = Json::object();
    result["kind"] = json::enumCase(kind);
    if (objectID)
        result["objectID"] = json::uuid(*objectID);
    if (payload)
        result["payload"] = json::bytes(*payload);
    Json patches = Json::array();
    for (const auto& patch : properties)
        patches.push_back(patch.toJson());
    result["properties"] = std::move(patches);
    if (oldPoints)
        result["oldPoints"] = pointList(*oldPoints);
    if (newPoints)
        result["newPoints"] = pointList(*newPoints);
    if (oldFrame)
        result["oldFrame"] = json::rect(*oldFrame);
    if (newFrame)
        result["newFrame"] = json::rect(*newFrame);
    return result;
}

HistoryMutation HistoryMutation::fromJson(const Json& object) {
    json::object(object, malformedMutation);
    HistoryMutation mutation;
    mutation.kind = json::toEnum<Kind>(json::required(object, "kind", malformedMutation),
                                       "unknown history mutation kind");
    if (const Json* id = json::optional(object, "objectID"))
        mutation.objectID = json::toUuid(*id, malformedMutation);
    if (const Json* payload = json::optional(object, "payload"))
        mutation.payload = history::boundedBytes(*payload, maximumPayloadBytes, malformedMutation);
    mutation.properties = history::historyList<HistoryPropertyPatch>(
        json::required(object, "properties", malformedMutation), maximumProperties, malformedMutation,
        [](const Json& patch) { return HistoryPropertyPatch::fromJson(patch); });
    mutation.oldPoints = readPoints(object, "oldPoints");
    mutation.newPoints = readPoints(object, "newPoints");
    if (const Json* frame = json::optional(object, "oldFrame"))
        mutation.oldFrame = json::toRect(*frame, malformedMutation);
    if (const Json* frame = json::optional(object, "newFrame"))
        mutation.newFrame = json::toRect(*frame, malformedMutation);
    return mutation;
}

} // namespace zavo

/*
 * Compares image edits and stores each as a JSON object with a single key, the name of its case,
 * whose value holds the payload. `fromJson` looks for the three case names, insists on exactly one
 * and then builds the edit through the matching factory, so the fields of the other cases keep
 * their defaults.
 */
#include "History/HistoryImageEdit.h"

#include <array>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history image edit";
constexpr std::string_view wrongKeyCount = "Invalid number of keys found, expected one.";
} // namespace

// Fields that the case does not use are ignored: two clockwise rotations are equal even if their
// `rect` differs.
bool HistoryImageEdit::operator==(const HistoryImageEdit& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::crop:
        return rect == other.rect;
    case Kind::rotateClockwise:
        return true;
    case Kind::replace:
        return resource == other.resource && size == other.size;
    }
    return false;
}

Json HistoryImageEdit::toJson() const {
    Json result = Json::object();
    switch (kind) {
    case Kind::crop:
        return json::enumPayload("crop", json::rect(rect));
    case Kind::rotateClockwise:
        result["rotateClockwise"] = Json::object();
        return result;
    case Kind::replace: {
        Json payload = Json::object();
        payload["resource"] = json::uuid(resource);
        payload["size"] = json::size(size);
        result["replace"] = std::move(payload);
        return result;
    }
    }
    return result;
}

HistoryImageEdit HistoryImageEdit::fromJson(const Json& value) {
    json::object(value, malformed);
    // The position in this array is the case number of the switch below, so both must change
    // together.
    static constexpr std::array<std::string_view, 3> caseKeys{"crop", "rotateClockwise", "replace"};
    const Json* payload = nullptr;
    std::size_t found = 0;
    std::size_t caseIndex = 0;
    for (std::size_t i = 0; i < caseKeys.size(); ++i) {
        const auto it = value.find(caseKeys[i]);
        if (it != value.end()) {
            ++found;
            caseIndex = i;
            payload = &*it;
        }
    }
    // An object with both "crop" and "replace" gives 2 and one with neither gives 0; both fail.
    // Past this check `payload` is not null.
    if (found != 1)
        json::fail(wrongKeyCount);
    // This holds for a rotation as well, which is why `toJson` writes an empty object for it.
    json::object(*payload, malformed);
    switch (caseIndex) {
    case 0:
        return crop(json::toRect(json::required(*payload, "_0", malformed), malformed));
    case 1:
        return rotateClockwise();
    default:
        return replace(json::toUuid(json::required(*payload, "resource", malformed), malformed),
                       json::toSize(json::required(*payload, "size", malformed), malformed));
    }
}

} // namespace zavo

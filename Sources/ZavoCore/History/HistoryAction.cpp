/*
 * Converts a recorded action to and from JSON and collects the objects it touches. Reading checks
 * every field against a type or limit, so a damaged or oversized project fails here and not during
 * a replay.
 */
#include "History/HistoryAction.h"

#include "History/HistoryCoding.h"

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history action";
}

// Several mutations of one object give one ID. Mutations without an object add none, so the set is
// empty for an action that changes only scene-wide settings.
std::set<QUuid> HistoryAction::objectIDs() const {
    std::set<QUuid> ids;
    for (const auto& mutation : mutations) {
        if (mutation.objectID)
            ids.insert(*mutation.objectID);
    }
    return ids;
}

// Unset optional fields are left out instead of written as null. The dependency list is written
// even when empty, because fromJson() requires it.
Json HistoryAction::toJson() const {
    Json result = Json::object();
    result["id"] = json::uuid(id);
    result["name"] = name;
    result["date"] = json::date(date);
    Json list = Json::array();
    for (const auto& mutation : mutations)
        list.push_back(mutation.toJson());
    result["mutations"] = std::move(list);
    if (imageEdit)
        result["imageEdit"] = imageEdit->toJson();
    if (inputSize)
        result["inputSize"] = json::size(*inputSize);
    Json dependencies = Json::array();
    for (const auto& dependency : imageDependencies)
        dependencies.push_back(json::uuid(dependency));
    result["imageDependencies"] = std::move(dependencies);
    if (replacesActionID)
        result["replacesActionID"] = json::uuid(*replacesActionID);
    result["restoresInitial"] = restoresInitial;
    return result;
}

HistoryAction HistoryAction::fromJson(const Json& object) {
    json::object(object, malformed);
    HistoryAction action;
    action.id = json::toUuid(json::required(object, "id", malformed), malformed);
    action.name = json::toString(json::required(object, "name", malformed), malformed);
    action.date = json::toDate(json::required(object, "date", malformed), malformed);
    // The limit is in bytes, not characters: 512 two-byte UTF-8 letters already fill the 1024.
    if (action.name.size() > maximumNameBytes)
        json::fail("invalid history label");
    // List order is kept, as mutations are applied in that order. The maximum goes to the list
    // reader together with the element parser.
    action.mutations = history::historyList<HistoryMutation>(
        json::required(object, "mutations", malformed), maximumMutations, malformed,
        [](const Json& mutation) { return HistoryMutation::fromJson(mutation); });
    if (const Json* edit = json::optional(object, "imageEdit"))
        action.imageEdit = HistoryImageEdit::fromJson(*edit);
    if (const Json* size = json::optional(object, "inputSize"))
        action.inputSize = json::toSize(*size, malformed);
    action.imageDependencies = history::historyList<QUuid>(
        json::required(object, "imageDependencies", malformed), maximumImageDependencies, malformed,
        [](const Json& id) { return json::toUuid(id, malformed); });
    if (const Json* replaced = json::optional(object, "replacesActionID"))
        action.replacesActionID = json::toUuid(*replaced, malformed);
    // An absent flag is accepted and keeps the default, false, although toJson() writes it each
    // time.
    if (const Json* restores = json::optional(object, "restoresInitial"))
        action.restoresInitial = json::toBool(*restores, malformed);
    return action;
}

} // namespace zavo

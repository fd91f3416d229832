/*
 * Holds the changes of an action and their JSON form. A payload is either text or a shared list of
 * ids, and the ids turn into text on the first read through `operator*`; size estimates and
 * comparisons of two id lists get by without it. The `fromJson` methods check counts and byte
 * lengths field by field while reading, and `toJson` writes optional fields only when they are
 * set.
 */
#include "History/HistoryMutation.h"

#include "History/HistoryCoding.h"

namespace zavo {

namespace {

// The compact text of the array of id texts, written directly: an id needs no escaping, and a general
// writer escaping thousands of them took most of the time of adding one mark. Each id takes 39 characters
// with its quotes and comma.
QByteArray orderText(const LayerOrder& ids) {
    // The buffer starts uninitialized, so this length must match exactly what is written below.
    // Two ids take 1 + 2 * 39 = 79 bytes: the opening bracket, then 39 for each id, the last comma
    // being replaced by the closing bracket.
    QByteArray text(ids.isEmpty() ? 2 : 1 + ids.size() * 39, Qt::Uninitialized);
    char* at = text.data();
    *at++ = '[';
    for (const QUuid& id : ids) {
        *at++ = '"';
        json::writeUuidText(id, at);
        at += 36;
        *at++ = '"';
        *at++ = ',';
    }
    if (ids.isEmpty())
        *at++ = ']';
    else
        at[-1] = ']';
    return text;
}

} // namespace

HistoryPayload HistoryPayload::layerOrder(LayerOrder ids) {
    HistoryPayload payload;
    payload.order_ = std::make_shared<Order>();
    payload.order_->ids = std::move(ids);
    return payload;
}

const QByteArray& HistoryPayload::operator*() const {
    if (order_) {
        Order& order = *order_;
        // Copies of a payload share one Order, perhaps across threads. The flag lets a single
        // caller write the text while others wait, and the text does not change afterwards, so the
        // returned reference stays good as long as the Order lives.
        std::call_once(order.written, [&] { order.text = orderText(order.ids); });
        return order.text;
    }
    // The caller must know that there is a payload; `value` is the form that throws when there is
    // none.
    return *text_;
}

const QByteArray& HistoryPayload::value() const {
    if (!has_value())
        throw std::bad_optional_access();
    return **this;
}

QByteArray& HistoryPayload::operator*() {
    if (order_) {
        // The cast picks the const overload; without it this method would call itself without end.
        // The text is copied before the Order is released, because it lives inside it. Other
        // copies of the payload keep their ids and do not see later changes to this text.
        text_ = *std::as_const(*this);
        order_.reset();
    }
    return *text_;
}

// Must give the length that `orderText` produces, because the comparison below takes differing
// lengths as differing payloads.
qsizetype HistoryPayload::byteSize() const {
    if (order_)
        return order_->ids.isEmpty() ? 2 : 1 + order_->ids.size() * 39;
    return text_ ? text_->size() : 0;
}

bool operator==(const HistoryPayload& a, const HistoryPayload& b) {
    // Copies that share an Order are equal at once; otherwise the ids are compared and no text is
    // written.
    if (a.order_ && b.order_)
        return a.order_ == b.order_ || a.order_->ids == b.order_->ids;
    // An absent payload has byte size 0, like an empty text, so presence has to be compared on its
    // own.
    if (a.has_value() != b.has_value())
        return false;
    if (!a.has_value())
        return true;
    // Equal texts have equal lengths: an order's text is written only when the lengths agree.
    return a.byteSize() == b.byteSize() && *a == *b;
}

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

// A missing key gives an absent list, while an empty array gives a list that is present and has no
// points.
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
    // A missing "value" key is how a stored patch says that the property is gone.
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
    // An empty path would name no property at all.
    if (patch.path.isEmpty())
        json::fail("invalid history property path");
    for (const auto& key : patch.path) {
        // The limit counts bytes, not characters: a key of 128 bytes passes, one of 129 fails.
        if (key.size() > maximumComponentBytes)
            json::fail("invalid history property path");
    }
    if (const Json* value = json::optional(object, "value"))
        patch.value = history::boundedBytes(*value, maximumValueBytes, malformedPatch);
    return patch;
}

// An order of 3 ids, 10 old points and one patch with a 20-byte value give 256 + 118 + 160 + 148 =
// 682. `byteSize` keeps the estimate from writing the order's text.
std::int64_t HistoryMutation::estimatedBytes() const {
    std::int64_t total = 256;
    if (payload)
        total += payload.byteSize();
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
    // In this const method the dereference leaves the payload as it is: an order of ids gets its
    // text written for saving but still holds the ids.
    if (payload)
        result["payload"] = json::bytes(*payload);
    Json patches = Json::array();
    for (const auto& patch : properties)
        patches.push_back(patch.toJson());
    // Written even when empty, because `fromJson` requires the key.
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

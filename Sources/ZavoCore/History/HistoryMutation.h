#pragma once

#include "Document/LayerOrder.h"
#include "Foundation/EnumNames.h"
#include "Foundation/Geometry.h"
#include "Foundation/Json.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zavo {

// The payload of a mutation: JSON text, read as an optional QByteArray.
//
// A recorded layer order may instead hold the ids themselves, shared with the scene they came from. An
// edit of a 100,000-object scene records its order, and writing its text (3.9 MB) took most of the time
// of the edit; the text is written only when someone reads it (saving, comparing with a read journal),
// once for all copies, and it is the text that would have been stored: stored journals do not change.
class HistoryPayload {
public:
    HistoryPayload() = default;
    HistoryPayload(std::nullopt_t) {}
    HistoryPayload(QByteArray text) : text_(std::move(text)) {}
    HistoryPayload(std::optional<QByteArray> text) : text_(std::move(text)) {}
    // The JSON array of the ids' texts.
    static HistoryPayload layerOrder(LayerOrder ids);

    bool has_value() const { return text_ || order_; }
    explicit operator bool() const { return has_value(); }
    // The text, written first for an order of ids.
    const QByteArray& operator*() const;
    const QByteArray* operator->() const { return &**this; }
    const QByteArray& value() const;
    // The text to change: an order of ids becomes its text.
    QByteArray& operator*();
    QByteArray* operator->() { return &**this; }
    void reset() {
        text_.reset();
        order_.reset();
    }
    // The text's length, without writing an order's text.
    qsizetype byteSize() const;
    // The ids of an order recorded as ids; null for a payload held as text.
    const LayerOrder* layerOrderIDs() const { return order_ ? &order_->ids : nullptr; }

    // Equal when the texts are; orders held as ids compare their ids, whose text is written one way.
    friend bool operator==(const HistoryPayload& a, const HistoryPayload& b);

private:
    struct Order {
        LayerOrder ids;
        std::once_flag written;
        QByteArray text;
    };
    std::optional<QByteArray> text_;
    std::shared_ptr<Order> order_;
};

// One changed property of a mark, a sticker or the scene's global settings.
struct HistoryPropertyPatch {
    static constexpr std::size_t maximumPathComponents = 8;
    static constexpr std::size_t maximumComponentBytes = 128;
    static constexpr std::size_t maximumValueBytes = 8'388'608;

    // Keys from the top of the object's JSON form down to the property.
    QList<std::string> path;
    // JSON text of the new value (keys sorted); absent when the property no longer exists.
    std::optional<QByteArray> value;

    bool operator==(const HistoryPropertyPatch&) const = default;

    Json toJson() const;
    static HistoryPropertyPatch fromJson(const Json& value);
};

// One change of the document inside an action. Which fields a kind carries is described with Kind.
struct HistoryMutation {
    enum class Kind {
        // objectID and the whole new object's JSON as payload.
        createMark,
        createSticker,
        // objectID and the changed properties; a mark's points travel in old/newPoints, a sticker's frame
        // in old/newFrame, so that geometric transforms of the journal can map them.
        patchMark,
        patchSticker,
        removeObject,
        // Property patches of the scene's global settings.
        globals,
        // payload: the JSON array of the new layer order.
        order,
        // payload: the new number of every renumbered arrow.
        renumberArrows,
    };

    static constexpr std::size_t maximumPayloadBytes = 134'217'728;
    static constexpr std::size_t maximumProperties = 256;
    static constexpr std::size_t maximumPoints = 1'000'000;

    Kind kind = Kind::globals;
    std::optional<QUuid> objectID;
    HistoryPayload payload;
    QList<HistoryPropertyPatch> properties;
    std::optional<QList<Point>> oldPoints;
    std::optional<QList<Point>> newPoints;
    std::optional<Rect> oldFrame;
    std::optional<Rect> newFrame;

    bool operator==(const HistoryMutation&) const = default;

    // Counts content, not memory layout: payload bytes, 16 per point, patch values plus 128 per patch, and
    // 256 for the mutation itself.
    std::int64_t estimatedBytes() const;

    Json toJson() const;
    // Checks only the bounds of each field; which combinations a stored journal accepts is the journal's
    // validation.
    static HistoryMutation fromJson(const Json& value);
};

template <> struct EnumNames<HistoryMutation::Kind> {
    static constexpr std::array<std::string_view, 8> names{
        "createMark",   "createSticker", "patchMark", "patchSticker",
        "removeObject", "globals",       "order",     "renumberArrows",
    };
};

} // namespace zavo

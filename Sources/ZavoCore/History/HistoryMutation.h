#pragma once

#include "Foundation/EnumNames.h"
#include "Foundation/Geometry.h"
#include "Foundation/Json.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <optional>
#include <string>

namespace zavo {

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
    std::optional<QByteArray> payload;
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

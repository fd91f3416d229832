#pragma once

#include "Foundation/Geometry.h"
#include "Foundation/Json.h"

#include <QUuid>

namespace zavo {

// The image operation an action may carry. Only the payload of the case in `kind` is meaningful.
struct HistoryImageEdit {
    enum class Kind { crop, rotateClockwise, replace };

    Kind kind = Kind::rotateClockwise;
    // crop: the rectangle, in pixels of the image that enters the action.
    Rect rect;
    // replace: the image resource put in place and its size.
    QUuid resource;
    Size size;

    static HistoryImageEdit crop(const Rect& rect) { return {Kind::crop, rect, {}, {}}; }
    static HistoryImageEdit rotateClockwise() { return {Kind::rotateClockwise, {}, {}, {}}; }
    static HistoryImageEdit replace(const QUuid& resource, Size size) {
        return {Kind::replace, {}, resource, size};
    }

    bool isCrop() const { return kind == Kind::crop; }
    bool isRotateClockwise() const { return kind == Kind::rotateClockwise; }
    bool isReplace() const { return kind == Kind::replace; }

    // Equal only when the same case with equal payloads.
    bool operator==(const HistoryImageEdit& other) const;

    Json toJson() const;
    // Numbers are not bounded here: whether a crop fits is decided when the history is replayed.
    static HistoryImageEdit fromJson(const Json& value);
};

} // namespace zavo

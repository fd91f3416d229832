#pragma once

#include "Foundation/Geometry.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <optional>
#include <variant>

namespace zavo {

// What a handle of a selected object manipulates.
struct SelectionControlRole {
    enum class Kind { corner, endpoint, width, bend, scale };
    Kind kind = Kind::scale;
    // The corner (0 top left ... 3 bottom left) or the point index; for `width`, 1 for the left edge.
    int index = 0;

    static SelectionControlRole corner(int i) { return {Kind::corner, i}; }
    static SelectionControlRole endpoint(int i) { return {Kind::endpoint, i}; }
    static SelectionControlRole width(bool left) { return {Kind::width, left ? 1 : 0}; }
    static SelectionControlRole bend() { return {Kind::bend, 0}; }
    static SelectionControlRole scale() { return {Kind::scale, 0}; }
    bool isLeftWidth() const { return kind == Kind::width && index == 1; }
    bool operator==(const SelectionControlRole&) const = default;
};

// One handle: drawn at `center`, acting on `target`, grabbed inside `hitRect`.
struct SelectionControl {
    QUuid id;
    SelectionControlRole role;
    Point center;
    Point target;
    Rect visualRect;
    Rect hitRect;
    bool operator==(const SelectionControl&) const = default;
};

// The outline and handles of one selected object.
struct SelectionChromeGeometry {
    QUuid id;
    Rect inkBounds;
    Rect guide;
    QList<SelectionControl> controls;
    bool operator==(const SelectionChromeGeometry&) const = default;
};

// Everything the placement depends on besides the scene itself, whose identity is the revision.
struct SelectionCacheKey {
    QUuid revision;
    QSet<QUuid> selected;
    double zoom = 1;
    std::optional<QUuid> editedText;
    std::optional<Rect> viewport;
    bool operator==(const SelectionCacheKey&) const = default;
};

// A handle still to be placed: where it would like to sit and what it manipulates.
struct SelectionControlRequest {
    SelectionControlRole role;
    Point anchor;
    Point preferred;
    // View points.
    Size size;
};

namespace selectionChromePlacement {

// The preferred centre of an endpoint, width or bend handle: along `direction` from `anchor`, just past
// the edge of the ink, clear of it by 5 view points plus half the handle.
Point outward(Point anchor, Point direction, const Rect& ink, Size size, double zoom);

// Places the requests of one object in order, each clear of the protected ink, of the handles already
// placed and, when a viewport is given, inside it. A request that fits nowhere yields no handle.
QList<SelectionControl> place(const QUuid& id, const Rect& ink,
                              const QList<SelectionControlRequest>& requests,
                              const QList<Rect>& protectedRects, const std::optional<Rect>& viewport,
                              double zoom);

} // namespace selectionChromePlacement
} // namespace zavo

#pragma once

#include "Foundation/Geometry.h"

#include <array>
#include <optional>

namespace zavo {

// The eight grips of a region or crop selection. The raw order is also the tie-break order of the handle
// hit test and the order in which resize cursors are prepared.
enum class CaptureResizeHandle : int {
    topLeft = 0,
    topRight = 1,
    bottomRight = 2,
    bottomLeft = 3,
    top = 4,
    right = 5,
    bottom = 6,
    left = 7,
};

namespace captureResizeHandle {

inline constexpr std::array<CaptureResizeHandle, 8> allCases{
    CaptureResizeHandle::topLeft,    CaptureResizeHandle::topRight, CaptureResizeHandle::bottomRight,
    CaptureResizeHandle::bottomLeft, CaptureResizeHandle::top,      CaptureResizeHandle::right,
    CaptureResizeHandle::bottom,     CaptureResizeHandle::left,
};

inline int rawValue(CaptureResizeHandle handle) {
    return static_cast<int>(handle);
}
// None outside 0 ... 7.
std::optional<CaptureResizeHandle> fromRawValue(int raw);
bool isCorner(CaptureResizeHandle handle);
// The corner across the rectangle; an edge handle is returned unchanged.
CaptureResizeHandle oppositeCorner(CaptureResizeHandle handle);
// Unit steps (-1, 0 or +1 per axis) pointing away from the rectangle's inside.
Point direction(CaptureResizeHandle handle);
// Where the handle sits on `rect`: a corner or the middle of an edge.
Point point(CaptureResizeHandle handle, const Rect& rect);

} // namespace captureResizeHandle
} // namespace zavo

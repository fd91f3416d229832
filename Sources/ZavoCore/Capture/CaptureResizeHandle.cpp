/*
 * Maps the eight resize handles to numbers, directions and points on a rectangle. The functions
 * rest on the raw order: corners are 0 to 3 going round the rectangle, edges 4 to 7, so
 * renumbering the enum breaks isCorner and oppositeCorner.
 */
#include "Capture/CaptureResizeHandle.h"

namespace zavo::captureResizeHandle {

std::optional<CaptureResizeHandle> fromRawValue(int raw) {
    if (raw < 0 || raw > 7)
        return std::nullopt;
    return static_cast<CaptureResizeHandle>(raw);
}

bool isCorner(CaptureResizeHandle handle) {
    return rawValue(handle) <= 3;
}

CaptureResizeHandle oppositeCorner(CaptureResizeHandle handle) {
    if (!isCorner(handle))
        return handle;
    // Flipping bit 1 moves two corners along the circle: 0 and 2 swap, and so do 1 and 3.
    return static_cast<CaptureResizeHandle>(rawValue(handle) ^ 2);
}

Point direction(CaptureResizeHandle handle) {
    switch (handle) {
    case CaptureResizeHandle::topLeft:
        return {-1, -1};
    case CaptureResizeHandle::topRight:
        return {1, -1};
    case CaptureResizeHandle::bottomRight:
        return {1, 1};
    case CaptureResizeHandle::bottomLeft:
        return {-1, 1};
    case CaptureResizeHandle::top:
        return {0, -1};
    case CaptureResizeHandle::right:
        return {1, 0};
    case CaptureResizeHandle::bottom:
        return {0, 1};
    case CaptureResizeHandle::left:
        return {-1, 0};
    }
    return {};
}

Point point(CaptureResizeHandle handle, const Rect& rect) {
    const Point d = direction(handle);
    // A zero direction means the handle lies midway on that axis, so top gives midX and minY.
    const double x = d.x < 0 ? rect.minX() : d.x > 0 ? rect.maxX() : rect.midX();
    const double y = d.y < 0 ? rect.minY() : d.y > 0 ? rect.maxY() : rect.midY();
    return {x, y};
}

} // namespace zavo::captureResizeHandle

#pragma once

#include "Capture/CaptureResizeHandle.h"
#include "Foundation/Geometry.h"

#include <optional>

// Where the handles of a region selection are drawn and grabbed, its border band, and the resize by one
// handle. Lengths that must look the same at every zoom are view points divided by the zoom. Pure
// functions; bad input gives no handle, false or the selection unchanged.
namespace zavo::CaptureSelectionGeometry {

// View points.
inline constexpr double borderWidth = 0.8;
inline constexpr double handleRadius = 3.5;
inline constexpr double handleHitRadius = 8;
inline constexpr double borderBand = 6;

// Centre of the handle's circle, just outside the selection.
Point center(CaptureResizeHandle handle, const Rect& selection, double zoom);

// The handle whose circle is nearest to `point`, within the hit radius; never inside the selection.
// Ties go to the earlier handle.
std::optional<CaptureResizeHandle> resizeHandle(Point point, const Rect& selection, double zoom);

// Within the border band on either side of the selection's edge.
bool isOnBorder(Point point, const Rect& selection, double zoom);

// The selection after `handle` was dragged to `point`, kept in `bounds` and on the pixel grid. Edge
// handles never cross the opposite edge; corners may. An impossible resize returns the selection.
Rect resized(const Rect& selection, CaptureResizeHandle handle, Point point, std::optional<double> ratio,
             const Rect& bounds, Size pixelScale);

} // namespace zavo::CaptureSelectionGeometry

#pragma once

#include "Foundation/Geometry.h"

#include <QString>
#include <optional>

namespace zavo::documentGeometry {

constexpr double minimumZoom = 0.03;
constexpr double maximumZoom = 8;
// A zoom request closer than this to the current zoom changes nothing.
constexpr double zoomTolerance = 0.000001;

// The zoom a request asks for: none when it is not a number or changes nothing.
std::optional<double> requestedZoom(double requested, double current);

// The zoom that fits the logical size (with the frame host's padding on each side) into the scroll
// view's content; never above 100 %. A content of 4 points or less counts as 1000 x 590.
double fitZoom(Size content, Size logical, Size padding);

// Where the visible area goes so that the anchor keeps its image point: `anchorInCanvas` is the anchor
// in canvas coordinates at the old zoom, `anchorOffset` its offset inside the visible area, and
// `canvasOrigin` the canvas's origin in the scrolled document.
Point anchoredOrigin(Point anchorInCanvas, double oldZoom, double newZoom, Point anchorOffset,
                     Point canvasOrigin);

// "name — Zavo".
// The edited mark is the desktop's usual asterisk after the name: X11 window managers have no other place
// for it, and it is what a user of this desktop looks for before closing.
QString windowTitle(const QString& name, bool edited);
// The status line; `mode` and `objects` (the count with its word) come translated.
QString statusLine(Size size, double zoom, const QString& mode, const QString& objects);
// The name a new project is suggested under: dots become hyphens, then ".zavo".
QString suggestedProjectFileName(const QString& name);

} // namespace zavo::documentGeometry

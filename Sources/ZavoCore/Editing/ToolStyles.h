#pragma once

#include "Document/InkStyle.h"
#include "Document/ToolKinds.h"

#include <QString>

// The styles each annotation tool remembers. They are stored in image pixels at pixel scale 1 (the
// stored form) and used in canvas units, where one unit covers `pixelScale` image pixels (the canvas
// form). Only width, font size, decoration scale and mosaic block size depend on the scale.
namespace zavo::toolStyles {

// The key of a tool's style in memory and in the style store: the tool's case name.
QString key(Tool tool);

// The style a tool has before the user changed it, in canvas form for `pixelScale`.
InkStyle starting(Tool tool, double pixelScale);

// The four scale-dependent sizes multiplied by `factor`, pixel metrics switched on.
InkStyle rescaled(InkStyle style, double factor);
// Stored form to canvas form.
InkStyle toCanvas(const InkStyle& stored, double pixelScale);
// Canvas form to stored form; every other field, pixel metrics included, stays as it is.
InkStyle toStored(InkStyle canvas, double pixelScale);

} // namespace zavo::toolStyles

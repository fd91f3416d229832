#pragma once

#include "Document/ImageFrameStyle.h"
#include "Foundation/Geometry.h"
#include "Output/ImageOutputOptions.h"

#include <optional>

// Where the frame host puts its canvas and how large it is: the outside image frame at its output-pixel
// thickness, and the editing chrome that reaches beyond the image. Pure functions of sizes.
namespace zavo::CanvasFrameGeometry {

// The outside frame's room on each side in logical points; (0, 0) without an outside frame, and when the
// frame style, the size or the output rules refuse the preview.
Size padding(const std::optional<ImageFrameStyle>& frame, Size nativePixels,
             const ImageOutputOptions& options, Size logicalSize);

struct Layout {
    // The canvas inside the host, in host coordinates.
    Rect canvasFrame;
    Size hostSize;
};
// `editingControls` is the chrome's area in canvas view coordinates.
Layout layout(double zoom, Size logicalSize, Size padding, const std::optional<Rect>& editingControls);

// The frame's two rings around the image rectangle `image` (view coordinates): the frame directly
// outside it, the contrast ring outside that. None when the preview is refused.
struct Rings {
    Rect image, frame, contrast;
};
std::optional<Rings> rings(const std::optional<ImageFrameStyle>& frame, Size nativePixels,
                           const ImageOutputOptions& options, const Rect& image);

} // namespace zavo::CanvasFrameGeometry

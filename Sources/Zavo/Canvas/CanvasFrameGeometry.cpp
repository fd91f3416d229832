/*
 * Works out the room an outside frame needs around the image on the canvas, and where its rings
 * lie. Padding is computed in logical points, layout scales it by the zoom and places the image
 * inside the enlarged area, and the rings are then measured from an image rectangle. Padding and
 * rings share the same checks and output content size, so a frame that cannot be encoded gets
 * neither.
 */
#include "Canvas/CanvasFrameGeometry.h"

#include "Output/ImageOutputEncoder.h"

#include <cmath>

namespace zavo::CanvasFrameGeometry {
namespace {

// Also refuses NaN and infinity, as these sizes become divisors.
bool usable(double v) {
    return std::isfinite(v) && v > 0;
}

// The content size of the output, or none when the frame cannot be previewed.
std::optional<Size> content(const ImageFrameStyle& frame, Size nativePixels,
                            const ImageOutputOptions& options) {
    if (!frame.isValid())
        return std::nullopt;
    try {
        const ImageOutputEncoder encoder(options);
        const Size c = encoder.contentSize(nativePixels);
        // The result is dropped on purpose: the call is made so that a framed size the encoder
        // throws on ends as none.
        encoder.finalSize(nativePixels, frame);
        if (!usable(c.width) || !usable(c.height))
            return std::nullopt;
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Rect grown(const Rect& r, double dx, double dy) {
    return Rect(r.minX() - dx, r.minY() - dy, r.width() + 2 * dx, r.height() + 2 * dy);
}

} // namespace

Size padding(const std::optional<ImageFrameStyle>& frame, Size nativePixels,
             const ImageOutputOptions& options, Size logicalSize) {
    if (!frame || frame->placement != ImageFramePlacement::outside || !usable(logicalSize.width) ||
        !usable(logicalSize.height))
        return {};
    const auto c = content(*frame, nativePixels, options);
    if (!c)
        return {};
    // Whole output pixels, as the export adds them and the rings are painted: unrounded widths would
    // leave the painted ring a point wider than its room at scales other than 1.
    const double pixels = std::ceil(frame->width) + std::ceil(frame->contrastWidth);
    // Converts output pixels to points, rounding up. Widths 3.2 and 1 make 4 + 1 = 5 pixels; with
    // 100 points across 200 pixels that is 2.5, so 3 points.
    return {std::ceil(pixels * logicalSize.width / c->width),
            std::ceil(pixels * logicalSize.height / c->height)};
}

Layout layout(double zoom, Size logicalSize, Size padding, const std::optional<Rect>& editingControls) {
    const double w = zoom * logicalSize.width, h = zoom * logicalSize.height;
    Rect d = grown(Rect(0, 0, w, h), zoom * padding.width, zoom * padding.height);
    if (editingControls && !editingControls->isNull())
        d = d.united(grown(*editingControls, 2, 2));
    // Moves the origin to the top left of the united area. A 100 by 50 image with 3 points of
    // padding at zoom 1 lands at (3, 3) in a 106 by 56 area.
    return {Rect(-d.minX(), -d.minY(), w, h), d.size};
}

std::optional<Rings> rings(const std::optional<ImageFrameStyle>& frame, Size nativePixels,
                           const ImageOutputOptions& options, const Rect& image) {
    if (!frame || frame->placement != ImageFramePlacement::outside || !usable(image.width()) ||
        !usable(image.height()))
        return std::nullopt;
    const auto c = content(*frame, nativePixels, options);
    if (!c)
        return std::nullopt;
    const double sx = image.width() / c->width, sy = image.height() / c->height;
    const double w = std::ceil(frame->width), cw = std::ceil(frame->contrastWidth);
    // Each ring grows outwards from the previous rectangle, so the contrast ring surrounds the
    // main one and the image stays uncovered.
    const Rect z = grown(image, w * sx, w * sy);
    return Rings{image, z, grown(z, cw * sx, cw * sy)};
}

} // namespace zavo::CanvasFrameGeometry

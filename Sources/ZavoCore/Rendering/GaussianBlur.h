#pragma once

#include <QImage>

namespace zavo {

// Approximates a Gaussian blur of standard deviation `radius` with three box blurs, each a sliding
// window, so the cost depends on the pixel count only, never on the radius. Pixels beyond the edges
// repeat the edge pixel, so borders do not darken. The image is converted to premultiplied ARGB32.
void gaussianBlur(QImage& image, double radius);

} // namespace zavo

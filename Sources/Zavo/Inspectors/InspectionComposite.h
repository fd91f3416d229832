#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QImage>
#include <optional>

namespace zavo {

// The flat picture the magnifier examines: the base image with the scene and its image frame, at one
// pixel per logical point, without a background. Any thread; throws what the renderer throws.
QImage inspectionComposite(const std::optional<QImage>& base, const Scene& scene, Size size);

} // namespace zavo

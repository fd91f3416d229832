/*
 * Makes the picture to inspect in a single renderer call with fixed options.
 */
#include "Inspectors/InspectionComposite.h"

#include "Rendering/SceneRenderer.h"

namespace zavo {

QImage inspectionComposite(const std::optional<QImage>& base, const Scene& scene, Size size) {
    return SceneRenderer::composite(base, scene, size, 1, std::nullopt, false, true);
}

} // namespace zavo

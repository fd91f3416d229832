/*
 * Renders a picture with its annotations and packs it as PNG, keeping no state between calls.
 */
#include "Pinning/PreparedPin.h"

#include "Foundation/OperationCancellation.h"
#include "Output/ImageOutputEncoder.h"
#include "Rendering/SceneRenderer.h"

namespace zavo {

PreparedPin preparePin(const QImage& base, const Scene& scene, Size size, const ImageOutputOptions& options,
                       const OperationCancellation& cancellation) {
    cancellation.check();
    const QImage rendered = ImageOutputEncoder(options).render(base, scene, size, false);
    QByteArray png = SceneRenderer::encode(rendered);
    cancellation.check();
    // The size is read from the rendered picture, so it matches the encoded pixels.
    return PreparedPin{std::move(png), rendered.width(), rendered.height()};
}

} // namespace zavo

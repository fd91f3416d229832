/*
 * Turns a frozen display image and a rectangle in logical points into a finished capture. The
 * rectangle is converted to pixels and clipped to the image, then the image, scene and history are
 * all cut by that same pixel rectangle so that they stay aligned.
 */
#include "Capture/CaptureResult.h"

#include "Capture/CaptureError.h"
#include "Rendering/SceneRenderer.h"

#include <cmath>

namespace zavo {

CaptureResult CaptureResult::prepare(const CapturedFrame& frame, const Scene& scene, const Rect& rect,
                                     const std::optional<CanvasHistoryPersistence>& history) {
    const double w = frame.logicalSize.width;
    const double h = frame.logicalSize.height;
    if (!std::isfinite(w) || !std::isfinite(h) || !rect.isFinite() || !(w > 0) || !(h > 0) ||
        !(rect.size.width > 0) || !(rect.size.height > 0))
        throw CaptureError::invalidImage();
    const double sx = frame.image.width() / w;
    const double sy = frame.image.height() / h;
    // Written as a negated comparison so that a NaN difference is refused too. An image of 2880 x
    // 1800 for 1440 x 900 points gives 2 on both axes and passes.
    if (!(std::abs(sx - sy) < scaleTolerance))
        throw CaptureError::targetChanged();

    const Rect pixels = Rect(rect.minX() * sx, rect.minY() * sy, rect.width() * sx, rect.height() * sy)
                            .integral()
                            .intersection(Rect(0, 0, frame.image.width(), frame.image.height()));
    QImage base = SceneRenderer::crop(frame.image, pixels);

    Scene cut = scene.pixelScaled(sx);
    // Scaling comes first because the shift is in pixels. It uses the clipped origin, not the
    // requested one, to match the cropped image.
    cut.translate(-pixels.minX(), -pixels.minY());
    cut.captureRegion.reset();
    cut.captureAspectRatio.reset();

    const Size size{static_cast<double>(base.width()), static_cast<double>(base.height())};
    QImage image = SceneRenderer::composite(base, cut, size, 1, std::nullopt, true, false);

    std::optional<CanvasHistoryPersistence> carried;
    if (history)
        carried = history->appending(
            cut, "Crop", HistoryImageEdit::crop(pixels),
            Size{static_cast<double>(frame.image.width()), static_cast<double>(frame.image.height())});
    // base and cut are moved out last, after the composite and the history have read them.
    return {std::move(base), std::move(cut), size, std::move(image), std::move(carried)};
}

} // namespace zavo

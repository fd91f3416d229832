/*
 * Draws an optional base image and a scene into one bitmap and encodes it. render works at the
 * base's own pixel size, or at the rounded-up logical size when there is no base, then resizes to
 * contentSize and adds the frame last. encode runs render and hands the result to the byte encoder
 * with the stored options.
 */
#include "CoreError.h"
#include "ImageOutputEncoder.h"
#include "Scene.h"
#include "SceneRenderer.h"

#include <QPainter>
#include <cmath>

namespace zavo {

QImage ImageOutputEncoder::render(const std::optional<QImage>& base, const Scene& scene, Size size,
                                  bool forCapture) const {
    const Size native = base ? Size{static_cast<double>(base->width()), static_cast<double>(base->height())}
                             : Size{std::ceil(size.width), std::ceil(size.height)};
    const Size content = contentSize(native);
    finalSize(native, scene.imageFrame);

    // Only an opaque base going to an output without transparency starts on a white canvas without
    // alpha. Other cases draw on a transparent canvas, and opaque() removes the alpha at the end
    // if the output can't keep it.
    const bool flatten = base && !base->hasAlphaChannel() && !keepsTransparency();
    SceneRenderer::validateOutput(size, 1);
    SceneRenderer::validateOutput(native, 1);

    const QSize pixels(static_cast<int>(std::ceil(native.width)), static_cast<int>(std::ceil(native.height)));
    QImage canvas(pixels, flatten ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        throw CoreError::tooLarge();
    canvas.setColorSpace(SceneRenderer::space());
    canvas.fill(flatten ? Qt::white : Qt::transparent);
    {
        // The block ends the painter before the canvas is read below.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scene coordinates stay logical: a base 2000 pixels wide shown at width 1000 gets a scale
        // of 2.
        painter.scale(pixels.width() / size.width, pixels.height() / size.height);
        const QRectF logical(0, 0, size.width, size.height);
        if (base)
            painter.drawImage(logical, *base);
        SceneRenderer::drawScene(scene, painter, forCapture, false);
    }

    QImage image = canvas;
    if (image.width() != static_cast<int>(content.width) ||
        image.height() != static_cast<int>(content.height))
        image = resize(image, content);
    // The frame is added after resizing, so its scale is output pixels per logical unit: content
    // 500 wide for a logical 1000 gives 0.5.
    if (scene.imageFrame)
        image = SceneRenderer::addFrame(image, *scene.imageFrame, content.width / size.width);
    return keepsTransparency() ? image : opaque(image);
}

QByteArray ImageOutputEncoder::encode(const std::optional<QImage>& base, const Scene& scene, Size size,
                                      bool forCapture) const {
    QImage image = render(base, scene, size, forCapture);
    if (!keepsTransparency())
        image = opaque(image);
    return encode(image, options_.format, options_.quality);
}

} // namespace zavo

#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "Output/ImageOutputEncoder.h"
#include "Rendering/SceneRenderer.h"

#include <QPainter>
#include <cmath>

namespace zavo {

QImage ImageOutputEncoder::render(const std::optional<QImage>& base, const Scene& scene, Size size,
                                  bool forCapture) const {
    const Size native = base ? Size{static_cast<double>(base->width()), static_cast<double>(base->height())}
                             : Size{std::ceil(size.width), std::ceil(size.height)};
    const Size content = contentSize(native);
    finalSize(native, scene.imageFrame);

    const bool flatten = base && !base->hasAlphaChannel() && !keepsTransparency();
    SceneRenderer::validateOutput(size, 1);
    SceneRenderer::validateOutput(native, 1);

    const QSize pixels(static_cast<int>(std::ceil(native.width)), static_cast<int>(std::ceil(native.height)));
    const QImage::Format format = flatten ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // A base that already has the canvas' pixel size is the canvas' first layer as it is: copying it
    // gives the same pixels as filling and drawing it, at a fraction of the cost for large captures.
    const bool baseIsCanvas = base && base->size() == pixels;
    QImage canvas = baseIsCanvas ? base->convertToFormat(format) : QImage(pixels, format);
    if (canvas.isNull() || !canvas.bits())
        throw CoreError::tooLarge();
    canvas.setColorSpace(SceneRenderer::space());
    if (!baseIsCanvas)
        canvas.fill(flatten ? Qt::white : Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(pixels.width() / size.width, pixels.height() / size.height);
        const QRectF logical(0, 0, size.width, size.height);
        if (base && !baseIsCanvas)
            painter.drawImage(logical, *base);
        SceneRenderer::drawScene(scene, painter, forCapture, false);
    }

    QImage image = canvas;
    if (image.width() != static_cast<int>(content.width) ||
        image.height() != static_cast<int>(content.height))
        image = resize(image, content);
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

#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "Output/ImageOutputEncoder.h"
#include "Rendering/SceneRenderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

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
    // A base of another layout is converted whole, which gives a canvas of its own. One of the canvas'
    // layout, or an opaque one under a premultiplied canvas (the bytes of an opaque pixel are the same in
    // both), is copied into a new canvas in bands at once: a single copy of a large capture costs as
    // much as drawing a few hundred marks.
    const bool copiesBase =
        baseIsCanvas && (base->format() == format || base->format() == QImage::Format_RGB32);
    QImage canvas = baseIsCanvas && !copiesBase ? base->convertToFormat(format)
                                                : SceneRenderer::uninitialisedBitmap(pixels, format);
    if (canvas.isNull())
        throw CoreError::tooLarge();
    canvas.setColorSpace(SceneRenderer::space());
    uchar* const canvasBits = canvas.bits();
    if (!canvasBits)
        throw CoreError::tooLarge();
    const QRgb clear = flatten ? 0xFFFFFFFF : 0;
    const bool addsAlpha = base && base->format() != format;
    SceneRenderer::forEachBand(pixels.height(), [&, canvasBits](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            auto* row =
                reinterpret_cast<QRgb*>(canvasBits + static_cast<qsizetype>(y) * canvas.bytesPerLine());
            if (copiesBase) {
                const auto* from = reinterpret_cast<const QRgb*>(base->constScanLine(y));
                if (addsAlpha)
                    std::transform(from, from + pixels.width(), row,
                                   [](QRgb pixel) { return pixel | 0xFF000000; });
                else
                    std::memcpy(row, from, static_cast<size_t>(pixels.width()) * sizeof(QRgb));
            } else if (!baseIsCanvas) {
                std::fill(row, row + pixels.width(), clear);
            }
        }
    });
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

    QImage image = std::move(canvas);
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

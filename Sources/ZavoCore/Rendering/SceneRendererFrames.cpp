/*
 * Puts a border on a finished bitmap and returns the result as a new one. The style is checked
 * first, and its placement then decides the path: normally the canvas grows on each side and two
 * nested bands are filled around the untouched image, while a legacy inset style keeps the size
 * and strokes over the image's own edge. Storage checks come before allocation, so oversized input
 * ends in an exception.
 */
#include "Document/ImageFrameStyle.h"
#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zavo {
namespace {

void checkStorage(const QImage& image) {
    SceneRenderer::validateOutput(Size{double(image.width()), double(image.height())}, 1);
    // A null image has no bytes per line, so it throws here before the division by its height.
    if (image.bytesPerLine() <= 0 ||
        image.bytesPerLine() > SceneRenderer::maximumDecodedBytes / image.height())
        throw CoreError::tooLarge();
}

// The two strengths multiply: a colour with alpha 0.5 at opacity 0.5 is drawn at 0.25.
QColor withOpacity(const InkColor& color, double opacity) {
    InkColor c = color;
    c.a *= opacity;
    return c.toQColor();
}

// The band between two nested rectangles.
void fillBand(QPainter& p, const QRectF& outer, const QRectF& inner, const QColor& color) {
    QPainterPath band;
    // With odd-even filling the inner rectangle counts as a hole, so nothing is painted beneath
    // the image.
    band.setFillRule(Qt::OddEvenFill);
    band.addRect(outer);
    band.addRect(inner);
    p.fillPath(band, color);
}

} // namespace

QImage SceneRenderer::addFrame(const QImage& image, const ImageFrameStyle& style, double contentScale) {
    if (!style.isValid())
        throw CoreError::invalidProject("invalid image frame");
    checkStorage(image);
    if (style.placement == ImageFramePlacement::legacyInset)
        return addLegacyInsetFrame(image, style, contentScale);
    const int c = int(std::ceil(style.contrastWidth));
    const int e = style.pixelExpansion();
    const int w = image.width();
    const int h = image.height();
    // Summed as doubles, so a huge expansion reaches the check instead of overflowing int.
    validateOutput(Size{double(w) + 2.0 * e, double(h) + 2.0 * e}, 1);
    // The format without alpha is chosen only if the image and each band drawn are opaque.
    const bool opaque = !image.hasAlphaChannel() && style.opacity == 1 && style.color.a == 1 &&
                        (c < 1 || style.contrastColor.a == 1);
    QImage framed = SceneRenderer::newBitmap(w + 2 * e, h + 2 * e, opaque);
    QPainter p(&framed);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF outer(0, 0, framed.width(), framed.height());
    // With c = 2 and e = 5, the contrast band takes pixels 0 to 2, the colour band 2 to 5, and the
    // image starts at 5.
    const QRectF inner = outer.adjusted(c, c, -c, -c);
    if (c >= 1)
        fillBand(p, outer, inner, withOpacity(style.contrastColor, style.opacity));
    fillBand(p, inner, QRectF(e, e, w, h), withOpacity(style.color, style.opacity));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(e, e), image);
    p.end();
    return framed;
}

QImage SceneRenderer::addLegacyInsetFrame(const QImage& image, const ImageFrameStyle& style,
                                          double contentScale) {
    // The scale divides the image size below, so zero must not get through.
    if (!std::isfinite(contentScale) || contentScale <= 0)
        throw CoreError::tooLarge();
    checkStorage(image);
    QImage framed = SceneRenderer::newBitmap(image.width(), image.height(), !image.hasAlphaChannel());
    QPainter p(&framed);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), image);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(contentScale, contentScale);
    // A pen is centred on its path, so the path moves in by half the width. At scale 2, 200 pixels
    // are 100 units; a width of 4 puts the path at 2 and 98, and the stroke covers 0 to 4 and 96
    // to 100.
    const double half = style.width / 2;
    const QRectF edge = QRectF(0, 0, image.width() / contentScale, image.height() / contentScale)
                            .adjusted(half, half, -half, -half);
    QPen pen(withOpacity(style.color, style.opacity), style.width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(edge);
    p.end();
    return framed;
}

} // namespace zavo

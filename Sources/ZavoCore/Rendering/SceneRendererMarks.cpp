/*
 * Draws one mark into a painter, either as styled or with its translucency removed. Both ways lead
 * through `drawMarkAt`, which turns away marks that have no points or unusable numbers, swaps in a
 * full-strength copy if asked, and picks the drawing function by tool. Those functions rely on at
 * least one point being there, and they change transform, opacity and pen freely because the
 * painter is saved and restored around them. A mosaic is the exception to plain drawing: it reads
 * the pixels already in the painter's bitmap, so whatever lies below it must have been drawn
 * before.
 */
#include "Document/Mark.h"
#include "Document/MarkGeometry.h"
#include "Rendering/GaussianBlur.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/TextLayout.h"
#include "Rendering/UnblendedInk.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace zavo {
namespace {

Q_LOGGING_CATEGORY(lcRenderer, "zavo.renderer")

// Beyond this, coordinates cannot come from a real document and only feed the rasteriser overflows.
constexpr double coordinateLimit = 1e9;
constexpr double largestBlurSide = 2048;
// Applies to the radius in device pixels, before it is reduced along with a shrunken crop.
constexpr double largestBlurRadius = 100;

QRectF toQt(const Rect& r) {
    const Rect s = r.standardized();
    return {s.origin.x, s.origin.y, s.size.width, s.size.height};
}

QPointF toQt(Point p) {
    return {p.x, p.y};
}

Rect fromQt(const QRectF& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

bool usable(double v) {
    return std::isfinite(v) && std::abs(v) <= coordinateLimit;
}

// One bad number rejects the whole mark. The optional container width only has to be finite and is
// not held to the coordinate limit.
bool isDrawable(const Mark& mark) {
    for (const Point& p : mark.points)
        if (!usable(p.x) || !usable(p.y))
            return false;
    const InkStyle& s = mark.style;
    for (double v : {s.width, s.fontSize, s.decorationScale, s.outlineWidth, s.mosaicBlockSize, s.opacity,
                     s.textBackgroundPadding, mark.textRotation})
        if (!usable(v))
            return false;
    return !mark.textContainerWidth || std::isfinite(*mark.textContainerWidth);
}

QPen pen(const QColor& color, double width) {
    QPen result(color, width);
    result.setCapStyle(Qt::RoundCap);
    result.setJoinStyle(Qt::RoundJoin);
    return result;
}

// Drops the colour's own alpha; the caller sets the strength through the painter's opacity
// instead.
QColor opaque(const InkColor& c) {
    return InkColor(c.r, c.g, c.b, 1).toQColor();
}

double luminance(const InkColor& c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// Unless the number takes the mark's own colour, it is black on light fills and white on dark
// ones. Yellow (1, 1, 0) has luminance 0.93 and gets black; red (1, 0, 0) has 0.21 and gets white.
InkColor numberColor(const InkStyle& style, bool ownColour) {
    if (ownColour)
        return style.color;
    return luminance(style.color) > 0.6 ? InkColor::black() : InkColor::white();
}

void disc(QPainter& p, Point centre, double diameter, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(toQt(centre), diameter / 2, diameter / 2);
}

void fillHead(QPainter& p, const arrow::Head& head, const QColor& color) {
    QPainterPath triangle;
    triangle.setFillRule(Qt::WindingFill);
    triangle.moveTo(toQt(head.wing1));
    triangle.lineTo(toQt(head.tip));
    triangle.lineTo(toQt(head.wing2));
    triangle.closeSubpath();
    p.fillPath(triangle, color);
}

// Text of marks, numbers and badges. Pixel-metric styles are drawn in points under a scaled transform,
// so text looks the same at every pixel scale.
void drawText(QPainter& p, const QString& text, const InkStyle& style, std::optional<InkColor> color,
              const Rect& box) {
    p.save();
    const double factor = style.usesPixelMetrics ? style.decorationScale : 1;
    p.scale(factor, factor);
    // Lengths and box are divided by the same factor that scales the painter, so the final size is
    // unchanged: at factor 2, a font size of 32 is laid out as 16 and drawn twice as large.
    InkStyle points = style;
    points.width /= factor;
    points.fontSize /= factor;
    points.decorationScale /= factor;
    points.mosaicBlockSize /= factor;
    const Rect scaled(box.origin.x / factor, box.origin.y / factor, box.width() / factor,
                      box.height() / factor);
    TextLayout::draw(p, text, TextLayout::attributes(points, color), scaled);
    p.restore();
}

// The number centred on the origin of the current transform.
void drawNumberText(QPainter& p, const Mark& mark, Point centre, bool ownColour) {
    InkStyle style = mark.style;
    style.outline = false;
    const QString text = QString::number(mark.number);
    const Size size = TextLayout::size(text, style);
    drawText(p, text, style, numberColor(style, ownColour),
             Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height));
}

// Paints from back to front: the outline, the stroke, the arrow heads, then the number badge, so
// that each covers what came before it.
void drawStroke(QPainter& p, const Mark& mark, bool fullStrength) {
    const InkStyle& style = mark.style;
    const double s = style.decorationScale;
    const double o = s * style.outlineWidth;
    const bool highlight = mark.tool == Tool::highlight;
    const Point first = mark.points.first();
    const Point last = mark.points.last();
    const QColor color = style.color.toQColor();
    // Keeps a very thin stroke visible: at a decoration scale of 2 it is never narrower than 0.5.
    double width = std::max(style.width, 0.25 * s);
    // The highlighter's translucency is fixed here and is not part of the style, which is why
    // `fullStrength` has to be passed in besides the strengthened mark. Its width is four times
    // the style's but at least ten scaled units: at scale 1, a width of 2 gives 10 and a width of
    // 3 gives 12.
    if (highlight) {
        if (!fullStrength)
            p.setOpacity(0.32);
        width = std::max(10 * s, 4 * style.width);
    }
    const bool outline = style.outline && !highlight;
    const StrokePath path = strokePath(mark);

    // A click without a drag has no length to stroke, so it becomes a dot as wide as the stroke
    // would be.
    if (mark.points.size() == 1 || (mark.points.size() == 2 && first == last)) {
        if (outline)
            disc(p, first, width + o, style.outlineColor.toQColor());
        disc(p, first, width, color);
    } else {
        QPainterPath stroke;
        if (mark.tool == Tool::arrow) {
            // Each segment starts a subpath of its own, so the pieces of an arrow need not be
            // connected.
            for (const Segment& segment : mark.strokeSegments()) {
                stroke.moveTo(toQt(segment.start));
                stroke.lineTo(toQt(segment.end));
            }
        } else {
            stroke.moveTo(toQt(path.points.front()));
            for (std::size_t i = 1; i < path.points.size(); ++i)
                stroke.lineTo(toQt(path.points[i]));
        }
        p.setBrush(Qt::NoBrush);
        // The wider stroke goes first and the coloured one covers its middle. A width of 4 with o
        // = 2 gives a stroke of 6, leaving 1 visible on each side.
        if (outline)
            p.strokePath(stroke, pen(style.outlineColor.toQColor(), style.width + o));
        p.strokePath(stroke, pen(color, width));
    }
    if (mark.tool == Tool::arrow && style.arrowKind != ArrowKind::outline) {
        if (path.endHead)
            fillHead(p, *path.endHead, color);
        if (path.startHead)
            fillHead(p, *path.startHead, color);
    }
    // Drawn last so that the badge hides the part of the line beneath it. Its number takes the
    // contrasting colour because the disc is filled with the mark's own.
    if (const auto badge = mark.numberedArrowBadgeBounds()) {
        const QRectF r = toQt(*badge);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(r);
        if (style.outline) {
            p.setBrush(Qt::NoBrush);
            p.setPen(pen(style.outlineColor.toQColor(), o));
            p.drawEllipse(r);
        }
        drawNumberText(p, mark, badge->center(), false);
    }
}

// The origin is moved to the first point before rotating, so the text box starts at (0, 0) and
// turns about that corner. The stored angle is in radians and Qt expects degrees.
void drawTextMark(QPainter& p, const Mark& mark) {
    const InkStyle& style = mark.style;
    const Point first = mark.points.first();
    p.translate(first.x, first.y);
    p.rotate(mark.textRotation * 180 / std::numbers::pi);
    const Size size = TextLayout::size(mark.text, style, mark.textContainerWidth);
    const Rect box(0, 0, size.width, size.height);
    if (style.textBackgroundEnabled) {
        const double padding = style.decorationScale * style.textBackgroundPadding;
        InkColor background = style.textBackgroundColor;
        // Colour alpha and background opacity multiply, so 0.8 and 0.5 give 0.4. The padding
        // enlarges only the background; the text stays in the unpadded box.
        background.a *= style.textBackgroundOpacity;
        p.fillRect(toQt(box.insetBy(-padding, -padding)), background.toQColor());
    }
    drawText(p, mark.text, style, std::nullopt, box);
}

// The shape is drawn from the mark's bounds before the painter is moved and rotated, so only the
// number turns. Swapping these steps would apply the transform to the bounds as well.
void drawNumberMark(QPainter& p, const Mark& mark) {
    const InkStyle& style = mark.style;
    const QRectF b = toQt(mark.bounds());
    const QColor color = style.color.toQColor();
    const double o = style.decorationScale * style.outlineWidth;
    const bool square = style.numberKind == NumberKind::square;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    switch (style.numberKind) {
    case NumberKind::filled:
        p.drawEllipse(b);
        break;
    case NumberKind::square:
        p.fillRect(b, color);
        break;
    case NumberKind::outline:
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(color, std::max(style.width, 0.25 * style.decorationScale)));
        p.drawEllipse(b);
        break;
    }
    // This line is centred on the shape's edge, half inside and half outside, and lies over the
    // fill or ring already drawn.
    if (style.outline) {
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(style.outlineColor.toQColor(), o));
        if (square)
            p.drawRect(b);
        else
            p.drawEllipse(b);
    }
    const Point first = mark.points.first();
    p.translate(first.x, first.y);
    p.rotate(mark.textRotation * 180 / std::numbers::pi);
    // The outline kind has no fill behind the number, so there the number takes the mark's colour
    // rather than a contrasting one.
    drawNumberText(p, mark, {0, 0}, style.numberKind == NumberKind::outline);
}

void drawShape(QPainter& p, const Mark& mark) {
    const InkStyle& style = mark.style;
    const QRectF b = toQt(mark.bounds());
    const bool ellipse = mark.tool == Tool::ellipse;
    auto edge = [&](const QPen& stroke) {
        p.setBrush(Qt::NoBrush);
        p.setPen(stroke);
        if (ellipse)
            p.drawEllipse(b);
        else
            p.drawRect(b);
    };
    if (style.filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(style.color.toQColor());
        if (ellipse)
            p.drawEllipse(b);
        else
            p.drawRect(b);
    }
    // Comes after the fill and before the coloured edge. Both strokes follow the same path, so the
    // outline shows only where it is wider than the edge, on either side of it.
    if (style.outline)
        edge(pen(style.outlineColor.toQColor(), style.width + style.decorationScale * style.outlineWidth));
    edge(pen(style.color.toQColor(), std::max(style.width, 0.25 * style.decorationScale)));
}

// Used for cover marks and as the substitute for a mosaic that cannot be made. The given opacity
// alone decides how much shows through, as the colour's alpha is ignored.
void drawCover(QPainter& p, const Mark& mark, double opacity) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(std::clamp(opacity, 0.0, 1.0));
    p.fillRect(toQt(mark.bounds()), opaque(mark.style.color));
}

// The painter's own pixels, when it draws into a bitmap.
const QImage* snapshotSource(QPainter& p) {
    // The device type is checked before the cast; painters on other devices, such as a widget or a
    // printer, yield null and the mosaic falls back to a cover.
    QPaintDevice* device = p.device();
    if (device && device->devType() == QInternal::Image)
        return static_cast<const QImage*>(device);
    return nullptr;
}

void coverFallback(QPainter& p, const Mark& mark, double opacity) {
    qCWarning(lcRenderer, "Zavo: mosaic bitmap unavailable; using regional cover");
    drawCover(p, mark, opacity);
}

// Whole blocks across `pixels`, at least one and never more than one per pixel.
int blockCount(int pixels, double blockSize) {
    // 100 pixels in blocks of 30 give 3.33, rounded up to 4. A block size of zero gives infinity,
    // which is capped at one block per pixel; a result that is not a number fails the comparison
    // and gives 1.
    const double blocks = std::ceil(pixels / blockSize);
    return blocks >= 1 ? int(std::min(blocks, double(pixels))) : 1;
}

// Large crops are blurred at reduced size and stretched back when drawn. A crop of 4096 by 1024
// has f = 0.5 and becomes 2048 by 512; a block size of 40 means a radius of 20, halved to 10 so
// that the blur looks equally wide afterwards. A null result tells the caller to pixelate instead.
QImage blurred(const QImage& crop, double blockSize) {
    const double longer = std::max(crop.width(), crop.height());
    const double f = std::min(largestBlurSide / longer, 1.0);
    const int w = std::max(1, int(std::ceil(f * crop.width())));
    const int h = std::max(1, int(std::ceil(f * crop.height())));
    QImage small = crop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (w != crop.width() || h != crop.height())
        small = small.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull())
        return {};
    gaussianBlur(small, std::min(blockSize * 0.5, largestBlurRadius) * f);
    return small;
}

// The result scaled by `a` in every channel, alpha included: the share it adds when mixed in.
QImage faded(QImage image, double a) {
    // In the premultiplied format all four bytes scale alike, so colour never exceeds alpha. At a
    // = 0.25 an alpha of 255 becomes 64.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int bytes = image.width() * 4;
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < bytes; ++i)
            line[i] = uchar(line[i] * a + 0.5);
    }
    return image;
}

// Copies the pixels under the mark, blurs them or shrinks them to one pixel per block, and
// stretches the result back over the same area. Where the pixels cannot be had, the region is
// covered with the mark's colour, so it does not stay unchanged.
void drawMosaic(QPainter& p, const Mark& mark) {
    const InkStyle& style = mark.style;
    const double a = style.opacity;
    if (!(a > 0))
        return;
    const QImage* source = snapshotSource(p);
    if (!source || source->isNull())
        return coverFallback(p, mark, a);
    const QTransform device = p.deviceTransform();
    const Rect b = mark.bounds();
    // The bounds are mapped to bitmap pixels, brought to whole ones and cut to the bitmap, so the
    // copy below never reaches outside it.
    const Rect pixels = fromQt(device.mapRect(toQt(b)))
                            .standardized()
                            .integral()
                            .intersection(Rect(0, 0, source->width(), source->height()));
    if (pixels.isEmpty())
        return coverFallback(p, mark, a);
    const QRect area(int(pixels.minX()), int(pixels.minY()), int(pixels.width()), int(pixels.height()));
    // The source is the very bitmap being painted on, so its pixels are copied before anything is
    // drawn.
    const QImage crop = source->copy(area);
    if (crop.isNull())
        return coverFallback(p, mark, a);
    // Mapping the whole-pixel area back, rather than using the mark's bounds, makes the result
    // land exactly on the pixels it was made from.
    const QRectF target = device.inverted().mapRect(QRectF(area));

    // The length of the transformed x unit gives the scale under rotation too: for a scale of 2
    // turned by 90 degrees, m11 is 0 and m12 is 2, so t is still 2.
    const double t = std::hypot(device.m11(), device.m12());
    const double k = style.usesPixelMetrics ? t * std::max(style.mosaicBlockSize, 2 * style.decorationScale)
                                            : std::max(t * style.mosaicBlockSize, 2.0);
    QImage result;
    bool smooth = false;
    if (style.mosaicMode == MosaicMode::blur) {
        result = blurred(crop, k);
        smooth = true;
        if (result.isNull())
            qCWarning(lcRenderer, "Zavo: regional blur unavailable; falling back to pixelation");
    }
    // Reached in pixelation mode and also when the blur failed. Smoothing is turned off again so
    // that the blocks keep hard edges.
    if (result.isNull()) {
        smooth = false;
        const int w = blockCount(area.width(), k);
        const int h = blockCount(area.height(), k);
        // Smooth shrinking averages each block into one pixel: an area of 100 by 50 with k = 16
        // becomes 7 by 4.
        result = crop.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (result.isNull())
            return coverFallback(p, mark, a);
    }

    p.save();
    // Intersecting keeps any clip the painter already had.
    p.setClipRect(target, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (a >= 1) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setOpacity(1);
    } else {
        // Mixes in two steps: the old pixels lose the share a, then the result is added with that
        // share. At a = 0.25, an old value of 200 and a new one of 100 give 150 + 25 = 175, and
        // opaque pixels stay opaque.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setOpacity(a);
        p.fillRect(target, Qt::black);
        // The share of the result is applied to its pixels beforehand: the painter's opacity scales
        // the alpha of an image added this way by the opacity twice, which would leave the area
        // translucent.
        result = faded(result, a);
        p.setOpacity(1);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
    }
    p.drawImage(target, result);
    p.restore();
}

void drawMarkAt(const Mark& given, QPainter& context, bool fullStrength) {
    if (given.points.isEmpty() || given.tool == Tool::select || !isDrawable(given))
        return;
    // Holds the strengthened copy for as long as `mark` refers to it.
    std::optional<Mark> strong;
    if (fullStrength)
        strong = unblendedInk::atFullStrength(given);
    const Mark& mark = strong ? *strong : given;
    context.save();
    context.setRenderHint(QPainter::Antialiasing, true);
    switch (mark.tool) {
    case Tool::select:
        break;
    case Tool::pen:
    case Tool::line:
    case Tool::arrow:
    case Tool::highlight:
        drawStroke(context, mark, fullStrength);
        break;
    case Tool::text:
        drawTextMark(context, mark);
        break;
    case Tool::number:
        drawNumberMark(context, mark);
        break;
    case Tool::rectangle:
    case Tool::ellipse:
        drawShape(context, mark);
        break;
    case Tool::cover:
        drawCover(context, mark, mark.style.opacity);
        break;
    case Tool::mosaic:
        drawMosaic(context, mark);
        break;
    }
    context.restore();
}

} // namespace

void SceneRenderer::drawMark(const Mark& mark, QPainter& context) {
    drawMarkAt(mark, context, false);
}

// Works on a copy and leaves the given mark alone. The background is tested before the alphas and
// opacities are set to 1, since afterwards an invisible one could no longer be told apart.
Mark unblendedInk::atFullStrength(const Mark& mark) {
    Mark strong = mark;
    InkStyle& style = strong.style;
    // A background that shows nothing stays away rather than come up behind the text.
    if (!(style.textBackgroundColor.a * style.textBackgroundOpacity > 0))
        style.textBackgroundEnabled = false;
    for (InkColor* color : {&style.color, &style.outlineColor, &style.textBackgroundColor})
        color->a = 1;
    style.textBackgroundOpacity = 1;
    style.opacity = 1;
    return strong;
}

// A mark whose style changes when strengthened has something weaker than full strength in it. The
// highlighter is named separately because its opacity is set while drawing and does not appear in
// the style.
bool unblendedInk::isTranslucent(const Mark& mark) {
    return mark.tool == Tool::highlight || !(atFullStrength(mark).style == mark.style);
}

void unblendedInk::drawAtFullStrength(const Mark& mark, QPainter& context) {
    drawMarkAt(mark, context, true);
}

} // namespace zavo

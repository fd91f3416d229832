/*
 * Paints a blurred, tinted silhouette of a panel and then the panel over it. draw() turns the
 * source bounds into an outline and asks a small cache for the finished image; on a miss
 * shadowOf() fills the outline into a mask, blurs its alpha and writes the colour back through it.
 * The cache is one static list shared by all effects and has no lock, so drawing belongs on one
 * thread.
 */
#include "Kit/PanelShadowEffect.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zavo {

namespace {

// One pass of a moving average `half` samples to either side over `count` values `stride` apart;
// samples beyond the ends count as zero.
void boxPass(std::vector<int>& values, std::size_t start, int count, std::size_t stride, int half,
             std::vector<int>& scratch) {
    // Results are gathered apart because the running sum still subtracts original values at places
    // already passed.
    scratch.assign(std::size_t(count), 0);
    const int width = 2 * half + 1;
    int sum = 0;
    for (int i = 0; i < std::min(half, count); ++i)
        sum += values[start + std::size_t(i) * stride];
    for (int i = 0; i < count; ++i) {
        if (i + half < count)
            sum += values[start + std::size_t(i + half) * stride];
        if (i - half - 1 >= 0)
            sum -= values[start + std::size_t(i - half - 1) * stride];
        // With `half` 1, the values 0 0 255 0 0 become 0 85 85 85 0. The divisor stays the full
        // width at the ends too, so the shadow fades there.
        scratch[std::size_t(i)] = sum / width;
    }
    for (int i = 0; i < count; ++i)
        values[start + std::size_t(i) * stride] = scratch[std::size_t(i)];
}

struct Made {
    QPainterPath outline;
    QColor color;
    qreal radius = 0;
    qreal ratio = 1;
    QImage shadow;
};

// The few shadows of late: a panel comes back at the sizes it had.
const QImage& remembered(const QPainterPath& outline, const QColor& color, qreal radius, qreal ratio) {
    // Latest use first; at eight entries the one unused longest makes room. The returned reference
    // holds only until the next call, which may move or drop entries.
    static std::vector<Made> made;
    const auto found = std::find_if(made.begin(), made.end(), [&](const Made& m) {
        return m.ratio == ratio && m.radius == radius && m.color == color && m.outline == outline;
    });
    if (found != made.end()) {
        std::rotate(made.begin(), found, found + 1);
    } else {
        if (made.size() >= 8)
            made.pop_back();
        made.insert(made.begin(), {outline, color, radius, ratio,
                                   PanelShadowEffect::shadowOf(outline, color, radius, ratio)});
    }
    return made.front().shadow;
}

} // namespace

PanelShadowEffect::PanelShadowEffect(const QColor& color, qreal blurRadius, Outline outline, QObject* parent)
    : QGraphicsEffect(parent), color_(color), radius_(blurRadius), outline_(std::move(outline)) {}

QRectF PanelShadowEffect::boundingRectFor(const QRectF& rect) const {
    // Room for the blur, without which the shadow could be clipped at the panel's edge.
    return rect.adjusted(-radius_, -radius_, radius_, radius_);
}

void PanelShadowEffect::draw(QPainter* painter) {
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPainterPath outline = outline_(bounds);
    const QImage& shadow = remembered(outline, color_, radius_, ratio);
    // The image carries a margin of one radius around the outline, so an outline at (0, 0) with
    // radius 12 puts it at (-12, -12).
    painter->drawImage(outline.boundingRect().topLeft() - QPointF(radius_, radius_), shadow);
    drawSource(painter);
}

QImage PanelShadowEffect::shadowOf(const QPainterPath& outline, const QColor& color, qreal radius,
                                   qreal devicePixelRatio) {
    const QRectF area = outline.boundingRect().adjusted(-radius, -radius, radius, radius);
    QImage mask((area.size() * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return mask;
    mask.setDevicePixelRatio(devicePixelRatio);
    mask.fill(Qt::transparent);
    {
        // The painter has its own block so that it has ended before the pixels are read. Only
        // alpha is used later, so black serves for every tint.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.topLeft());
        painter.fillPath(outline, Qt::black);
    }
    const int width = mask.width(), height = mask.height();
    std::vector<int> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = qAlpha(row[x]);
    }
    // Three box passes each way come close to a Gaussian blur and reach three half-widths out, about
    // as far as the radius.
    const int half = std::max(1, int(std::lround(radius * devicePixelRatio / 3)));
    std::vector<int> scratch;
    // Radius 12 at ratio 2 gives a half-width of 24 / 3 = 8, so three passes spread 24 pixels, the
    // margin the mask has.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(alpha, std::size_t(y) * std::size_t(width), width, 1, half, scratch);
        for (int x = 0; x < width; ++x)
            boxPass(alpha, std::size_t(x), height, std::size_t(width), half, scratch);
    }
    const QRgb tint = color.rgba();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A blurred alpha of 128 under a tint alpha of 102 gives 13056 / 255 = 51; the colour
            // is then premultiplied, as the image format demands.
            const int a = alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] * qAlpha(tint) / 255;
            row[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), a));
        }
    }
    return mask;
}

} // namespace zavo

/*
 * Holds the arithmetic of the pixel inspector, free of widgets and of shared state. A view
 * position is mapped through the fitted image rectangle to a whole pixel, and that pixel is
 * sampled into a colour, its texts and a small surrounding crop. The remaining functions compute
 * where the workspace, its detail panel and the magnified crop are placed for a given size.
 */
#include "Inspectors/PixelInspectorSample.h"

#include <QPainter>
#include <algorithm>

namespace zavo::pixelInspection {

int unpremultiplied(int component, int alpha) {
    // A transparent pixel carries no colour, and dividing by its alpha would be a division by
    // zero.
    if (alpha == 0)
        return 0;
    // Adding half the alpha rounds to nearest: component 64 at alpha 128 gives (64 + 16320) / 128
    // = 128. The cap holds a component larger than its alpha to 255.
    return std::min((alpha / 2 + component * 255) / alpha, 255);
}

QString hexText(int red, int green, int blue) {
    return QString::asprintf("#%02X%02X%02X", red, green, blue);
}

std::optional<PixelInspectorSample> sample(const QImage& image, int x, int y) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    x = std::clamp(x, 0, image.width() - 1);
    y = std::clamp(y, 0, image.height() - 1);
    // The pixel is drawn into a one-pixel sRGB premultiplied context, whatever the image's own format.
    QImage context(1, 1, QImage::Format_RGBA8888_Premultiplied);
    if (context.isNull())
        return std::nullopt;
    context.fill(Qt::transparent);
    {
        QPainter painter(&context);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), image, QRect(x, y, 1, 1));
    }
    // RGBA8888 stores its bytes as red, green, blue, alpha on every platform, so fixed indexes are
    // enough.
    const uchar* bytes = context.constScanLine(0);
    const int alpha = bytes[3];
    PixelInspectorSample result;
    result.x = x;
    result.y = y;
    result.red = unpremultiplied(bytes[0], alpha);
    result.green = unpremultiplied(bytes[1], alpha);
    result.blue = unpremultiplied(bytes[2], alpha);
    result.hex = hexText(result.red, result.green, result.blue);
    // The field starts 12 pixels before the sample, which puts the sample in the middle of 25. In
    // an image 100 wide, x = 95 gives columns 83 to 107, cut to 83 to 99 below, while x = 5 starts
    // at column 0.
    const QRect field(std::max(x - 12, 0), std::max(y - 12, 0), std::min(image.width(), loupeField),
                      std::min(image.height(), loupeField));
    result.region = field.intersected(image.rect());
    result.crop = image.copy(result.region);
    if (result.region.isEmpty() || result.crop.isNull())
        return std::nullopt;
    return result;
}

QString rgbText(const PixelInspectorSample& sample) {
    return QStringLiteral("RGB  %1, %2, %3").arg(sample.red).arg(sample.green).arg(sample.blue);
}

QString positionText(const PixelInspectorSample& sample) {
    return QStringLiteral("X: %1  Y: %2")
        .arg(static_cast<qint64>(sample.x))
        .arg(static_cast<qint64>(sample.y));
}

QRectF imageRect(QSizeF view, QSize image) {
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    // The smaller ratio lets both sides fit: a 200 x 100 image in a 400 x 300 view is scaled by 2
    // and sits 50 from the top.
    const double f = std::min(view.width() / image.width(), view.height() / image.height());
    const double w = f * image.width();
    const double h = f * image.height();
    return {(view.width() - w) / 2, (view.height() - h) / 2, w, h};
}

std::optional<QPoint> pixelAt(QPointF p, const QRectF& rect, QSize image) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    // Half-open, as the pointer maps to whole pixels: the far edges belong to no pixel.
    if (p.x() < rect.left() || p.y() < rect.top() || p.x() >= rect.right() || p.y() >= rect.bottom())
        return std::nullopt;
    // The half-open test keeps the fraction below 1, so truncation stays inside the image: offset
    // 399 of 400 over 200 pixels gives 199.
    const int x = static_cast<int>((p.x() - rect.left()) / rect.width() * image.width());
    const int y = static_cast<int>((p.y() - rect.top()) / rect.height() * image.height());
    return QPoint(x, y);
}

WorkspaceLayout workspaceLayout(QSizeF size) {
    const double W = size.width();
    const double H = size.height();
    WorkspaceLayout layout;
    const double a = std::max(W - 40, 0.0);
    layout.title = {20, 20, a, 25};
    layout.hint = {20, 52, a, 34};
    const double c = std::max(H - 98 - 20, 0.0);
    // Side by side needs a size of at least 700 x 542. At 880 x 580 the detail starts at 612 and
    // the stage spans 20 to 596, a gap of 16.
    layout.sideBySide = a >= 660 && c >= 424;
    if (layout.sideBySide) {
        layout.detail = {W - 20 - 248, 98, 248, c};
        layout.imageStage = {20, 98, a - 248 - 16, c};
    } else {
        // The stage keeps at least 130 in height, and the detail is placed from its bottom edge,
        // so the two do not overlap.
        layout.imageStage = {20, 98, a, std::max(c - 204 - 16, 130.0)};
        layout.detail = {20, layout.imageStage.bottom() + 16, a, 204};
    }
    return layout;
}

DetailLayout detailLayout(QSizeF detail, bool sideBySide) {
    const double dW = detail.width();
    const double dH = detail.height();
    DetailLayout l;
    if (sideBySide) {
        // With y pointing up, the loupe is the topmost part and each later part is placed below
        // the one before it. A panel of 248 x 462 gives s = 216, the loupe at y = 230 and the
        // button at y = 48.
        const double s = dW - 32;
        l.loupe = {16, dH - 16 - s, s, s};
        l.colorTitle = {16, l.loupe.y() - 34, s, 20};
        l.swatch = {16, l.colorTitle.y() - 42, 34, 34};
        l.hex = {62, l.swatch.y() + 2, s - 46, 28};
        l.rgb = {16, l.swatch.y() - 32, s, 20};
        l.position = {16, l.rgb.y() - 28, s, 20};
        l.button = {16, l.position.y() - 46, s, 34};
    } else {
        // 224 is the text column's left edge, 208, plus a right margin of 16.
        const double t = std::max(dW - 224, 0.0);
        l.loupe = {16, 16, 172, 172};
        l.colorTitle = {208, dH - 36, t, 20};
        l.swatch = {208, dH - 82, 32, 32};
        l.hex = {252, l.swatch.y() + 2, std::max(t - 44, 0.0), 28};
        l.rgb = {208, l.swatch.y() - 29, t, 20};
        l.position = {208, l.rgb.y() - 27, t, 20};
        l.button = {208, 16, t, 32};
    }
    return l;
}

double loupeCell(QSizeF view) {
    // The cell is derived from the full field and not from the crop, so a crop cut at an image
    // edge keeps the same magnification: a 216-point view gives 8.64 per pixel for 25 columns or
    // for 17.
    return std::min(view.height() / loupeField, view.width() / loupeField);
}

QRectF loupeCropRect(QSizeF view, QSize crop) {
    const double cell = loupeCell(view);
    const double w = cell * crop.width();
    const double h = cell * crop.height();
    return {(view.width() - w) / 2, (view.height() - h) / 2, w, h};
}

} // namespace zavo::pixelInspection

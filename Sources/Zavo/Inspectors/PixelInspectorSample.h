#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace zavo {

// One sampled pixel of the inspected image: where it is, its colour (not premultiplied) and the
// neighbourhood the loupe magnifies.
struct PixelInspectorSample {
    // Whole pixel coordinates, origin at the top-left pixel.
    double x = 0;
    double y = 0;
    // "#RRGGBB", upper case.
    QString hex;
    int red = 0;
    int green = 0;
    int blue = 0;
    // At most 25 x 25 pixels around the sample; `region` is where it lies in the image.
    QImage crop;
    QRect region;
};

namespace pixelInspection {

inline constexpr int loupeField = 25;

// Samples the pixel at (x, y), clamped into the image. None for an image without pixels.
std::optional<PixelInspectorSample> sample(const QImage& image, int x, int y);

// Rounded un-premultiplication of one component: a transparent pixel reads as 0.
int unpremultiplied(int component, int alpha);
QString hexText(int red, int green, int blue);
QString rgbText(const PixelInspectorSample& sample);
QString positionText(const PixelInspectorSample& sample);

// The image scaled uniformly to fit the view (it may be enlarged), centred.
QRectF imageRect(QSizeF view, QSize image);
// The pixel under a view position, or none outside the image rectangle.
std::optional<QPoint> pixelAt(QPointF position, const QRectF& rect, QSize image);

// Where the workspace puts its parts for a content size (points, y downwards).
struct WorkspaceLayout {
    bool sideBySide = false;
    QRectF title;
    QRectF hint;
    QRectF imageStage;
    QRectF detail;
};
WorkspaceLayout workspaceLayout(QSizeF size);

// Where the detail panel puts its parts, in the panel's y-up coordinates.
struct DetailLayout {
    QRectF loupe;
    QRectF colorTitle;
    QRectF swatch;
    QRectF hex;
    QRectF rgb;
    QRectF position;
    QRectF button;
};
DetailLayout detailLayout(QSizeF detail, bool sideBySide);

// The loupe: points per image pixel and the rectangle the crop is drawn in, centred in the view.
double loupeCell(QSizeF view);
QRectF loupeCropRect(QSizeF view, QSize crop);

} // namespace pixelInspection
} // namespace zavo

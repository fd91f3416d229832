/*
 * Paints either an icon or an image, centred and as large as the label allows; paintEvent prefers
 * the icon, so setImage, which the other two setters go through, drops any earlier one.
 */
#include "Library/CaptureLibraryPreview.h"

#include <QPainter>
#include <QPixmap>

namespace zavo {

CaptureLibraryPreview::CaptureLibraryPreview(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void CaptureLibraryPreview::setImage(const QImage& image) {
    icon_ = {};
    image_ = image;
    // The label's own picture only tells that one is shown; painting uses the fitted copy below.
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    update();
}

void CaptureLibraryPreview::setSymbol(const QIcon& icon, const QImage& fallback) {
    setImage(fallback);
    // Assigned after setImage, which clears icon_; in the other order only the fallback would be
    // painted.
    icon_ = icon;
}

void CaptureLibraryPreview::clearImage() {
    setImage({});
}

QRect CaptureLibraryPreview::fitted(QSize source) const {
    const QRect area = contentsRect();
    if (source.isEmpty() || area.isEmpty())
        return {};
    // A 200 × 100 source in a 400 × 400 area becomes 400 × 200 and is then placed 100 below the
    // top.
    const QSize size = source.scaled(area.size(), Qt::KeepAspectRatio);
    return {area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
            size.width(), size.height()};
}

void CaptureLibraryPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!icon_.isNull()) {
        const QRect target = fitted(QSize(1, 1));
        icon_.paint(&painter, target);
        return;
    }
    if (image_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted(image_.size()), image_);
}

} // namespace zavo

#include "Recognition/OCRBlockButton.h"

#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"
#include "Recognition/OCRBlockGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace zavo {

namespace {

constexpr double checkSide = 14;
constexpr double flowTextLeft = 28;

QRectF qtRect(const Rect& r) {
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// The check symbol of a flow chip, black on transparent, as the icon table gives it.
const QImage& checkSymbol(bool selected) {
    static const QImage on = ToolArtwork::make(QStringLiteral("checkmark.circle.fill"));
    static const QImage off = ToolArtwork::make(QStringLiteral("circle"));
    return selected ? on : off;
}

} // namespace

OCRBlockButton::OCRBlockButton(const OCRTextBlock& block, QWidget* parent)
    : QAbstractButton(parent), block_(block) {
    // The title is drawn from the block, never set as the button's text: that would turn an "&" in
    // recognised text into a keyboard shortcut.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setChipFontSize(OCRBlockGeometry::chipFontSize);
    setObjectName(QStringLiteral("ocr-block-") + block_.id.toString(QUuid::WithoutBraces).toUpper());
    setAccessibleName(block_.text);
}

void OCRBlockButton::setSpatialLayout(bool spatial) {
    if (spatialLayout_ == spatial)
        return;
    spatialLayout_ = spatial;
    update();
}

void OCRBlockButton::setChipFontSize(double size) {
    if (size == fontSize_)
        return;
    fontSize_ = size;
    setFont(OCRBlockTextLayout::systemFont(size));
    update();
}

void OCRBlockButton::setAccessibleTexts(const QString& help, const QString& value) {
    help_ = help;
    value_ = value;
    setAccessibleDescription(help);
}

void OCRBlockButton::adoptTextLayout(const OCRBlockTextLayout& layout, double width, bool wrapping) {
    textLayout_ = layout;
    layoutFont_ = font();
    layoutWidth_ = width;
    layoutTitle_ = block_.text;
    layoutWrapping_ = wrapping;
}

void OCRBlockButton::drawText(QPainter& painter, const QRectF& r) {
    if (!(r.width() > 0) || !(r.height() > 0) || !painter.isActive())
        return;
    const QFont& chipFont = font();
    const bool wrapping = !spatialLayout_;
    if (!textLayout_ || layoutFont_ != chipFont || layoutWidth_ != r.width() || layoutTitle_ != block_.text ||
        layoutWrapping_ != wrapping) {
        textLayout_.emplace(block_.text, chipFont, r.width(), wrapping);
        ++layoutBuilds_;
        layoutFont_ = chipFont;
        layoutWidth_ = r.width();
        layoutTitle_ = block_.text;
        layoutWrapping_ = wrapping;
    }
    const QRectF ink = textLayout_->ink();
    if (ink.isNull() || ink.isEmpty())
        return;
    painter.save();
    painter.setClipRect(r, Qt::IntersectClip);
    painter.setPen(Qt::black);
    painter.translate(r.left() - ink.left(), r.center().y() - ink.center().y());
    textLayout_->draw(painter, QPointF(0, 0));
    painter.restore();
}

void OCRBlockButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    const QRectF outline = QRectF(0, 0, w, h)
                               .adjusted(std::min(0.25 * w, 1.0), std::min(0.25 * h, 1.0),
                                         -std::min(0.25 * w, 1.0), -std::min(0.25 * h, 1.0));
    const double radius = std::min(0.25 * std::min(w, h), 4.0);
    QPainterPath path;
    path.addRoundedRect(outline, radius, radius);
    const bool selected = isChecked();
    // The sheet is white in either appearance, so the chips keep the light colours.
    const QColor blue = ProductColors::forAppearance(false).systemBlue;
    QColor fill = selected ? blue : QColor(Qt::white);
    if (selected)
        fill.setAlphaF(0.16f);
    painter.fillPath(path, fill);
    painter.strokePath(path, selected ? QPen(blue, 1.5) : QPen(QColor(0, 0, 0, 31), 1));

    if (spatialLayout_) {
        drawText(painter, qtRect(OCRBlockTextGeometry::spatialRect(Rect(0, 0, w, h))));
        return;
    }
    drawText(painter, QRectF(flowTextLeft, 8, std::max(w - 36, 0.0), std::max(h - 16, 0.0)));
    painter.drawImage(QRectF(8, (h - checkSide) * 0.5, checkSide, checkSide), checkSymbol(selected));
}

} // namespace zavo

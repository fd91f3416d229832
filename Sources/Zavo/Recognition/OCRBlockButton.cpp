#include "Recognition/OCRBlockButton.h"

#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"
#include "Recognition/OCRBlockGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <qdrawutil.h>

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

struct ChipColors {
    QColor fill;
    QPen stroke;
};

// The sheet is white in either appearance, so the chips keep the light colours.
ChipColors chipColors(bool selected) {
    const QColor blue = ProductColors::forAppearance(false).systemBlue;
    if (!selected)
        return {Qt::white, QPen(QColor(0, 0, 0, 31), 1)};
    QColor fill = blue;
    fill.setAlphaF(0.16f);
    return {fill, QPen(blue, 1.5)};
}

// Chips at least 16 points each way all have the same corners (a radius of 4, an inset of 1): their
// outline is drawn from one small picture, its corners kept and its edges and middle stretched.
constexpr int templateSide = 16;
constexpr int templateMargin = 6;

bool drawFrameFromTemplate(QPainter& painter, const QRect& bounds, bool selected) {
    if (bounds.width() < templateSide || bounds.height() < templateSide)
        return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    struct Template {
        qreal ratio = 0;
        QPixmap picture;
    };
    static Template templates[2];
    Template& t = templates[selected ? 1 : 0];
    if (t.picture.isNull() || t.ratio != ratio) {
        t.ratio = ratio;
        t.picture = QPixmap((QSizeF(templateSide, templateSide) * ratio).toSize());
        t.picture.setDevicePixelRatio(ratio);
        t.picture.fill(Qt::transparent);
        QPainter p(&t.picture);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(1, 1, templateSide - 2, templateSide - 2), 4, 4);
        const ChipColors colors = chipColors(selected);
        p.fillPath(path, colors.fill);
        p.strokePath(path, colors.stroke);
    }
    const QMargins margins(templateMargin, templateMargin, templateMargin, templateMargin);
    const QMargins sourceMargins =
        QMargins(templateMargin, templateMargin, templateMargin, templateMargin) * ratio;
    qDrawBorderPixmap(&painter, bounds, margins, t.picture, t.picture.rect(), sourceMargins, QTileRules());
    return true;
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
    forgetPicture();
    update();
}

void OCRBlockButton::setChipFontSize(double size) {
    if (size == fontSize_)
        return;
    fontSize_ = size;
    // Kept beside the widget's font rather than set as it: a widget's font change is propagated and
    // announced, which costs more than the rest of arranging a chip.
    chipFont_ = OCRBlockTextLayout::systemFont(size);
    forgetPicture();
    update();
}

void OCRBlockButton::setAccessibleTexts(const QString& help, const QString& value) {
    help_ = help;
    value_ = value;
    setAccessibleDescription(help);
}

void OCRBlockButton::adoptTextLayout(const OCRBlockTextLayout& layout, double width, bool wrapping) {
    textLayout_ = layout;
    layoutFont_ = chipFont_;
    layoutWidth_ = width;
    layoutTitle_ = block_.text;
    layoutWrapping_ = wrapping;
}

void OCRBlockButton::drawText(QPainter& painter, const QRectF& r) {
    if (!(r.width() > 0) || !(r.height() > 0) || !painter.isActive())
        return;
    const QFont& chipFont = chipFont_;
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

void OCRBlockButton::drawChip(QPainter& painter) {
    ++chipDrawings_;
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    const bool selected = isChecked();
    const QRectF outline = QRectF(0, 0, w, h)
                               .adjusted(std::min(0.25 * w, 1.0), std::min(0.25 * h, 1.0),
                                         -std::min(0.25 * w, 1.0), -std::min(0.25 * h, 1.0));
    const double radius = std::min(0.25 * std::min(w, h), 4.0);
    if (!drawFrameFromTemplate(painter, QRect(0, 0, width(), height()), selected)) {
        QPainterPath path;
        path.addRoundedRect(outline, radius, radius);
        const ChipColors colors = chipColors(selected);
        painter.fillPath(path, colors.fill);
        painter.strokePath(path, colors.stroke);
    }
    if (spatialLayout_) {
        drawText(painter, qtRect(OCRBlockTextGeometry::spatialRect(Rect(0, 0, w, h))));
        return;
    }
    drawText(painter, QRectF(flowTextLeft, 8, std::max(w - 36, 0.0), std::max(h - 16, 0.0)));
    painter.drawImage(QRectF(8, (h - checkSide) * 0.5, checkSide, checkSide), checkSymbol(selected));
}

void OCRBlockButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (qint64(device.width()) * device.height() > largestKeptPicture) {
        forgetPicture();
        drawChip(painter);
        return;
    }
    // Drawing the antialiased outline and the text costs far more than copying them: a chip keeps its
    // picture until its size, state, font, text or layout kind change.
    if (picture_.isNull() || picture_.size() != device || picture_.devicePixelRatio() != ratio ||
        pictureSelected_ != isChecked()) {
        picture_ = QPixmap(device);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter onPicture(&picture_);
        drawChip(onPicture);
        pictureSelected_ = isChecked();
    }
    painter.drawPixmap(0, 0, picture_);
}

void OCRBlockButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    forgetPicture();
}

} // namespace zavo

/*
 * Provides four widgets that adapt to the width they get: a check box with a wrapping title, a row
 * that can become a column, a filter that swaps tabs for a combo box, and a centred image. The
 * widgets measure their texts and children here, and ClipboardListLayout turns those measurements
 * into heights and layout choices. The first three react in resizeEvent(), while the image is
 * fitted anew at each paint.
 */
#include "Clipboard/ClipboardAdaptiveControls.h"

#include "Clipboard/ClipboardListLayout.h"
#include "Kit/CommandRows.h"

#include <QComboBox>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextOption>
#include <cmath>

namespace zavo {
namespace {

// Lays the text out in a box of the given width and practically unlimited height (1e6), so the
// result covers all wrapped lines.
double wrappedHeight(const QFont& font, const QString& text, double width) {
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

} // namespace

// ---- check box

ClipboardHistoryCheckbox::ClipboardHistoryCheckbox(QWidget* parent) : QCheckBox(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize ClipboardHistoryCheckbox::sizeHint() const {
    const QSize normal = QCheckBox::sizeHint();
    // The hinted height matches the wrapping at the current width; a width of 0 falls back to that
    // of the unwrapped title.
    return {normal.width(), heightForWidth(width() > 0 ? width() : normal.width())};
}

QSize ClipboardHistoryCheckbox::minimumSizeHint() const {
    // A minimum width of 1 lets a layout squeeze the box below the length of its title, which is
    // what makes the title wrap.
    return {1, QCheckBox::minimumSizeHint().height()};
}

int ClipboardHistoryCheckbox::heightForWidth(int width) const {
    const QSize normal = QCheckBox::sizeHint();
    const double titleWidth = ClipboardListLayout::wrappingCheckboxTitleWidth(width, normal.width());
    // Rounded up, so a fractional text height does not cut off the last line.
    return int(std::ceil(ClipboardListLayout::wrappingCheckboxHeight(
        normal.height(), wrappedHeight(font(), text(), titleWidth))));
}

void ClipboardHistoryCheckbox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    // The size hint depends on the width, so a new width has to be announced to the parent layout.
    // Remembering it keeps height-only resizes, which updateGeometry() can itself cause, from
    // announcing again: 200 to 180 does, a change of height at 180 does not. The initial -1 makes
    // the first resize count.
    if (std::abs(width() - measuredWidth_) > 0.5) {
        measuredWidth_ = width();
        updateGeometry();
    }
}

void ClipboardHistoryCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int side = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    QStyleOptionButton box = option;
    // The indicator stays beside the first line however many lines the title has. The title starts
    // at x = 22 whatever the style's indicator width, so a box 200 wide leaves it 178.
    box.rect = QRect(0, 2, side, side);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::WindowText : QPalette::PlaceholderText));
    painter.drawText(QRectF(22, 0, std::max(width() - 22, 1), height()),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
}

// ---- adaptive row

ClipboardAdaptiveRow::ClipboardAdaptiveRow(const QList<QWidget*>& views, int spacing, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)), views_(views) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    for (QWidget* view : views)
        layout_->addWidget(view);
    // Ignoring the horizontal hint lets the row become narrower than its children side by side;
    // otherwise they would hold it open and it could not reach the width at which it stacks.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    updateSizing(true);
}

void ClipboardAdaptiveRow::updateSizing(bool vertical) {
    vertical_ = vertical;
    layout_->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (QWidget* view : views_)
        layout_->setAlignment(view, vertical ? Qt::AlignLeft : Qt::AlignVCenter);
}

void ClipboardAdaptiveRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QList<double> widths;
    // Hidden views take no room and must not force stacking. isHidden() is used because
    // isVisible() is also false while a parent is not yet shown.
    for (QWidget* view : views_)
        if (!view->isHidden())
            widths << commandContentWidth(view);
    const bool vertical = ClipboardListLayout::adaptiveRowIsVertical(width(), widths, layout_->spacing());
    // The layout is touched only when the answer flips, not at each step of a resize.
    if (vertical != vertical_)
        updateSizing(vertical);
}

// ---- filter

ClipboardFilterLayout::ClipboardFilterLayout(QTabBar* segments, QComboBox* picker, QWidget* parent)
    : QWidget(parent), segments_(segments), picker_(picker) {
    // Both controls become children of this widget without a layout, so relayout() has to set
    // their geometry by hand.
    segments_->setParent(this);
    picker_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(30);
}

void ClipboardFilterLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ClipboardFilterLayout::relayout() {
    QFont font = segments_->font();
    // A font with neither a pixel nor a point size gives no usable measurements, so 13 pixels
    // stand in.
    if (font.pixelSize() <= 0 && font.pointSizeF() <= 0)
        font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    QList<double> widths;
    for (int i = 0; i < segments_->count(); ++i)
        widths << metrics.horizontalAdvance(segments_->tabText(i));
    const bool picker = ClipboardListLayout::filterShowsPicker(width(), widths);
    // Exactly one of the two is shown, since both occupy the same strip.
    segments_->setVisible(!picker);
    picker_->setVisible(picker);
    segments_->setGeometry(0, 2, width(), 26);
    // The picker keeps its natural width but is cut to the widget's: a hint of 180 in a width of
    // 150 gives 150.
    picker_->setGeometry(0, 2, std::min(picker_->sizeHint().width(), width()), 26);
}

// ---- image preview

ClipboardImagePreview::ClipboardImagePreview(QWidget* parent) : QWidget(parent) {
    // The surrounding layout alone decides the size, so a large image cannot push the pane wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void ClipboardImagePreview::setImage(const QImage& image) {
    image_ = image;
    update();
}

void ClipboardImagePreview::paintEvent(QPaintEvent*) {
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return;
    // A 400 by 200 image in a 100 by 100 widget is fitted to 100 by 50, and the frame then starts
    // at (0, 25).
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF frame(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, image_);
}

} // namespace zavo

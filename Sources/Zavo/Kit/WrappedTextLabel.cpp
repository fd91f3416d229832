/*
 * Breaks plain text into lines with its own wrapping and uses those same lines for measuring and
 * for painting. ownsLayout() is the switch: the size functions and paintEvent() ask it first and
 * hand over to QLabel when it says no. Height and drawing share contentWidth() and lineHeight(),
 * so a change to one of these must hold for both, or text would be cut off or leave a gap.
 */
#include "Kit/WrappedTextLabel.h"

#include "Localization/LineWrapping.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

// The wrapping measures candidate pieces through the callback, where `to` is exclusive. Widths
// come from the given font, so lines must be computed again when the font changes; nothing is
// cached.
QList<WrappedLine> wrap(const QString& text, const QFont& font, int width) {
    const QFontMetricsF metrics(font);
    return wrapInterfaceText(text, width, [&](qsizetype from, qsizetype to) {
        return metrics.horizontalAdvance(text.mid(from, to - from));
    });
}

} // namespace

WrappedTextLabel::WrappedTextLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

// Automatic format counts as plain only if the text does not look like rich text. Empty text is
// left to QLabel too.
bool WrappedTextLabel::ownsLayout() const {
    const bool plain =
        textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    return wordWrap() && plain && !text().isEmpty();
}

// Rounded up so that lines start on whole pixels: a spacing of 17.2 gives 18, and three lines take
// 54.
int WrappedTextLabel::lineHeight() const {
    return int(std::ceil(QFontMetricsF(font()).lineSpacing()));
}

// Must match the width of the area in paintEvent(). With side margins of 8 and a margin() of 2, a
// width of 200 leaves 180.
int WrappedTextLabel::contentWidth(int width) const {
    const QMargins margins = contentsMargins();
    return std::max(1, width - margins.left() - margins.right() - 2 * margin());
}

QStringList WrappedTextLabel::lines(int width) const {
    QStringList shown;
    // Trimming drops the space at a break, which would otherwise shift centred or right-aligned
    // lines.
    for (const WrappedLine& line : wrap(text(), font(), contentWidth(width)))
        shown.append(text().mid(line.start, line.length).trimmed());
    return shown;
}

int WrappedTextLabel::heightForWidth(int width) const {
    if (!ownsLayout())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    return int(wrap(text(), font(), contentWidth(width)).size()) * lineHeight() + margins.top() +
           margins.bottom() + 2 * margin();
}

QSize WrappedTextLabel::sizeHint() const {
    if (!ownsLayout())
        return QLabel::sizeHint();
    // As wide as QLabel would ask for, as tall as the lines at that width.
    const int width = QLabel::sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize WrappedTextLabel::minimumSizeHint() const {
    if (!ownsLayout())
        return QLabel::minimumSizeHint();
    // The widest word, so no word is ever cut.
    const QFontMetricsF metrics(font());
    // One pixel has no room to join words, so the lines that come back serve as the smallest
    // pieces.
    const QList<WrappedLine> words = wrap(text(), font(), 1);
    qreal widest = 0;
    for (const WrappedLine& word : words)
        widest = std::max(widest, metrics.horizontalAdvance(text().mid(word.start, word.length).trimmed()));
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(widest)) + margins.left() + margins.right() + 2 * margin();
    // As QLabel does: the height of the text unwrapped; a layout asks heightForWidth for the rest.
    return {width, heightForWidth(QWIDGETSIZE_MAX)};
}

void WrappedTextLabel::paintEvent(QPaintEvent* event) {
    if (!ownsLayout()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QStringList shown = lines(width());
    const int step = lineHeight();
    const int total = int(shown.size()) * step;
    int y = area.top();
    // When the lines are taller than the area the offset stays 0, so the first line remains
    // visible and the overflow is at the bottom.
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (area.height() - total) / 2);
    else if (alignment() & Qt::AlignBottom)
        y += std::max(0, area.height() - total);
    // Resolves left and right for the layout direction, so left-aligned text moves to the right in
    // a right-to-left interface.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    for (const QString& line : shown) {
        // No word-wrap flag is passed, as the line is already broken.
        style()->drawItemText(&painter, QRect(area.left(), y, area.width(), step),
                              int(horizontal | Qt::AlignTop), option.palette, isEnabled(), line,
                              foregroundRole());
        y += step;
    }
}

} // namespace zavo

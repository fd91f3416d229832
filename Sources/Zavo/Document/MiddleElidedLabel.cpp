#include "Document/MiddleElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace zavo {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text) {
    if (text == fullText_ && !text.isEmpty())
        return;
    fullText_ = text;
    setAccessibleName(text);
    updateGeometry();
    elide();
}

QSize MiddleElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fullTextWidth() + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

int MiddleElidedLabel::fullTextWidth() const {
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {std::min(minimumWidth, sizeHint().width()), QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void MiddleElidedLabel::elide() {
    // The shown text is derived from the full text and the width; setting it never changes the hints,
    // so a layout does not resize the label again in response.
    const int available = contentsRect().width() - 2 * margin();
    // Eliding measures the line its own way, which can come out a pixel wider than the width the label
    // asked for: a line given that width is shown whole, and only a narrower one is shortened.
    const QString shown = available >= fullTextWidth()
                              ? fullText_
                              : fontMetrics().elidedText(fullText_, Qt::ElideMiddle, std::max(available, 0));
    if (shown != text())
        QLabel::setText(shown);
    // A shortened line still reads whole under the pointer.
    const QString tip = shown == fullText_ ? QString() : fullText_;
    if (tip != toolTip())
        setToolTip(tip);
}

} // namespace zavo

/*
 * Sizes a combo box from its current text and paints that text shortened when the field is too
 * small for it. Both size hints take their width from the style's measurement of the text, clamped
 * to the two bounds, while painting measures the field as actually laid out. A change of index
 * makes the layout ask for the hints again.
 */
#include "Document/DocumentChooser.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace zavo {

// Raising the upper bound to the lower one keeps the range valid for std::clamp: 200 and 150 give
// 200 for both.
DocumentChooser::DocumentChooser(int narrowest, int widest, QWidget* parent)
    : QComboBox(parent), narrowest_(narrowest), widest_(std::max(narrowest, widest)) {
    setMaximumWidth(widest_);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
}

int DocumentChooser::widthShowing(const QString& text) const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize content(fontMetrics().horizontalAdvance(text), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this).width();
}

QRect DocumentChooser::textArea() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString DocumentChooser::shownText() const {
    // The style draws the label one pixel in from each side of its field.
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, std::max(0, textArea().width() - 2));
}

QSize DocumentChooser::minimumSizeHint() const {
    // With bounds 120 and 320, a name needing 400 yields 320 and one needing 90 yields 120.
    return {std::clamp(widthShowing(currentText()), narrowest_, widest_),
            QComboBox::minimumSizeHint().height()};
}

QSize DocumentChooser::sizeHint() const {
    return {minimumSizeHint().width(), QComboBox::sizeHint().height()};
}

void DocumentChooser::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace zavo

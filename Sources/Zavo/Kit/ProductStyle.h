#pragma once

#include <QProxyStyle>

namespace zavo {

// The platform style with the program's own scroll bars. Under the program's light palette the desktop
// style draws the thumb in the button colour, lighter than its groove, so the groove reads as the thumb
// and the bar seems to run backwards. Here the thumb is the darker, rounded part on a plain groove.
//
// Every menu bar asks for its overflow button's arrow when it is made, and reading that picture makes the
// image reader load every image format plugin (and their libraries) before the first window shows. The
// arrow is looked up only when the button is first drawn or measured, which it rarely is.
class ProductStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace zavo

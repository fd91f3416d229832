#pragma once

#include <QProxyStyle>

namespace zavo {

// The platform style with the program's own scroll bars. Under the program's light palette the desktop
// style draws the thumb in the button colour, lighter than its groove, so the groove reads as the thumb
// and the bar seems to run backwards. Here the thumb is the darker, rounded part on a plain groove.
class ProductStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace zavo

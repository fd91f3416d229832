#include "Kit/ProductStyle.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace zavo {

void ProductStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QPalette& palette = bar->palette;
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    const QRect groove = subControlRect(control, bar, SC_ScrollBarGroove, widget);
    const QRect slider = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    painter->save();
    painter->fillRect(bar->rect, palette.color(QPalette::Window));
    painter->fillRect(groove, palette.color(QPalette::Window));
    if (bar->subControls & SC_ScrollBarSlider && slider.isValid() && bar->maximum > bar->minimum) {
        QColor thumb = palette.color(QPalette::WindowText);
        const bool active =
            (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        thumb.setAlphaF(active ? (dark ? 0.55 : 0.5) : (dark ? 0.4 : 0.32));
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRectF shape = QRectF(slider).adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1,
                                                     horizontal ? -1 : -3, horizontal ? -3 : -1);
        const qreal radius = std::min(shape.width(), shape.height()) / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(thumb);
        painter->drawRoundedRect(shape, radius, radius);
    }
    painter->restore();
    // The step arrows, as the desktop style draws them.
    QStyleOptionSlider arrows(*bar);
    arrows.subControls = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
    if (arrows.subControls != SC_None)
        QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
}

} // namespace zavo

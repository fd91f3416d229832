/*
 * Adjusts the base style in two places: it paints scroll bars itself and delays loading the
 * toolbar extension arrows. For an arrow, standardIcon returns an icon whose engine only remembers
 * what to ask for; the first call that needs the picture or its sizes fetches it from the base
 * style and keeps it. Scroll bars get their background and thumb here, while the step arrows go
 * back to the base style. Everything else passes straight through.
 */
#include "Kit/ProductStyle.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionSlider>

namespace zavo {

namespace {

// Stands for a standard icon of the base style and asks the style for it on first use.
class DeferredStandardIconEngine : public QIconEngine {
public:
    DeferredStandardIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The rectangle is in logical units and the pixmap in device pixels: 16 x 16 at a ratio of
        // 2 asks for 32 x 32, drawn back into the 16 x 16 area. Without a device the application's
        // ratio is used.
        const qreal ratio =
            painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    // At a ratio of 1 the icon hands the request to its engine unchanged.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // The base style's arrow is a picture; asking whether it is null would load it for nothing.
    bool isNull() override { return resolved_ ? icon_.isNull() : false; }
    QString key() const override { return QStringLiteral("DeferredStandardIconEngine"); }
    // QIcon clones its engine when it detaches. Carrying over the icon and the flag spares a
    // resolved copy a second lookup and leaves an unresolved one still deferred.
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIconEngine(style_, which_, widget_);
        copy->icon_ = icon_;
        copy->resolved_ = resolved_;
        return copy;
    }

private:
    const QIcon& icon() {
        if (!resolved_) {
            // Set before the lookup, so it is attempted once even if the style is gone or returns
            // a null icon; later calls then get that same empty icon.
            resolved_ = true;
            if (style_)
                icon_ = style_->standardIcon(which_, nullptr, widget_);
        }
        return icon_;
    }

    // An icon can be copied and kept longer than the style or the widget it was made for, so both
    // are held by pointers that turn null when their object is destroyed.
    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<const QWidget> widget_;
    QIcon icon_;
    bool resolved_ = false;
};

} // namespace

QIcon ProductStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    // The engine gets the base style, not this one: asking this style again without an option
    // would return another deferred icon, and the lookup would never end. Requests that carry an
    // option are answered at once.
    if (!option && (standardIcon == SP_ToolBarHorizontalExtensionButton ||
                    standardIcon == SP_ToolBarVerticalExtensionButton))
        return QIcon(new DeferredStandardIconEngine(baseStyle(), standardIcon, widget));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void ProductStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    // The cast gives null for a missing option or one of another type, and such calls are left to
    // the base style along with all other controls.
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
    // No thumb is drawn when the range is empty, as there is nothing to scroll.
    if (bar->subControls & SC_ScrollBarSlider && slider.isValid() && bar->maximum > bar->minimum) {
        QColor thumb = palette.color(QPalette::WindowText);
        // The thumb is stronger only when it is itself the active part and hovered or pressed;
        // pointing at the groove leaves it at its resting strength.
        const bool active =
            (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        thumb.setAlphaF(active ? (dark ? 0.55 : 0.5) : (dark ? 0.4 : 0.32));
        const bool horizontal = bar->orientation == Qt::Horizontal;
        // The thumb is inset by 3 across the bar and 1 along it. In a vertical bar, a slider of 14
        // x 40 becomes 8 x 38, and the radius of 4 makes its ends full half circles.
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
    // Limiting the copied option to the two arrows keeps the base style from painting its own
    // groove and thumb over the ones above. With neither arrow requested, the call is skipped.
    arrows.subControls = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
    if (arrows.subControls != SC_None)
        QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
}

} // namespace zavo

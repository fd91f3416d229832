#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainterPath>
#include <functional>

namespace zavo {

// A soft shadow all around a panel, as a drop shadow without offset gives it, cast by the panel's
// outline rather than by everything it paints. The stock effect paints the widget and all its buttons
// into a picture and blurs that again at every repaint, a button's hover included, which costs a toolbar
// more than everything else it draws; this one draws a picture of the outline's shadow, made once for
// each outline and kept for the panels that come after (toolbars are rebuilt with their content).
class PanelShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // `outline`: the panel's shape for its rectangle, in its own points.
    using Outline = std::function<QPainterPath(const QRectF& bounds)>;

    PanelShadowEffect(const QColor& color, qreal blurRadius, Outline outline, QObject* parent = nullptr);

    QRectF boundingRectFor(const QRectF& rect) const override;

    // The shadow of `outline` blurred by `radius` points, drawn `radius` points beyond it on every side,
    // at `devicePixelRatio`.
    static QImage shadowOf(const QPainterPath& outline, const QColor& color, qreal radius,
                           qreal devicePixelRatio);

protected:
    void draw(QPainter* painter) override;

private:
    QColor color_;
    qreal radius_;
    Outline outline_;
};

} // namespace zavo

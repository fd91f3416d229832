#pragma once

#include <QColor>
#include <QCursor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace zavo {

// The thin outline over the toolbar's surface; it never takes a click.
class DesktopToolbarOutline : public QWidget {
    Q_OBJECT
public:
    // 2 while the user asked for more contrast, else 1. The X11 desktops publish no contrast setting
    // of their own, so the program's preference decides.
    static qreal lineWidth();
    explicit DesktopToolbarOutline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The content of the desktop toolbar's panel: a rounded dark fill holding every control in `effect`, by
// whose background the panel is dragged. The surface moves the window itself from the press point, so
// the window manager never takes part in the move; controls and editable or selectable text keep their
// events, and the rounded corners take no click. A new surface is made by every toolbar refresh.
class DesktopToolbarSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal radius = 16;

    explicit DesktopToolbarSurface(QWidget* parent = nullptr);

    QWidget* effect() const { return effect_; }
    bool draggingEnabled() const { return draggingEnabled_; }
    void setDraggingEnabled(bool enabled);
    // The fill is the dark material of a heads-up panel. Nothing here blurs what lies behind, so even
    // with a compositing manager (which only blends) it is all but opaque: the windows behind would
    // otherwise show through between the controls and compete with their texts. Without one the window
    // is cut to the rounded outline and filled opaque.
    static QColor fill(bool compositing);
    bool compositing() const { return compositing_; }
    void setCompositing(bool compositing);
    std::function<void()> dragEnded;

    // `point` in the surface's coordinates: inside the rounded outline and not over an interactive view.
    bool isDraggable(QPointF point) const;
    Qt::CursorShape cursorShape(QPointF point) const;
    // The parts of the surface that show the open hand: the bounds less every shown interactive view
    // (hidden views cut no hole); empty while dragging is off.
    std::vector<QRectF> openHandRects() const;
    bool dragging() const { return dragStart_.has_value(); }

    // Views that keep their own events: controls, editable or selectable text fields and text views.
    static bool isInteractive(const QWidget* view);
    // `rect` less `hole`, as the pieces below, above, left and right of their intersection.
    static std::vector<QRectF> subtract(const QRectF& rect, const QRectF& hole);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyShape();
    // Gives every interactive view its own cursor and the rest of the surface the open hand.
    void applyCursors();

    QWidget* effect_;
    DesktopToolbarOutline* outline_;
    bool draggingEnabled_ = true;
    bool compositing_ = true;
    std::optional<QPointF> dragStart_;
    std::optional<QRect> dragFrame_;
};

} // namespace zavo

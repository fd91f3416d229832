/*
 * Paints a rounded, dark toolbar background and lets the user move the window that holds it by
 * dragging the parts no control covers. Controls sit below effect_, while outline_ lies on top and
 * draws the border. One test, isInteractive, decides for hit testing, cursors and the open-hand
 * rectangles alike which widgets keep their clicks. A press stores the pointer and frame
 * positions, moves are worked out from those two, and the release clears them and calls dragEnded.
 * Resizing, showing or reparenting cuts the window's mask again.
 */
#include "Desktop/DesktopToolbarSurface.h"

#include "Kit/CommandRows.h"
#include "Kit/ProductPalette.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zavo {

namespace {

QPainterPath roundedOutline(const QRectF& bounds) {
    QPainterPath path;
    path.addRoundedRect(bounds, DesktopToolbarSurface::radius, DesktopToolbarSurface::radius);
    return path;
}

} // namespace

DesktopToolbarOutline::DesktopToolbarOutline(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktop-toolbar-outline"));
    // The outline covers the whole surface, so without this the controls beneath it would get no
    // clicks and childAt() would return the outline.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

qreal DesktopToolbarOutline::lineWidth() {
    return ProductPalette::highContrast() ? 2 : 1;
}

void DesktopToolbarOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = ProductPalette::colors(this).separator;
    colour.setAlphaF(0.65);
    const qreal width = lineWidth();
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ProductSurfaceStroke::path(QRectF(rect()), DesktopToolbarSurface::radius, width,
                                                devicePixelRatioF()));
}

DesktopToolbarSurface::DesktopToolbarSurface(QWidget* parent)
    : QWidget(parent), effect_(new QWidget), outline_(new DesktopToolbarOutline) {
    // Both child widgets exist before either gets a parent, because adding a child sends
    // ChildAdded to event(), where applyCursors walks effect_.
    setObjectName(QStringLiteral("desktop-toolbar-surface"));
    setAttribute(Qt::WA_NoSystemBackground);
    effect_->setObjectName(QStringLiteral("desktop-toolbar-effect"));
    pin(effect_, this, 0);
    outline_->setParent(this);
    outline_->raise();
    applyCursors();
}

void DesktopToolbarSurface::setDraggingEnabled(bool enabled) {
    draggingEnabled_ = enabled;
    applyCursors();
}

void DesktopToolbarSurface::setCompositing(bool compositing) {
    compositing_ = compositing;
    applyShape();
    update();
}

bool DesktopToolbarSurface::isInteractive(const QWidget* view) {
    // A line edit is always editable or at least selectable.
    if (qobject_cast<const QLineEdit*>(view))
        return true;
    // A plain label does not count as interactive, so a drag can start on it; selectable text or
    // clickable links make it keep the mouse.
    if (const auto* label = qobject_cast<const QLabel*>(view))
        return (label->textInteractionFlags() &
                (Qt::TextSelectableByMouse | Qt::TextEditable | Qt::LinksAccessibleByMouse)) != 0;
    return qobject_cast<const QAbstractButton*>(view) || qobject_cast<const QAbstractSlider*>(view) ||
           qobject_cast<const QAbstractSpinBox*>(view) || qobject_cast<const QComboBox*>(view) ||
           qobject_cast<const QTextEdit*>(view) || qobject_cast<const QPlainTextEdit*>(view);
}

bool DesktopToolbarSurface::isDraggable(QPointF point) const {
    if (!draggingEnabled_ || !roundedOutline(QRectF(rect())).contains(point))
        return false;
    const QWidget* hit = childAt(point.toPoint());
    if (!hit)
        return rect().contains(point.toPoint());
    // childAt() gives the deepest widget, which may be an inner part such as a text edit's
    // viewport, so the parents are tested too, up to this surface.
    for (const QWidget* view = hit; view && view != this; view = view->parentWidget())
        if (isInteractive(view))
            return false;
    return true;
}

// The drag is tested first, so the closed hand stays even while the pointer is over a control. A
// read-only line edit gets the arrow: it blocks dragging but takes no typing.
Qt::CursorShape DesktopToolbarSurface::cursorShape(QPointF point) const {
    if (dragging())
        return Qt::ClosedHandCursor;
    if (isDraggable(point))
        return Qt::OpenHandCursor;
    const QWidget* hit = childAt(point.toPoint());
    if (qobject_cast<const QTextEdit*>(hit) || qobject_cast<const QPlainTextEdit*>(hit))
        return Qt::IBeamCursor;
    if (const auto* field = qobject_cast<const QLineEdit*>(hit); field && !field->isReadOnly())
        return Qt::IBeamCursor;
    return Qt::ArrowCursor;
}

// Splits what is left of rect into full-width strips above and below the hole and shorter pieces
// to its left and right, so the pieces never overlap. With rect 100 x 40 at (0,0) and a 20 x 20
// hole at (10,10), they are 100 x 10 at (0,0), 100 x 10 at (0,30), 10 x 20 at (0,10) and 70 x 20
// at (30,10).
std::vector<QRectF> DesktopToolbarSurface::subtract(const QRectF& rect, const QRectF& hole) {
    const QRectF i = rect.intersected(hole);
    if (i.isEmpty())
        return {rect};
    std::vector<QRectF> pieces;
    const QRectF candidates[] = {
        QRectF(rect.left(), rect.top(), rect.width(), i.top() - rect.top()),
        QRectF(rect.left(), i.bottom(), rect.width(), rect.bottom() - i.bottom()),
        QRectF(rect.left(), i.top(), i.left() - rect.left(), i.height()),
        QRectF(i.right(), i.top(), rect.right() - i.right(), i.height()),
    };
    // A hole that touches an edge of rect leaves a piece without width or height there, which is
    // dropped; a hole covering rect leaves an empty list.
    for (const QRectF& piece : candidates)
        if (!piece.isEmpty())
            pieces.push_back(piece);
    return pieces;
}

// Starts with the full rectangle and cuts out each visible interactive widget in turn. The rounded
// corners are not taken off, unlike in isDraggable.
std::vector<QRectF> DesktopToolbarSurface::openHandRects() const {
    if (!draggingEnabled_)
        return {};
    std::vector<QRectF> rects{QRectF(rect())};
    std::function<void(const QWidget*)> visit = [&](const QWidget* view) {
        for (QObject* child : view->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget->isHidden() || widget->isWindow())
                continue;
            if (!isInteractive(widget)) {
                visit(widget);
                continue;
            }
            // visibleRegion() is clipped by the ancestors and uses the widget's own coordinates,
            // hence the mapping to this surface below.
            const QRect shown = widget->visibleRegion().boundingRect();
            if (shown.isEmpty())
                continue;
            const QRectF hole(widget->mapTo(this, shown.topLeft()), QSizeF(shown.size()));
            std::vector<QRectF> remaining;
            for (const QRectF& piece : rects)
                for (const QRectF& part : subtract(piece, hole))
                    remaining.push_back(part);
            rects = std::move(remaining);
        }
    };
    visit(effect_);
    return rects;
}

// Children without a cursor of their own inherit the surface's hand, so interactive ones are given
// an arrow, unless they already set a cursor, such as a line edit's I-beam.
void DesktopToolbarSurface::applyCursors() {
    setCursor(draggingEnabled_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
    std::function<void(QWidget*)> visit = [&](QWidget* view) {
        for (QObject* child : view->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget->isWindow())
                continue;
            if (isInteractive(widget)) {
                if (!widget->testAttribute(Qt::WA_SetCursor))
                    widget->setCursor(Qt::ArrowCursor);
                continue;
            }
            visit(widget);
        }
    };
    visit(effect_);
}

// The mask is set on the whole window in its coordinates, so anything the panel shows outside this
// surface is cut off as well.
void DesktopToolbarSurface::applyShape() {
    QWidget* panel = window();
    if (!panel || panel == this || size().isEmpty())
        return;
    // The corners outside the rounded outline take no click, and without a compositing manager they
    // would show black.
    const QRectF outline = QRectF(mapTo(panel, QPoint(0, 0)), QSizeF(size()));
    panel->setMask(QRegion(roundedOutline(outline).toFillPolygon().toPolygon()));
}

QColor DesktopToolbarSurface::fill(bool compositing) {
    // The slight transparency (250 of 255) needs a compositor to blend it; otherwise the fill is
    // opaque.
    return compositing ? QColor(28, 28, 30, 250) : QColor(38, 38, 40);
}

void DesktopToolbarSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill(compositing_));
    painter.drawPath(roundedOutline(QRectF(rect())));
}

void DesktopToolbarSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    outline_->setGeometry(rect());
    applyShape();
}

bool DesktopToolbarSurface::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::LayoutRequest:
    case QEvent::ParentChange:
    case QEvent::Show:
        // The mask belongs to the window, and a new parent can mean a different window.
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
            applyShape();
        applyCursors();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DesktopToolbarSurface::mousePressEvent(QMouseEvent* event) {
    QWidget* panel = window();
    if (event->button() != Qt::LeftButton || !panel || panel == this || !isDraggable(event->position())) {
        event->ignore();
        return;
    }
    dragStart_ = event->globalPosition();
    // move() places the window by its frame corner, so the frame geometry is kept, not the client
    // area.
    dragFrame_ = panel->frameGeometry();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void DesktopToolbarSurface::mouseMoveEvent(QMouseEvent* event) {
    QWidget* panel = window();
    if (!panel || panel == this || !dragStart_ || !dragFrame_) {
        event->ignore();
        return;
    }
    // Measured from the press, not from the last event, so rounding does not add up. A frame at
    // (400,280) with the pointer going from (500,300) to (530,290) moves to (430,270).
    const QPointF moved = event->globalPosition() - *dragStart_;
    // The panel follows the pointer without limit; it is brought back on screen when the drag ends.
    panel->move(dragFrame_->topLeft() + moved.toPoint());
    // applyCursors may run from event() during a drag and bring back the open hand, so the closed
    // one is set again.
    setCursor(Qt::ClosedHandCursor);
}

void DesktopToolbarSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragStart_) {
        event->ignore();
        return;
    }
    // Cleared before dragEnded runs, so the callback finds no drag in progress. It is also called
    // after a press and release without movement.
    dragStart_.reset();
    dragFrame_.reset();
    applyCursors();
    if (dragEnded)
        dragEnded();
}

} // namespace zavo

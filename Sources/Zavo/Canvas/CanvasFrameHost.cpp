/*
 * Surrounds a canvas with a larger widget, paints what lies around it, and passes mouse input on
 * handles in that room to the canvas. Notifications, canvas resizes and direct calls all end in
 * refresh, which works out the geometry from the model's scene, moves the canvas and sizes the
 * host. Painting and hit testing then start from the canvas's actual position rather than
 * computing the layout again. One flag lasts from press to release, so a drag begun on a handle
 * stays with the canvas wherever the pointer goes.
 */
#include "Canvas/CanvasFrameHost.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasFrameGeometry.h"
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Preferences/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zavo {
namespace {

// Options stored in the scene win; the canvas's initial ones count only while the scene holds
// none. Layout and painting both ask here, so the room made and the frame drawn follow the same
// options.
ImageOutputOptions outputOptions(CanvasView& canvas) {
    const auto& stored = canvas.model().scene().outputOptions;
    return stored ? *stored : canvas.initialOutputOptions;
}

QRectF toQt(const Rect& r) {
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}

// With the odd-even rule the area inside both rectangles stays unfilled, leaving the band between
// them. Opacity multiplies the colour's own alpha: 0.5 at opacity 0.5 paints at 0.25.
void fillRing(QPainter& painter, const Rect& outer, const Rect& inner, InkColor color, double opacity) {
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(toQt(outer));
    ring.addRect(toQt(inner));
    color.a *= opacity;
    painter.fillPath(ring, color.toQColor());
}

} // namespace

CanvasFrameHost::CanvasFrameHost(CanvasView& canvas, NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent), canvas_(canvas), notifications_(notifications) {
    setObjectName(QStringLiteral("canvas-frame-host"));
    // The handles drawn in the room around the canvas show their cursor as they do over the canvas.
    setMouseTracking(true);
    resize(canvas.size());
    canvas.hosting.outsideFrameHosted = true;
    canvas.setParent(this);
    canvas.installEventFilter(this);
    const auto again = [this](bool repaint) {
        return [this, repaint](const Notification&) {
            refresh(repaint);
        };
    };
    // The chrome's parts beyond the canvas are this host's to paint, wherever they were and are now.
    observations_ << notifications_.addObserver(
        CanvasView::canvasEditingControlsDidChange, &canvas, this, [this](const Notification&) {
            // Repaints only if the geometry changed; the update after it covers chrome that
            // changed within the same room.
            refresh(false);
            update(QRegion(rect()).subtracted(QRegion(canvas_.geometry())));
        });
    observations_ << notifications_.addObserver(QString::fromLatin1(UserDefaults::didChangeNotification),
                                                nullptr, this, again(true));
    observations_ << notifications_.addObserver(SceneModel::annotationStyleChanged, &canvas.model(), this,
                                                again(true));
    // setParent leaves a widget hidden even if it was visible before, so it has to be shown again.
    canvas.show();
    refresh(true);
}

// The canvas must still exist here. While it remains a child of this host, QWidget's destructor
// deletes it only after this body has run.
CanvasFrameHost::~CanvasFrameHost() {
    for (const QUuid& token : observations_)
        notifications_.removeObserver(token);
    canvas_.removeEventFilter(this);
}

bool CanvasFrameHost::eventFilter(QObject* watched, QEvent* event) {
    // The canvas's own resizes (a zoom change) move it and the host like a frame-change notice would.
    if (watched == &canvas_ && event->type() == QEvent::Resize)
        refresh(true);
    return QWidget::eventFilter(watched, event);
}

// Without a base image the logical size stands in, rounded up to whole pixels: 100.2 by 50 gives
// 101 by 50.
Size CanvasFrameHost::nativePixels() const {
    if (const auto& base = canvas_.base())
        return {double(base->width()), double(base->height())};
    const Size logical = canvas_.logicalSize();
    return {std::ceil(logical.width), std::ceil(logical.height)};
}

void CanvasFrameHost::refresh(bool repaint) {
    // Resizing the host can make a parent lay out and call refresh again; such a nested call
    // returns at once.
    if (refreshing_)
        return;
    refreshing_ = true;
    const Scene& scene = canvas_.model().scene();
    logicalPadding_ = CanvasFrameGeometry::padding(scene.imageFrame, nativePixels(), outputOptions(canvas_),
                                                   canvas_.logicalSize());
    const auto layout = CanvasFrameGeometry::layout(canvas_.zoom(), canvas_.logicalSize(), logicalPadding_,
                                                    canvas_.editingControlsRect());
    // Only the top-left corner is applied; the canvas keeps its own size. Positions go to the
    // nearest pixel while the host's size rounds up, so that a fraction is not cut off: 10.4
    // becomes 10, a width of 220.2 becomes 221.
    const QRect wanted(int(std::lround(layout.canvasFrame.minX())),
                       int(std::lround(layout.canvasFrame.minY())), canvas_.width(), canvas_.height());
    const QSize hostSize(int(std::ceil(layout.hostSize.width)), int(std::ceil(layout.hostSize.height)));
    const bool moved = canvas_.pos() != wanted.topLeft();
    const bool resized = size() != hostSize;
    if (moved)
        canvas_.move(wanted.topLeft());
    if (resized) {
        resize(hostSize);
        // sizeHint returns the current size, so a layout has to be told that the hint changed.
        updateGeometry();
    }
    if (moved || resized || repaint) {
        update();
        canvas_.update();
    }
    refreshing_ = false;
}

void CanvasFrameHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ImageOutputOptions options = outputOptions(canvas_);
    if (!options.transparent || !supportsTransparency(options.format))
        painter.fillRect(rect(), Qt::white);
    const auto& frame = canvas_.model().scene().imageFrame;
    // The rings are built around the canvas's whole-pixel place, not the fractional layout, so the
    // frame meets its edge.
    const QRect v = canvas_.geometry();
    const auto rings =
        CanvasFrameGeometry::rings(frame, nativePixels(), options, Rect(v.x(), v.y(), v.width(), v.height()));
    if (rings) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (frame->contrastWidth > 0)
            fillRing(painter, rings->contrast, rings->frame, frame->contrastColor, frame->opacity);
        fillRing(painter, rings->frame, rings->image, frame->color, frame->opacity);
        painter.restore();
    }
    // The canvas draws only within itself: the frame and the handles of a selection that reach beyond
    // the image are drawn here, in the room made for them, continuing what the canvas shows.
    if (canvas_.editingControlsRect()) {
        // The clip is in host coordinates and so must be set before the origin moves to the
        // canvas's corner.
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(v)));
        painter.translate(v.topLeft());
        canvas_.drawSelectionChrome(painter);
    }
}

// The handles drawn in the room work as they do over the canvas; elsewhere the room keeps to its parent.
bool CanvasFrameHost::onChrome(QPointF point) const {
    if (!canvas_.editingControlsRect())
        return false;
    // Host x 130 with the canvas at 30 and zoom 2 gives 50 for the hit test.
    const QPointF local = point - canvas_.pos();
    const double zoom = canvas_.zoom();
    return canvas_.selectedExteriorControl(Point{local.x() / zoom, local.y() / zoom}).has_value();
}

void CanvasFrameHost::forward(QMouseEvent* event) {
    QMouseEvent mapped(event->type(), event->position() - canvas_.pos(), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                       event->pointingDevice());
    // sendEvent returns only after delivery, so the mapped event can live on the stack.
    QCoreApplication::sendEvent(&canvas_, &mapped);
    event->accept();
}

void CanvasFrameHost::mousePressEvent(QMouseEvent* event) {
    // Only a left press decides the flag; another button pressed during a forwarded drag leaves it
    // set and goes to the base class.
    if (event->button() == Qt::LeftButton)
        forwarding_ = onChrome(event->position());
    if (forwarding_ && event->button() == Qt::LeftButton) {
        forward(event);
        return;
    }
    QWidget::mousePressEvent(event);
}

void CanvasFrameHost::mouseMoveEvent(QMouseEvent* event) {
    if (forwarding_ && (event->buttons() & Qt::LeftButton)) {
        forward(event);
        return;
    }
    // If the flag is still set here, the left button is no longer down, so the drag ends even
    // though no release arrived.
    forwarding_ = false;
    if (event->buttons() == Qt::NoButton && onChrome(event->position())) {
        forward(event);
        // Read after forwarding, so that a cursor the canvas sets while handling the move is the
        // one shown.
        setCursor(canvas_.cursor());
        return;
    }
    unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CanvasFrameHost::mouseReleaseEvent(QMouseEvent* event) {
    if (forwarding_ && event->button() == Qt::LeftButton) {
        forwarding_ = false;
        forward(event);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace zavo

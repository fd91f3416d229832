/*
 * Shows one image in a parentless window and turns input into moves, zooms and a close. A left
 * press stores where the window was grabbed, moves follow the pointer, and the release reports the
 * frame. Wheel and keys both end in zoomBy(), which sizes the window from the image's pixels and
 * reports at once. Each way of closing goes through close(), so closeEvent() is the one place that
 * tells the owner.
 */
#include "Pinning/PinnedImageWindow.h"

#include "Kit/KitServices.h"
#include "WindowLevel.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace zavo {

PinnedImageWindow::PinnedImageWindow(QUuid stickerID, QImage image, QRect frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), stickerID_(stickerID),
      image_(std::move(image)) {
    setObjectName(identifier);
    // The window has no parent to free it, so closing deletes it. Code that keeps a pointer to it
    // needs one that notices, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(KitServices::current().tr(QStringLiteral("Pin to desktop")));
    setCursor(Qt::OpenHandCursor);
    setGeometry(frame);
    platform::WindowLevel::set(this, platform::WindowLevel::modalPanel);
}

void PinnedImageWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The full image is scaled into the window on each paint, so repeated zooming loses no
    // quality.
    painter.drawImage(rect(), image_);
    // A hairline edge, so an image that matches the desktop behind it can still be found.
    painter.setPen(QColor(0, 0, 0, 60));
    // A one pixel outline is drawn on the far side of the right and bottom edges; without the -1
    // those two lines would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PinnedImageWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // With the pointer at (130, 90) and the window at (100, 50) this keeps (30, 40), which every
    // move subtracts again.
    grab_ = event->globalPosition().toPoint() - pos();
    moved_ = false;
    setCursor(Qt::ClosedHandCursor);
}

void PinnedImageWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!grab_)
        return;
    move(event->globalPosition().toPoint() - *grab_);
    moved_ = true;
}

void PinnedImageWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!grab_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    grab_.reset();
    setCursor(Qt::OpenHandCursor);
    // Reported once per drag, and not at all for a click that never moved.
    if (moved_ && frameChanged)
        frameChanged(geometry());
}

void PinnedImageWindow::mouseDoubleClickEvent(QMouseEvent*) {
    close();
}

void PinnedImageWindow::zoomBy(double factor, QPoint anchor) {
    if (!std::isfinite(factor) || factor <= 0 || image_.isNull())
        return;
    const QRect frame = geometry();
    const double current = double(frame.width()) / image_.width();
    // The limits apply to the total zoom, not to one step: a 400 pixel image shown 200 wide is at
    // 0.5, and a factor of 1.25 makes it 0.625, or 250 wide.
    const double zoom = std::clamp(current * factor, minimumZoom, maximumZoom);
    const int width = std::max(1, int(std::round(image_.width() * zoom)));
    const int height = std::max(1, int(std::round(image_.height() * zoom)));
    if (width == frame.width() && height == frame.height())
        return;
    // The point under the pointer stays under it.
    const double applied = double(width) / frame.width();
    // The ratio comes from the rounded width. Growing from 200 to 250 with the anchor 50 from the
    // left puts it at 63, so the window moves 13 left.
    const QPoint offset = anchor - frame.topLeft();
    const QPoint origin =
        anchor - QPoint(int(std::round(offset.x() * applied)), int(std::round(offset.y() * applied)));
    setGeometry(QRect(origin, QSize(width, height)));
    update();
    if (frameChanged)
        frameChanged(geometry());
}

void PinnedImageWindow::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel; finer devices give fractions of a step.
    const double steps = std::clamp(event->angleDelta().y() / 120.0, -20.0, 20.0);
    if (steps == 0)
        return;
    // The exponential makes opposite turns cancel: one step up is about 1.105, one down about
    // 0.905.
    zoomBy(std::exp(steps * 0.1), event->globalPosition().toPoint());
    event->accept();
}

void PinnedImageWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    // 1.25 and 0.8 are reciprocals, so plus and then minus returns to the same size, apart from
    // rounding and the limits.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)
        return zoomBy(1.25, geometry().center());
    if (event->key() == Qt::Key_Minus)
        return zoomBy(0.8, geometry().center());
    QWidget::keyPressEvent(event);
}

void PinnedImageWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(KitServices::current().tr(QStringLiteral("Close")), this, &QWidget::close);
    menu.exec(event->globalPos());
}

void PinnedImageWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && closed) {
        // Told once: the window is on its way out.
        auto told = std::move(closed);
        closed = nullptr;
        told();
    }
}

} // namespace zavo

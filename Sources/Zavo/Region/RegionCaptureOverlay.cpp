#include "Region/RegionCaptureOverlay.h"

#include "Rendering/SceneRenderer.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace zavo {

RegionCaptureOverlay::RegionCaptureOverlay(const CapturedFrame& frame, Scene scene,
                                           const CaptureDisplayTarget& target, QUuid captureID,
                                           std::optional<Rect> initialSelection)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), frame_(frame),
      scene_(std::move(scene)), target_(target), captureID_(captureID) {
    setObjectName(QStringLiteral("region-capture-editor"));
    // The window's name lets the window system's tools (and end-to-end tests) find the overlay.
    setWindowTitle(QStringLiteral("Zavo region capture"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setGeometry(static_cast<int>(target.frame.minX()), static_cast<int>(target.frame.minY()),
                static_cast<int>(frame.logicalSize.width), static_cast<int>(frame.logicalSize.height));
    if (initialSelection) {
        selection_ = initialSelection;
        selectionMode_ = false;
    }
}

RegionCaptureOverlay::~RegionCaptureOverlay() {
    releaseKeyboardGrab();
}

void RegionCaptureOverlay::present() {
    if (invalidated_)
        return;
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    holdsKeyboard_ = true;
}

void RegionCaptureOverlay::releaseKeyboardGrab() {
    if (!holdsKeyboard_)
        return;
    holdsKeyboard_ = false;
    releaseKeyboard();
}

void RegionCaptureOverlay::invalidateSession() {
    if (invalidated_)
        return;
    invalidated_ = true;
    dragStart_.reset();
    releaseKeyboardGrab();
    hide();
    if (onSessionEnded)
        onSessionEnded();
    onCancel = nullptr;
    onConfirm = nullptr;
    onCopy = nullptr;
}

void RegionCaptureOverlay::setSelectionRect(std::optional<Rect> rect) {
    selection_ = rect;
    regionRevision_ = QUuid::createUuid();
    update();
}

std::optional<Rect> RegionCaptureOverlay::validRegion(std::optional<Rect> selection, Size logicalSize,
                                                      Size pixelScale) {
    if (!selection || !selection->isFinite())
        return std::nullopt;
    const double minimumWidth = 1 / pixelScale.width;
    const double minimumHeight = 1 / pixelScale.height;
    if (!(selection->width() >= minimumWidth) || !(selection->height() >= minimumHeight))
        return std::nullopt;
    const Rect clipped = selection->intersection(Rect(0, 0, logicalSize.width, logicalSize.height));
    if (clipped.isNull() || !(clipped.width() >= minimumWidth) || !(clipped.height() >= minimumHeight))
        return std::nullopt;
    return clipped;
}

std::optional<Rect> RegionCaptureOverlay::validRegion() const {
    const Size logical = frame_.logicalSize;
    if (!(logical.width > 0) || !(logical.height > 0))
        return std::nullopt;
    return validRegion(selection_, logical,
                       Size{frame_.image.width() / logical.width, frame_.image.height() / logical.height});
}

Point RegionCaptureOverlay::pointAt(const QPointF& position) const {
    return {std::clamp(position.x(), 0.0, frame_.logicalSize.width),
            std::clamp(position.y(), 0.0, frame_.logicalSize.height)};
}

void RegionCaptureOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF all(0, 0, frame_.logicalSize.width, frame_.logicalSize.height);
    painter.drawImage(all, frame_.image);
    SceneRenderer::draw(scene_, painter, true);
    const auto region = validRegion();
    QPainterPath shade;
    shade.addRect(all);
    if (region) {
        QPainterPath hole;
        hole.addRect(QRectF(region->minX(), region->minY(), region->width(), region->height()));
        shade = shade.subtracted(hole);
    }
    painter.fillPath(shade, QColor(0, 0, 0, 96));
    if (region) {
        painter.setPen(QPen(QColor(0, 122, 255), 1));
        painter.drawRect(QRectF(region->minX(), region->minY(), region->width(), region->height()));
    }
}

void RegionCaptureOverlay::mousePressEvent(QMouseEvent* event) {
    if (invalidated_ || event->button() != Qt::LeftButton)
        return;
    dragStart_ = pointAt(event->position());
    setSelectionRect(Rect(dragStart_->x, dragStart_->y, 0, 0));
}

void RegionCaptureOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (invalidated_ || !dragStart_)
        return;
    const Point now = pointAt(event->position());
    setSelectionRect(
        Rect(dragStart_->x, dragStart_->y, now.x - dragStart_->x, now.y - dragStart_->y).standardized());
}

void RegionCaptureOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (invalidated_ || !dragStart_ || event->button() != Qt::LeftButton)
        return;
    mouseMoveEvent(event);
    dragStart_.reset();
    if (validRegion())
        selectionMode_ = false;
}

void RegionCaptureOverlay::keyPressEvent(QKeyEvent* event) {
    if (invalidated_)
        return;
    // Handlers may end the session and destroy nothing here: the flow deletes the window later.
    if (event->key() == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        return;
    }
    const auto region = validRegion();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && region) {
        if (onConfirm)
            onConfirm(*region);
        return;
    }
    if (event->matches(QKeySequence::Copy) && region) {
        if (onCopy)
            onCopy(*region);
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegionCaptureOverlay::closeEvent(QCloseEvent* event) {
    // Closing goes through the capture's own end, which hides the window itself.
    event->ignore();
    if (!invalidated_ && onCancel)
        onCancel();
}

void RegionCaptureOverlay::hideEvent(QHideEvent* event) {
    releaseKeyboardGrab();
    QWidget::hideEvent(event);
}

} // namespace zavo

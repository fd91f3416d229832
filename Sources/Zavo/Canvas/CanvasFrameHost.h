#pragma once

#include "Foundation/Geometry.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class QMouseEvent;

namespace zavo {

class CanvasView;
class NotificationCenter;

// Wraps a canvas where a window edits a task: paints the background the output will have and the
// outside image frame at its output-pixel thickness, and makes room for that frame and for the editing
// chrome that reaches beyond the image. Windows put the host, not the canvas, into their scroll area.
// Main thread only.
class CanvasFrameHost : public QWidget {
public:
    CanvasFrameHost(CanvasView& canvas, NotificationCenter& notifications, QWidget* parent = nullptr);
    ~CanvasFrameHost() override;

    CanvasView& canvas() const { return canvas_; }
    // The outside frame's room on each side, in logical points of the canvas.
    Size logicalPadding() const { return logicalPadding_; }
    // Recomputes the padding, the canvas's place and the host's size; repaints when they changed or when
    // asked to. Hosts call it after a zoom change and when they lay out.
    void refresh(bool repaint);
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Size nativePixels() const;
    // Whether a point of this host lies on a selection handle the canvas draws here, beyond itself.
    bool onChrome(QPointF point) const;
    // Hands the event to the canvas at the same place in the canvas's coordinates.
    void forward(QMouseEvent* event);

    CanvasView& canvas_;
    NotificationCenter& notifications_;
    QList<QUuid> observations_;
    bool refreshing_ = false;
    // A press on a handle here went to the canvas, and so do the moves and the release that follow it.
    bool forwarding_ = false;
    Size logicalPadding_;
};

} // namespace zavo

#pragma once

#include "Foundation/Geometry.h"

#include <QImage>
#include <QPoint>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace zavo {

// One pinned image floating over the desktop: frameless and above other windows. The user drags it to
// move it, turns the wheel over it to zoom around the pointer, and closes it with Escape, a double click
// or its menu. Every change of its frame is reported, so the desktop's scene follows the window.
class PinnedImageWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("pinned-image");
    // The smallest and largest zoom relative to the image's pixel size.
    static constexpr double minimumZoom = 0.05;
    static constexpr double maximumZoom = 8;

    PinnedImageWindow(QUuid stickerID, QImage image, QRect frame);

    const QUuid& stickerID() const { return stickerID_; }
    // Zooms by `factor` keeping the global point `anchor` where it is.
    void zoomBy(double factor, QPoint anchor);

    // The window's new global frame, after a move or a zoom.
    std::function<void(const QRect& frame)> frameChanged;
    // The window closed.
    std::function<void()> closed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QUuid stickerID_;
    QImage image_;
    std::optional<QPoint> grab_;
    bool moved_ = false;
};

} // namespace zavo

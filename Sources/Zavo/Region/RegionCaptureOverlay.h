#pragma once

#include "Capture/CaptureRecords.h"
#include "Document/Scene.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

namespace zavo {

// The full-screen window over one display that shows the frozen capture and lets the user drag a
// region: Escape cancels, Return confirms, Ctrl+C copies. It holds the keyboard while shown and lets
// it go on every way out (end of the session, hiding, destruction). Geometry is in the frame's
// logical points, y downward.
class RegionCaptureOverlay : public QWidget {
    Q_OBJECT
public:
    RegionCaptureOverlay(const CapturedFrame& frame, Scene scene, const CaptureDisplayTarget& target,
                         QUuid captureID, std::optional<Rect> initialSelection = std::nullopt);
    ~RegionCaptureOverlay() override;

    const QUuid& captureID() const { return captureID_; }
    const CaptureDisplayTarget& target() const { return target_; }
    const CapturedFrame& capturedFrame() const { return frame_; }
    const Scene& scene() const { return scene_; }
    bool isInvalidated() const { return invalidated_; }
    bool selectionMode() const { return selectionMode_; }
    bool holdsKeyboard() const { return holdsKeyboard_; }
    // Renewed on every change of the region, so a preparation can tell that its result is stale.
    const QUuid& regionRevision() const { return regionRevision_; }
    std::optional<Rect> selectionRect() const { return selection_; }
    void setSelectionRect(std::optional<Rect> rect);

    // The region that can be captured now: each side at least one pixel, clipped to the frame; none
    // for a selection that is not finite, smaller than a pixel or wholly outside.
    std::optional<Rect> validRegion() const;
    static std::optional<Rect> validRegion(std::optional<Rect> selection, Size logicalSize, Size pixelScale);

    // Ends the session once: pending work is told, the keyboard is released, the window hides.
    void invalidateSession();

    // Shows the window over its display and takes the keyboard.
    void present();

    std::function<void()> onCancel;             // Escape, or the window asked to close
    std::function<void(const Rect&)> onConfirm; // Return with a valid region
    std::function<void(const Rect&)> onCopy;    // Ctrl+C with a valid region
    std::function<void()> onSessionEnded;       // once, from invalidateSession

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Point pointAt(const QPointF& position) const;
    void releaseKeyboardGrab();

    CapturedFrame frame_;
    Scene scene_;
    CaptureDisplayTarget target_;
    QUuid captureID_;
    QUuid regionRevision_ = QUuid::createUuid();
    std::optional<Rect> selection_;
    std::optional<Point> dragStart_;
    bool selectionMode_ = true;
    bool invalidated_ = false;
    bool holdsKeyboard_ = false;
};

} // namespace zavo

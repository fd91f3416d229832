#pragma once

#include "Kit/ColorWell.h"

#include <QPointer>
#include <QUuid>

namespace zavo {

class CanvasView;
class NotificationCenter;

// The colour well that the image frame window, the style panel and the layer inspector use while their
// canvas is a region overlay's. The overlay stays above normal windows, so the shared colour panel is
// presented above the well's own window, and it goes away when the region capture of the canvas ends or
// the well's window closes: a panel left behind would edit a task that no longer exists.
class CaptureColorWell : public ColorWell {
    Q_OBJECT
public:
    explicit CaptureColorWell(CanvasView* canvas, QWidget* parent = nullptr);
    ~CaptureColorWell() override;

    CanvasView* captureCanvas() const { return captureCanvas_; }
    QWidget* observedWindow() const { return observedWindow_; }

    // Only while the canvas exists and is in region-capture mode, and the well's window exists and is
    // visible; otherwise the well stays inactive.
    void activate() override;
    void deactivate() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the window the well is in now: the close of the previous one no longer concerns it.
    void movedToWindow();
    void sourceClosed();

    QPointer<CanvasView> captureCanvas_;
    QPointer<QWidget> observedWindow_;
    QPointer<NotificationCenter> center_;
    QUuid endObservation_;
};

} // namespace zavo

#pragma once

#include "Settings/PreferenceColorWell.h"

#include <QPointer>
#include <QUuid>

namespace zavo {

class CanvasView;
class NotificationCenter;

// The colour well that the image frame window, the style panel and the layer inspector use while their
// canvas is a region overlay's. The overlay stays above normal windows, so the shared colour panel is
// presented above the well's own window, and it goes away when the region capture of the canvas ends or
// the well's window closes: a panel left behind would edit a task that no longer exists.
class CaptureColorWell : public PreferenceColorWell {
    Q_OBJECT
public:
    explicit CaptureColorWell(CanvasView* canvas, QWidget* parent = nullptr);
    ~CaptureColorWell() override;

    CanvasView* captureCanvas() const { return captureCanvas_; }

protected:
    // Only while the canvas exists and is in region-capture mode.
    bool canActivate() const override;

private:
    QPointer<CanvasView> captureCanvas_;
    QPointer<NotificationCenter> center_;
    QUuid endObservation_;
};

} // namespace zavo

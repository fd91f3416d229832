/*
 * Ties a shared-panel colour well to one canvas: it can activate only in region-capture mode, and
 * that canvas's capture-end notice calls ownerClosed().
 */
#include "Properties/CaptureColorWell.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Foundation/ProgramNames.h"

namespace zavo {

CaptureColorWell::CaptureColorWell(CanvasView* canvas, QWidget* parent)
    : PreferenceColorWell(parent), captureCanvas_(canvas) {
    if (canvas) {
        center_ = &canvas->notificationCenter();
        const QPointer<CaptureColorWell> self(this);
        endObservation_ =
            center_->addObserver(notices::regionCaptureDidEnd, canvas, this, [self](const Notification&) {
                if (self)
                    self->ownerClosed();
            });
    }
}

CaptureColorWell::~CaptureColorWell() {
    // center_ is a QPointer, so a notification center destroyed first reads as null and the
    // removal is skipped.
    if (center_ && !endObservation_.isNull())
        center_->removeObserver(endObservation_);
}

bool CaptureColorWell::canActivate() const {
    return captureCanvas_ && captureCanvas_->regionCaptureMode();
}

} // namespace zavo

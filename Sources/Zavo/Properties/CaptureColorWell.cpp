#include "Properties/CaptureColorWell.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingColorPanelPresentation.h"
#include "Foundation/ProgramNames.h"
#include "NotificationCenter.h"

#include <QEvent>

namespace zavo {

CaptureColorWell::CaptureColorWell(CanvasView* canvas, QWidget* parent)
    : ColorWell(parent), captureCanvas_(canvas) {
    if (canvas) {
        center_ = &canvas->notificationCenter();
        const QPointer<CaptureColorWell> self(this);
        endObservation_ =
            center_->addObserver(notices::regionCaptureDidEnd, canvas, this, [self](const Notification&) {
                if (self)
                    self->sourceClosed();
            });
    }
    movedToWindow();
}

CaptureColorWell::~CaptureColorWell() {
    if (center_ && !endObservation_.isNull())
        center_->removeObserver(endObservation_);
    if (observedWindow_ && observedWindow_ != this)
        observedWindow_->removeEventFilter(this);
}

bool CaptureColorWell::event(QEvent* event) {
    const bool handled = ColorWell::event(event);
    // Qt tells a widget of its own new parent and of being shown, not of an ancestor's move to another
    // window; showing always precedes a press, so the window is checked at both.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        movedToWindow();
    return handled;
}

void CaptureColorWell::movedToWindow() {
    QWidget* current = window();
    // Until the well is placed in a window of its own, it is its own top level and observes nothing.
    if (current == this)
        current = nullptr;
    if (current == observedWindow_)
        return;
    if (observedWindow_)
        observedWindow_->removeEventFilter(this);
    observedWindow_ = current;
    if (current)
        current->installEventFilter(this);
}

bool CaptureColorWell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == observedWindow_ && event->type() == QEvent::Close)
        sourceClosed();
    return ColorWell::eventFilter(watched, event);
}

void CaptureColorWell::activate() {
    movedToWindow();
    QWidget* owner = observedWindow_;
    if (!captureCanvas_ || !captureCanvas_->regionCaptureMode() || !owner || !owner->isVisible())
        return;
    EditingColorPanelPresentation::activate(this, owner);
    ColorWell::activate();
    EditingColorPanelPresentation::completeActivation(this);
}

void CaptureColorWell::deactivate() {
    ColorWell::deactivate();
    EditingColorPanelPresentation::deactivate(this);
}

void CaptureColorWell::sourceClosed() {
    deactivate();
}

} // namespace zavo

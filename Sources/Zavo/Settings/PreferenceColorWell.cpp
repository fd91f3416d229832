#include "Settings/PreferenceColorWell.h"

#include "Canvas/EditingColorPanelPresentation.h"

#include <QEvent>

namespace zavo {

PreferenceColorWell::PreferenceColorWell(QWidget* parent) : ColorWell(parent) {
    movedToWindow();
}

PreferenceColorWell::~PreferenceColorWell() {
    if (observedWindow_ && observedWindow_ != this)
        observedWindow_->removeEventFilter(this);
}

bool PreferenceColorWell::event(QEvent* event) {
    const bool handled = ColorWell::event(event);
    // Qt tells a widget of its own new parent and of being shown, not of an ancestor's move to another
    // window; showing always precedes a press, so the window is checked at both.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        movedToWindow();
    return handled;
}

void PreferenceColorWell::movedToWindow() {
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
    else
        deactivate();
}

bool PreferenceColorWell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == observedWindow_ && event->type() == QEvent::Close)
        ownerClosed();
    return ColorWell::eventFilter(watched, event);
}

void PreferenceColorWell::activate() {
    movedToWindow();
    QWidget* owner = observedWindow_;
    if (!owner || !owner->isVisible() || !canActivate())
        return;
    EditingColorPanelPresentation::activate(this, owner);
    ColorWell::activate();
    EditingColorPanelPresentation::completeActivation(this);
}

void PreferenceColorWell::deactivate() {
    ColorWell::deactivate();
    EditingColorPanelPresentation::deactivate(this);
}

void PreferenceColorWell::ownerClosed() {
    deactivate();
}

} // namespace zavo

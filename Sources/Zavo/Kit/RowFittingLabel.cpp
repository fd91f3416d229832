/*
 * Finds the scroll area that encloses the label and has the subclass lay itself out through fit(),
 * once when that area is found and again on each of its resizes.
 */
#include "Kit/RowFittingLabel.h"

#include <QEvent>
#include <QScrollArea>

namespace zavo {

bool RowFittingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchRow();
    return QLabel::event(event);
}

bool RowFittingLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroller_ && event->type() == QEvent::Resize)
        fit(visibleWidth());
    return QLabel::eventFilter(watched, event);
}

void RowFittingLabel::watchRow() {
    QWidget* ancestor = parentWidget();
    while (ancestor && !qobject_cast<QScrollArea*>(ancestor))
        ancestor = ancestor->parentWidget();
    auto* scroller = qobject_cast<QScrollArea*>(ancestor);
    // ParentChange and Show both lead here, so an unchanged scroller must not trigger another
    // fit().
    if (scroller == scroller_)
        return;
    if (scroller_)
        scroller_->removeEventFilter(this);
    scroller_ = scroller;
    if (scroller_) {
        scroller_->installEventFilter(this);
        fit(visibleWidth());
    }
}

int RowFittingLabel::visibleWidth() const {
    // The frame takes both sides: 300 wide with a 1-pixel frame leaves 298.
    return scroller_->width() - 2 * scroller_->frameWidth();
}

} // namespace zavo

/*
 * Tells the activation object, if there is one, that a watched widget is closing, and lets the
 * event go on.
 */
#include "Shell/AppActivation.h"
#include "Shell/AppController.h"

#include <QEvent>
#include <QWidget>

namespace zavo {

bool AppController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType())
        if (activation_)
            activation_->windowWillClose(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace zavo

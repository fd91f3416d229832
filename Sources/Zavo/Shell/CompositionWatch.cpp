/*
 * Keeps a list of the widgets with open preedit text by filtering the input-method events of the
 * whole application, and answers queries from it.
 */
#include "Shell/CompositionWatch.h"

#include <QApplication>
#include <QInputMethodEvent>

namespace zavo {

CompositionWatch::CompositionWatch(QObject* parent) : QObject(parent) {
    if (qApp)
        qApp->installEventFilter(this);
}

CompositionWatch& CompositionWatch::shared() {
    static QPointer<CompositionWatch> watch;
    // It lives as long as the application it watches.
    if (!watch)
        watch = new CompositionWatch(qApp);
    return *watch;
}

bool CompositionWatch::isComposing(const QWidget* widget) const {
    if (!widget)
        return false;
    for (const QPointer<QWidget>& composing : composing_)
        if (composing == widget)
            return true;
    return false;
}

bool CompositionWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        composing_.removeAll(nullptr);
        // The widget is taken out first and put back only if its preedit string has text, so it is
        // listed at most once and an event with an empty preedit ends its entry.
        composing_.removeAll(widget);
        if (!static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty())
            composing_.append(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavo

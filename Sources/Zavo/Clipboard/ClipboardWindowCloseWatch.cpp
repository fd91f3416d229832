/*
 * Watches one window's events, handing a plain Escape to a callback and letting another callback
 * veto a close before it is reported.
 */
#include "Clipboard/ClipboardWindowCloseWatch.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace zavo {

ClipboardWindowCloseWatch::ClipboardWindowCloseWatch(QWidget* window, std::function<bool()> shouldClose,
                                                     std::function<void()> closed)
    : QObject(window), shouldClose_(std::move(shouldClose)), closed_(std::move(closed)) {
    window->installEventFilter(this);
}

bool ClipboardWindowCloseWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyPress && escape) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            escape();
            return true;
        }
    }
    if (event->type() != QEvent::Close)
        return false;
    if (shouldClose_ && !shouldClose_()) {
        // QWidget::close reads the accepted flag, so swallowing the event without ignoring it
        // would still close the window.
        event->ignore();
        return true;
    }
    if (closed_)
        closed_();
    // The window still has to handle the close itself.
    return false;
}

} // namespace zavo

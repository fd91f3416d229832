/*
 * Reads composition state from the events passing through the application. The event filter keeps
 * composing_, the list of fields whose pre-edit text is not empty, and reports each end of editing
 * through ended(), which runs the callback first and then emits the signal. composing() looks a
 * field up in that list; composesOutside() puts the same question to the focus fields around a
 * canvas. The filter returns false on every path, so events are observed and not consumed.
 */
#include "Canvas/FieldCompositionWatch.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace zavo {
namespace {

// A widget that takes typed text through the input method: a line edit, a spin box, a text view.
bool takesText(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

} // namespace

FieldCompositionWatch::FieldCompositionWatch(QObject* parent) : QObject(parent) {
    // The fields live in many windows, some made later (auxiliary windows, rebuilt controls); only the
    // application sees the events of all of them.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

FieldCompositionWatch& FieldCompositionWatch::shared() {
    // The watch is a child of the application and dies with it; the weak pointer then reads null
    // instead of dangling.
    static QPointer<FieldCompositionWatch> watch;
    if (!watch)
        watch = new FieldCompositionWatch(QCoreApplication::instance());
    return *watch;
}

FieldCompositionWatch::~FieldCompositionWatch() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FieldCompositionWatch::composing(const QWidget* field) const {
    if (!field)
        return false;
    for (const QPointer<QWidget>& open : composing_)
        if (open == field)
            return true;
    return false;
}

bool FieldCompositionWatch::composesOutside(const CanvasView& canvas) const {
    QList<QWidget*> windows;
    // A canvas that is its own top-level window is left out, since the fields inside it do not
    // count.
    if (QWidget* own = canvas.window(); own && own != &canvas)
        windows.append(own);
    for (QWidget* input : EditingAuxiliaryPresentation::inputWindows(&canvas))
        if (input && !windows.contains(input))
            windows.append(input);
    for (const QWidget* window : windows) {
        // A window remembers its focus widget while inactive, so a composition left open in a
        // background window is still found.
        const QWidget* field = window->focusWidget();
        if (field && field != &canvas && !canvas.isAncestorOf(field) && composing(field))
            return true;
    }
    return false;
}

void FieldCompositionWatch::forget(const QObject* field) {
    // Entries of destroyed fields have turned null and are swept out on the same pass.
    composing_.removeIf([field](const QPointer<QWidget>& open) { return !open || open == field; });
}

void FieldCompositionWatch::ended() {
    if (editingEnded)
        editingEnded();
    emit editingDidEnd();
}

bool FieldCompositionWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::InputMethod: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            break;
        // Commit and cancel both arrive as empty pre-edit text. Pre-edit "k", then "ka", then ""
        // appends the field once, changes nothing, then removes it and reports the end.
        const bool open = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        const bool was = composing(widget);
        if (open && !was)
            composing_.append(widget);
        if (!open && was) {
            // Removed before the report, so a listener that asks composing() gets false for this
            // field.
            forget(widget);
            ended();
        }
        break;
    }
    case QEvent::FocusOut: {
        if (!takesText(watched))
            break;
        // Switching to another application leaves a composition open, as the field keeps it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        forget(watched);
        ended();
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return during a composition belongs to the input method, so it does not count as the end
        // of editing; the emptied pre-edit text reports that.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && takesText(watched) &&
            !composing(qobject_cast<QWidget*>(watched)))
            ended();
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace zavo

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Canvas/FinishableField.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zavo {
namespace {

// A field editor: an editable single- or multi-line text field.
bool isEditableField(const QWidget* widget) {
    if (!widget || !widget->isEnabled())
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

} // namespace

QList<QWidget*> CanvasView::propertyInputWindows() const {
    QList<QWidget*> windows;
    if (QWidget* own = window(); own && own != this)
        windows.append(own);
    for (QWidget* input : EditingAuxiliaryPresentation::inputWindows(this))
        if (input && !windows.contains(input))
            windows.append(input);
    return windows;
}

QWidget* CanvasView::pendingField(const QWidget* window) const {
    QWidget* field = window ? window->focusWidget() : nullptr;
    // The canvas's own text editing never counts as a property field.
    if (!field || field == this || isAncestorOf(field) || !isEditableField(field))
        return nullptr;
    return field;
}

bool CanvasView::hasPendingPropertyField() const {
    for (const QWidget* window : propertyInputWindows())
        if (pendingField(window))
            return true;
    return false;
}

bool CanvasView::finishPropertyFieldEditing(QWidget* preserving) {
    if (hasMarkedFieldText()) {
        QApplication::beep();
        return false;
    }
    QList<QWidget*> windows = propertyInputWindows();
    windows.removeAll(preserving);
    for (QWidget* window : windows) {
        QWidget* field = pendingField(window);
        if (!field)
            continue;
        // The command that asked runs right after this returns, so a field that can take its text now
        // does, rather than a turn later when the keyboard has left; a refusal keeps the keyboard there.
        if (auto* finishable = dynamic_cast<FinishableField*>(field);
            finishable && !finishable->finishEditing())
            return false;
        // Ending the edit lets the field's control commit or refuse the typed value. A field in a window
        // that is not active holds no real focus, so it is told that the keyboard left it.
        if (!field->hasFocus()) {
            QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(field, &leave);
        }
        field->clearFocus();
        if (field->property(fieldRefusesLeavingProperty).toBool() || pendingField(window) == field) {
            QApplication::beep();
            return false;
        }
    }
    if (hasMarkedFieldText())
        return false;
    for (QWidget* window : windows)
        if (pendingField(window))
            return false;
    return true;
}

} // namespace zavo

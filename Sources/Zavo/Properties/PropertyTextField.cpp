/*
 * Decides when a typed property field may lose the keyboard and when its text counts as entered.
 * Tab, Escape, lost focus and finishEditing() all lead to the hooks that a subclass fills in. A
 * key press can be swallowed before the focus moves, while a focus already lost can only be taken
 * back later from the event loop. An open input-method composition suspends the refusal checks,
 * since its text is still unfinished.
 */
#include "Properties/PropertyTextField.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Kit/KitServices.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>

namespace zavo {

PropertyTextField::PropertyTextField(CanvasView* canvas, QWidget* parent)
    : QLineEdit(parent), canvas_(canvas) {
    setLook(false, {});
    // Return and a stepper both end in editingFinished; a focus change is handled on its own below.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // QLineEdit also emits editingFinished from inside its own focusOutEvent, so without this
        // flag merely leaving the field would run the action.
        if (!inFocusOut_)
            action();
    });
}

PropertyTextField::~PropertyTextField() {
    if (NotificationCenter* center = KitServices::current().center)
        for (const QUuid& token : observers_)
            center->removeObserver(token);
}

void PropertyTextField::observe(const QString& name, const void* sender, std::function<void()> run) {
    if (NotificationCenter* center = KitServices::current().center)
        observers_.append(
            center->addObserver(name, sender, this, [run = std::move(run)](const Notification&) { run(); }));
}

void PropertyTextField::setLook(bool error, const QString& message) {
    errorLook_ = error;
    errorMessage_ = error ? message : QString();
    QPalette colours = palette();
    // Starts from the application's base colour and not the field's, or the tint of an earlier
    // error would be mixed in again.
    const QColor base = QApplication::palette().color(QPalette::Base);
    if (error) {
        // The system red at alpha 0.12 over the text background.
        const QColor red(255, 59, 48);
        // The tint is blended into an opaque colour: over a white base, green becomes 59/255 *
        // 0.12 + 0.88, about 0.908.
        const double a = 0.12;
        colours.setColor(QPalette::Base, QColor::fromRgbF(float(red.redF() * a + base.redF() * (1 - a)),
                                                          float(red.greenF() * a + base.greenF() * (1 - a)),
                                                          float(red.blueF() * a + base.blueF() * (1 - a))));
    } else {
        colours.setColor(QPalette::Base, base);
    }
    setPalette(colours);
    setToolTip(errorMessage_);
    setAccessibleDescription(errorMessage_);
}

void PropertyTextField::showPlainLook() {
    setLook(false, {});
}

void PropertyTextField::showErrorLook(const QString& message) {
    setLook(true, message);
}

// Leaves errorLook_ and errorMessage_ alone, so errorMessage() does not report the hint; the next
// setLook() replaces it.
void PropertyTextField::showRefusalHint(const QString& message) {
    setToolTip(message);
    setAccessibleDescription(message);
}

void PropertyTextField::beep() {
    QApplication::beep();
    emit beeped();
}

bool PropertyTextField::event(QEvent* event) {
    // Tab never leaves a field whose text is refused.
    if (event->type() == QEvent::KeyPress) {
        // Tab has to be caught here, because QWidget::event() turns it into a focus change before
        // keyPressEvent() would see it.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !composing_ && refusesLeaving())
            return true;
    }
    return QLineEdit::event(event);
}

void PropertyTextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !composing_) {
        if (restoreApplied()) {
            // The text is restored first, so the refusal check in focusOutEvent() judges the
            // applied text and not the abandoned one.
            clearFocus();
            propertyCanvas::focusCanvas(canvas_);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

bool PropertyTextField::finishEditing() {
    if (composing_) {
        beep();
        return false;
    }
    if (refusesLeaving())
        return false;
    // Recorded before the hook runs, so a focus change that the hook causes finds this edit
    // already finished.
    finishedEdit_ = edit_;
    editingEnded();
    return true;
}

void PropertyTextField::focusInEvent(QFocusEvent* event) {
    ++edit_;
    QLineEdit::focusInEvent(event);
}

void PropertyTextField::focusOutEvent(QFocusEvent* event) {
    inFocusOut_ = true;
    QLineEdit::focusOutEvent(event);
    inFocusOut_ = false;
    // A click elsewhere cannot be refused before it lands; take the keyboard back at once instead.
    const bool leaving =
        event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (leaving && !composing_ && !refocusing_ && refusesLeaving()) {
        // Stays set until the timer has run, so a further focus loss in between neither asks the
        // subclass again nor queues a second return.
        refocusing_ = true;
        setProperty(CanvasView::fieldRefusesLeavingProperty, true);
        QPointer<PropertyTextField> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->setFocus(Qt::OtherFocusReason);
                self->refocusing_ = false;
                self->setProperty(CanvasView::fieldRefusesLeavingProperty, false);
            }
        });
        return;
    }
    QPointer<PropertyTextField> self(this);
    // The number of the stay that just ended is captured: if finishEditing() closed edit 3,
    // finishedEdit_ is 3 as well and the hook stays silent. A field that regained the keyboard by
    // then is skipped too.
    QTimer::singleShot(0, this, [self, edit = edit_] {
        if (self && !self->hasFocus() && self->finishedEdit_ != edit)
            self->editingEnded();
    });
}

void PropertyTextField::inputMethodEvent(QInputMethodEvent* event) {
    // Decided before the text changes, so the edit a committed composition makes is read as typing.
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

} // namespace zavo

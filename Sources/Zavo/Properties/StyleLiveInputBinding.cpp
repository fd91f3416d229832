/*
 * Routes the changes of many controls into one apply callback and guards the text fields with an
 * event filter. Typed text first passes feedback(), which asks the validator and tints the field,
 * and only accepted text goes on to guardedApply(). The other controls reach guardedApply()
 * straight from their change signals. The filter sees composition, Escape, Tab and lost focus
 * before the field does, and composing_ lists the fields whose composition is still open. The
 * checkbox built at the end stands apart: it writes the text toolbar preference and not a style.
 */
#include "Properties/StyleLiveInputBinding.h"

#include "Kit/ColorWell.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Properties/PropertyControls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace zavo {

StyleLiveInputBinding::StyleLiveInputBinding(QObject* owner, const QList<QWidget*>& controls, Apply apply,
                                             Validate validate, Current current)
    : QObject(owner), apply_(std::move(apply)), validate_(std::move(validate)), current_(std::move(current)) {
    // The first matching type wins, so the order counts: a ColorWell is also a button and would
    // otherwise apply on the press. A control of none of these types stays unbound.
    for (QWidget* control : controls) {
        if (auto* field = qobject_cast<QLineEdit*>(control)) {
            field->installEventFilter(this);
            // textEdited comes from user edits only, so a setText() from the panel or from Escape
            // does not apply anything.
            connect(field, &QLineEdit::textEdited, this, [this, field] {
                if (composing_.contains(field))
                    return;
                if (feedback(field))
                    guardedApply();
            });
            // Return, and the end of editing: the field's action.
            connect(field, &QLineEdit::editingFinished, this, [this, field] {
                if (!composing_.contains(field) && feedback(field))
                    guardedApply();
            });
        } else if (auto* well = qobject_cast<ColorWell*>(control)) {
            // A well applies when a colour is chosen for it, not when it is pressed to open the panel.
            connect(well, &ColorWell::colorChanged, this, &StyleLiveInputBinding::guardedApply);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            connect(button, &QAbstractButton::clicked, this, &StyleLiveInputBinding::guardedApply);
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
            // Unlike clicked and activated, valueChanged also fires when code moves the slider, so
            // a colour pick that sets an opacity slider applies through here as well.
            connect(slider, &QAbstractSlider::valueChanged, this, &StyleLiveInputBinding::guardedApply);
        } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
            connect(popup, &QComboBox::activated, this, &StyleLiveInputBinding::guardedApply);
        } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            connect(spin, &QSpinBox::valueChanged, this, &StyleLiveInputBinding::guardedApply);
        } else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(control)) {
            connect(doubleSpin, &QDoubleSpinBox::valueChanged, this, &StyleLiveInputBinding::guardedApply);
        }
    }
}

void StyleLiveInputBinding::guardedApply() {
    // An apply that moves a bound slider comes back here through valueChanged; the flag ends that
    // second call at once.
    if (updating_ || !apply_)
        return;
    updating_ = true;
    apply_();
    updating_ = false;
}

bool StyleLiveInputBinding::feedback(QLineEdit* field) {
    // Without a validator every text is accepted and the field keeps its plain look.
    const std::optional<QString> message = validate_ ? validate_(field) : std::nullopt;
    QPalette colours = field->palette();
    const QColor base = QApplication::palette().color(QPalette::Base);
    if (message) {
        const double a = 0.12;
        colours.setColor(QPalette::Base, QColor::fromRgbF(float(1.0 * a + base.redF() * (1 - a)),
                                                          float(59 / 255.0 * a + base.greenF() * (1 - a)),
                                                          float(48 / 255.0 * a + base.blueF() * (1 - a))));
    } else {
        colours.setColor(QPalette::Base, base);
    }
    field->setPalette(colours);
    field->setToolTip(message.value_or(QString()));
    field->setAccessibleDescription(message.value_or(QString()));
    field->setProperty("styleInputInvalid", message.has_value());
    return !message;
}

bool StyleLiveInputBinding::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::InputMethod: {
        // The filter runs before the field handles the event. A commit carries an empty preedit,
        // so the field is off the list by the time its textEdited arrives, and the committed text
        // is applied.
        const bool open = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        // Removing first keeps the field from being listed twice while a composition sends one
        // event after another.
        composing_.removeAll(field);
        if (open)
            composing_.append(field);
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape and Tab belong to the input method while it composes, so they pass through
        // unchecked.
        if (composing_.contains(field))
            break;
        if (key->key() == Qt::Key_Escape) {
            if (current_)
                field->setText(current_(field));
            // Clears the tint of the refused text. This comes before clearFocus(), whose FocusOut
            // event passes this filter again and would call the keyboard back for a text still
            // refused.
            feedback(field);
            field->clearFocus();
            return true;
        }
        // A refused text keeps the keyboard.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !feedback(field)) {
            QApplication::beep();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup is not leaving the field, so neither triggers the
        // check.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !composing_.contains(field) && !feedback(field)) {
            QPointer<QLineEdit> weak(field);
            // Waits for the event loop, because the focus change is still under way while this
            // event is delivered.
            QTimer::singleShot(0, field, [weak] {
                if (weak)
                    weak->setFocus(Qt::OtherFocusReason);
            });
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QCheckBox* textEditingToolbarPreferenceControl() {
    const KitServices& kit = KitServices::current();
    auto* box = new QCheckBox(kit.tr(QStringLiteral("Show text action bar")));
    box->setObjectName(QStringLiteral("style-text-toolbar"));
    box->setAccessibleName(box->text());
    box->setToolTip(
        kit.tr(QStringLiteral("Takes effect immediately in all workspaces.")) + QLatin1Char('\n') +
        kit.tr(QStringLiteral("Text can still be moved by its border. Ctrl+Return finishes; Escape "
                              "cancels.")));
    box->setChecked(TextEditingToolbarPreference::isVisible());
    QPointer<QCheckBox> weak(box);
    // The first callback copies the preference into the box and the second writes the box into the
    // preference. Both hold the box weakly and do nothing once it is gone. The style panel does
    // not bind this box, so ticking it starts no apply.
    new PropertyControlAction(
        box, nullptr,
        [weak] {
            if (weak)
                weak->setChecked(TextEditingToolbarPreference::isVisible());
        },
        [weak] {
            if (weak)
                TextEditingToolbarPreference::setVisible(weak->isChecked());
        });
    return box;
}

} // namespace zavo

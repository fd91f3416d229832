/*
 * Turns user input on check boxes, pop-ups, stepper arrows and colour wells into calls of the
 * closure each control was given, and sorts finished text edits by the kind of check they need.
 * The pop-up and the stepper start out bare: `fill` and `configure` give them their content and
 * bounds after construction. `toggle` goes one step further and writes the defaults itself before
 * it runs the caller's closure. For text fields, `fieldHasMarkedText` is asked first, and
 * `editingDidEnd` then picks the validator from the page's registers.
 */
#include "Settings/SettingsControls.h"

#include "Canvas/FieldCompositionWatch.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ColorWell.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <algorithm>
#include <cmath>

namespace zavo {

SettingsToggle::SettingsToggle(const QString& title, bool value, std::function<void(bool)> changed,
                               QWidget* parent)
    : QCheckBox(parent), changed(std::move(changed)) {
    const QString shown = KitServices::current().tr(title);
    setText(shown);
    setAccessibleName(shown);
    setChecked(value);
    // `clicked` comes from the user only; a state set in code is not a change.
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        // The constructor's parameter has the same name as the field and has been moved from, so
        // the field is reached through `this`. It is tested because calling an empty
        // `std::function` throws.
        if (this->changed)
            this->changed(on);
    });
}

SettingsPopup::SettingsPopup(std::function<void(int)> changed, QWidget* parent)
    : QComboBox(parent), changed(std::move(changed)) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // `activated` also comes when the user picks the item already shown, so the closure may
    // receive an unchanged index. `setCurrentIndex` does not raise it.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (this->changed)
            this->changed(index);
    });
}

// Replaces the whole list. Disabled marks live in the items and go with them, so `setItemEnabled`
// has to be called after this.
void SettingsPopup::fill(const QStringList& titles, int selected) {
    clear();
    addItems(titles);
    setCurrentIndex(selected);
}

void SettingsPopup::setItemEnabled(int index, bool enabled) {
    // A combo box has a `QStandardItemModel` unless it is given another model; with another one,
    // or an index out of range, nothing happens.
    if (auto* items = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = items->item(index))
            item->setEnabled(enabled);
}

bool SettingsPopup::isItemEnabled(int index) const {
    if (const auto* items = qobject_cast<const QStandardItemModel*>(model()))
        if (const QStandardItem* item = items->item(index))
            return item->isEnabled();
    // No such item, or a model of another type.
    return false;
}

SettingsStepper::SettingsStepper(std::function<void(double)> changed, QWidget* parent)
    : QWidget(parent), changed(std::move(changed)) {
    setObjectName(QStringLiteral("settings-stepper"));
    addStepperArrows(*this, [this](int direction) { step(direction); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A maximum below the minimum is raised to it, because `std::clamp` needs ordered bounds:
// configure(10, 5, 1, 7) leaves the range 10 to 10 and the value 10. The closure is not called.
void SettingsStepper::configure(double minimum, double maximum, double increment, double value) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    increment_ = increment;
    setValue(value);
}

void SettingsStepper::setValue(double value) {
    // NaN would pass through `std::clamp` unchanged, so it becomes the minimum; so does either
    // infinity, even the positive one.
    value_ = std::isfinite(value) ? std::clamp(value, minimum_, maximum_) : minimum_;
}

void SettingsStepper::step(int direction) {
    if (!isEnabled() || direction == 0)
        return;
    // Only the sign of `direction` counts. With a maximum of 100 and an increment of 10, a step up
    // from 95 stores and announces 100; the next one gives 100 again and stays silent.
    const double next = std::clamp(value_ + (direction > 0 ? increment_ : -increment_), minimum_, maximum_);
    if (next == value_)
        return;
    // Stored before the call, so that `value()` read inside the closure is already the new one.
    value_ = next;
    if (changed)
        changed(value_);
}

SettingsColorAction::SettingsColorAction(ColorWell* well, std::function<void()> action)
    : QObject(well), action(std::move(action)) {
    connect(well, &ColorWell::colorChanged, this, [this] {
        if (this->action)
            this->action();
    });
}

SettingsTextField::SettingsTextField(QWidget* parent) : QLineEdit(parent) {}

void SettingsTextField::inputMethodEvent(QInputMethodEvent* event) {
    // Known before the line edit applies the event, so that a text change it announces while a
    // composition stays open is seen as part of that composition.
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void SettingsTextField::focusOutEvent(QFocusEvent* event) {
    // Leaving the field commits or drops what the input method held.
    composing_ = false;
    // `QLineEdit` may emit `editingFinished` in here, so its listeners run before those of
    // `editingReleased` and already find `isComposing()` false.
    QLineEdit::focusOutEvent(event);
    // A window losing its activation or a pop-up opening keeps the field in editing.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit editingReleased();
}

bool fieldHasMarkedText(const QWidget* field) {
    if (!field)
        return false;
    if (const auto* own = qobject_cast<const SettingsTextField*>(field))
        return own->isComposing();
    return FieldCompositionWatch::shared().composing(field);
}

SettingsError SettingsError::singleCharacter() {
    return {Kind::singleCharacter,
            "Enter one printable character, or leave the field empty to disable this shortcut."};
}

SettingsError SettingsError::invalidNumber() {
    return {Kind::invalidNumber,
            "Enter a history capacity from 10 to 2000 MB, or a retention period from 1 to 365 days."};
}

namespace SettingsControls {

QWidget* row(const QString& title, QWidget* control) {
    const QString shown = KitServices::current().tr(title);
    auto* label = new QLabel(shown);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    // The label gives way before the control does.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Only the horizontal policy is fixed; the control's own vertical policy is kept.
    control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
    control->setAccessibleName(shown);
    return new ProductAdaptiveRow({label, control}, 12);
}

SettingsToggle* toggle(QObject* owner, DefaultsStore& defaults, const QString& title, const QString& key,
                       bool fallback, std::function<void()> change) {
    // Read once, when the toggle is made: a later write to the store does not move the box until
    // it is built again.
    const auto stored = defaults.object(key);
    const std::optional<bool> value = stored ? stored->boolean() : std::nullopt;
    QPointer<QObject> weakOwner(owner);
    // A plain pointer, guarded only by the weak owner, so the store must live at least as long as
    // the owner.
    DefaultsStore* store = &defaults;
    return new SettingsToggle(title, value.value_or(fallback),
                              [weakOwner, store, key, change = std::move(change)](bool on) {
                                  // The defaults belong to the owner's world: without it, nothing is written.
                                  if (weakOwner)
                                      store->set(key, DefaultsValue(on));
                                  // Runs after the write, so the closure can read the new state
                                  // back from the store.
                                  if (change)
                                      change();
                              });
}

EditingEnd editingDidEnd(QLineEdit* field, const EditingFields& fields,
                         const std::function<void(QLineEdit*, const QString& key)>& validateNumber,
                         const std::function<void(QLineEdit*, const QString& tool)>& validateShortcut) {
    if (!field)
        return EditingEnd::ignored;
    if (fieldHasMarkedText(field))
        return EditingEnd::composing;
    // Looked up by the field's address. The result is `numeric` even if no validator was passed.
    if (const auto key = fields.numericKeys.constFind(field); key != fields.numericKeys.constEnd()) {
        if (validateNumber)
            validateNumber(field, *key);
        return EditingEnd::numeric;
    }
    const QString tool = field->objectName();
    // The name alone is not enough: the register must also point at this very field. A field left
    // over from an earlier build, whose name now belongs to a newer field, is therefore ignored.
    if (const auto entry = fields.editorFields.constFind(tool);
        entry != fields.editorFields.constEnd() && entry->data() == field) {
        if (validateShortcut)
            validateShortcut(field, tool);
        return EditingEnd::editorShortcut;
    }
    return EditingEnd::ignored;
}

} // namespace SettingsControls

} // namespace zavo

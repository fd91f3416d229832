#pragma once

#include "Foundation/ZavoError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace zavo {

class ColorWell;
class DefaultsStore;

// The small controls of the settings pages and the shared editors. Each holds one closure that its own
// signal calls with the control's current value; none keeps a value beyond what the Qt control shows.
// Only the user's actions call the closure: values set in code announce nothing.

// A check box titled with the translated English key, which is also its accessible name.
class SettingsToggle : public QCheckBox {
    Q_OBJECT
public:
    SettingsToggle(const QString& title, bool value, std::function<void(bool)> changed,
                   QWidget* parent = nullptr);

    std::function<void(bool)> changed;
};

// A pop-up whose items correspond one to one, in order, to the values its closure writes. Made with the
// closure, then filled by its builder with titles that are already translated.
class SettingsPopup : public QComboBox {
    Q_OBJECT
public:
    explicit SettingsPopup(std::function<void(int)> changed, QWidget* parent = nullptr);

    void fill(const QStringList& titles, int selected);
    // An item that cannot be chosen; it stays listed.
    void setItemEnabled(int index, bool enabled);
    bool isItemEnabled(int index) const;

    std::function<void(int)> changed;
};

// Two arrows that step a value within bounds; the builder configures it.
class SettingsStepper : public QWidget {
    Q_OBJECT
public:
    explicit SettingsStepper(std::function<void(double)> changed, QWidget* parent = nullptr);

    void configure(double minimum, double maximum, double increment, double value);
    double value() const { return value_; }
    void setValue(double value);
    // One step up (1) or down (-1), as the arrows do; a step that changes nothing announces nothing.
    void step(int direction);

    std::function<void(double)> changed;

private:
    double minimum_ = 0;
    double maximum_ = 100;
    double increment_ = 1;
    double value_ = 0;
};

// What a colour well runs when the user picks a colour. The well owns it, so it lives exactly as long
// as the well.
class SettingsColorAction : public QObject {
    Q_OBJECT
public:
    SettingsColorAction(ColorWell* well, std::function<void()> action);

    std::function<void()> action;
};

// A text field that knows whether an input method is composing in it (Qt keeps its pre-edit text to
// itself). Being edited means having the keyboard.
class SettingsTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit SettingsTextField(QWidget* parent = nullptr);

    bool isComposing() const { return composing_; }
    bool isBeingEdited() const { return hasFocus(); }

signals:
    // The keyboard went to another control of the window: the field is no longer being edited. Unlike
    // `editingFinished`, this comes also when nothing was typed since Return ended the last editing.
    void editingReleased();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool composing_ = false;
};

// True while an input method composes in `field`: a settings field says so itself, any other field is
// asked of the application's composition watch.
bool fieldHasMarkedText(const QWidget* field);

// The error of the settings page; the message is the English text shown through the error report.
class SettingsError : public ZavoError {
public:
    enum class Kind { singleCharacter, invalidNumber };

    static SettingsError singleCharacter();
    static SettingsError invalidNumber();

    Kind kind() const { return kind_; }

private:
    SettingsError(Kind kind, std::string message) : ZavoError(std::move(message)), kind_(kind) {}
    Kind kind_;
};

namespace SettingsControls {

// A labelled row: the translated title in a wrapping 13-pixel label, then the control, side by side
// while they fit and stacked otherwise (spacing 12). The control keeps its natural width and takes the
// translated title as its accessible name.
QWidget* row(const QString& title, QWidget* control);

// A toggle bound to a Boolean of the user defaults: it shows the Boolean stored under `key` (the
// fallback when the key is missing or holds no Boolean); flipping it stores the new state under the key
// and then runs `change`. The owner is held weakly: once it is gone, a flip only runs `change`.
SettingsToggle* toggle(QObject* owner, DefaultsStore& defaults, const QString& title, const QString& key,
                       bool fallback, std::function<void()> change = {});

// The page's registers of the fields whose editing end is validated.
struct EditingFields {
    // Numeric fields and the defaults key each edits.
    QHash<const QLineEdit*, QString> numericKeys;
    // Editor tool shortcut fields by the tool's raw value; a field's object name is that raw value.
    QHash<QString, QPointer<QLineEdit>> editorFields;
};

enum class EditingEnd { composing, numeric, editorShortcut, ignored };

// Where the end of editing of `field` goes: a field still composing is left alone; a numeric field is
// validated as a number, an editor field that is registered under its own name as a shortcut; any other
// field is ignored. Returns what was done.
EditingEnd editingDidEnd(QLineEdit* field, const EditingFields& fields,
                         const std::function<void(QLineEdit*, const QString& key)>& validateNumber,
                         const std::function<void(QLineEdit*, const QString& tool)>& validateShortcut);

} // namespace SettingsControls

} // namespace zavo

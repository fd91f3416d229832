#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace zavo {

// Binds the many controls of a style panel to one apply function, so every change applies live: text
// fields are checked on each keystroke and marked when refused, keep the keyboard while refused, and
// go back to the applied value on Escape; other controls apply when they change. One apply runs at a
// time: changes that the apply itself makes to the controls never start a second one.
class StyleLiveInputBinding : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<bool()>;
    // The message for a field's text, none when it is acceptable.
    using Validate = std::function<std::optional<QString>(QLineEdit*)>;
    // The text of the value applied for a field.
    using Current = std::function<QString(QLineEdit*)>;

    // Owned by `owner` (the panel view that keeps it alive).
    StyleLiveInputBinding(QObject* owner, const QList<QWidget*>& controls, Apply apply, Validate validate,
                          Current current);

    bool isUpdating() const { return updating_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void guardedApply();
    // Marks a field by its validity; true when valid.
    bool feedback(QLineEdit* field);

    Apply apply_;
    Validate validate_;
    Current current_;
    bool updating_ = false;
    QVector<QPointer<QLineEdit>> composing_;
};

// The "Show text action bar" checkbox of the style panel; every such checkbox follows the preference.
QCheckBox* textEditingToolbarPreferenceControl();

} // namespace zavo

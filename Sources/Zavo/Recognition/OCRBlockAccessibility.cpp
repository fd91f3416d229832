/*
 * Lets assistive technology read the names, help and values that the chips and value labels hold.
 * Qt passes an object to the factory, which wraps the two known widget classes and declines
 * anything else. The wrappers keep no copies: they read the widget at each query, so a changed
 * text or check state shows up in the next answer.
 */
#include "Recognition/OCRBlockAccessibility.h"

#include "Recognition/OCRBlockButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zavo {

namespace {

// A chip: a toggle button named by its text, with the page's help and "Selected"/"Not selected".
class ChipInterface : public QAccessibleWidget {
public:
    explicit ChipInterface(OCRBlockButton* chip) : QAccessibleWidget(chip, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override {
        const auto* chip = static_cast<const OCRBlockButton*>(widget());
        switch (kind) {
        case QAccessible::Name:
            return chip->accessibleName();
        case QAccessible::Help:
        case QAccessible::Description:
            return chip->accessibleHelp();
        case QAccessible::Value:
            return chip->accessibleValue();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // The general widget state says nothing about toggling, so the checkable and checked flags are
    // added from the button itself.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* chip = static_cast<const OCRBlockButton*>(widget());
        state.checkable = true;
        state.checked = chip->isChecked();
        return state;
    }
};

class ValueLabelInterface : public QAccessibleWidget {
public:
    explicit ValueLabelInterface(OCRValueLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const auto* label = static_cast<const OCRValueLabel*>(widget());
        // An empty accessible name is returned as empty, with no fallback to the label's shown
        // text.
        if (kind == QAccessible::Name)
            return label->accessibleName();
        if (kind == QAccessible::Value)
            return label->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
};

// Returning null lets Qt go on to other factories; a returned interface is owned by Qt's
// accessibility cache.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* chip = qobject_cast<OCRBlockButton*>(object))
        return new ChipInterface(chip);
    if (auto* label = qobject_cast<OCRValueLabel*>(object))
        return new ValueLabelInterface(label);
    return nullptr;
}

} // namespace

void OCRValueLabel::setAccessibleValue(const QString& value) {
    if (value == value_)
        return;
    // Stored before the event goes out, because a client may read the value back through
    // ValueLabelInterface while handling it.
    value_ = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void installOCRBlockAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace zavo

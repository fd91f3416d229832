#pragma once

#include "Kit/KitServices.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace zavo {

// Fields and pop-ups take the width of what they show, up to 240 points; only the first 128 UTF-16 code
// units of a text are measured, so a pasted essay cannot widen a property bar.
struct PropertyControlContentWidth {
    static constexpr int maximumWidth = 240;
    static constexpr int measuredUnits = 128;

    // The measured part of a text: its first 128 UTF-16 units, a surrogate pair cut in half replaced.
    static QString measuredText(const QString& text);
    static int text(const QString& text, const QFont& font);
    // The larger of the minimum, the padded text width and what the field itself needs, at most 240.
    static int field(const QLineEdit* field, int minimumWidth, int horizontalPadding);
    // The width a pop-up needs for its selected title, 44 to 240.
    static int popup(const QComboBox* popup);
};

// Keeps a text field at its content width while it lives, following typing, values set in code and font
// changes. A second call on the same field changes nothing; a fixed width it had before is released.
void sizePropertyFieldToContents(QLineEdit* field, int minimumWidth, int horizontalPadding);

// The up and down arrows of a stepper, stacked in `owner`: each press calls `step` with +1 or -1.
void addStepperArrows(QWidget& owner, std::function<void(int direction)> step);

// The object that keeps a field sized; owned by the field.
class PropertyFieldContentSizer : public QObject {
    Q_OBJECT
public:
    PropertyFieldContentSizer(QLineEdit* field, int minimumWidth, int horizontalPadding);
    void refresh();
    int width() const { return width_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> field_;
    int minimumWidth_;
    int horizontalPadding_;
    int width_ = -1;
};

// A pop-up button as wide as its selected title, resizing when the selection or its title changes.
class ContentSizedPropertyPopup : public QComboBox {
    Q_OBJECT
public:
    explicit ContentSizedPropertyPopup(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    virtual int contentWidth() const { return PropertyControlContentWidth::popup(this); }

protected:
    void refreshContentWidth();
};

// One step of a number control, as a pure rule.
struct NumberStep {
    enum class Outcome { stepped, refused, ignored };
    Outcome outcome = Outcome::ignored;
    double value = 0;

    // `refused` (a beep) when the value already lies beyond the bound it would move past; `ignored`
    // without a direction or a finite value; otherwise the stepped value kept within the bounds.
    static NumberStep apply(double value, int direction, double minimum, double maximum, double increment);
};

// A numeric field with a stepper beside it. The stepper follows the field's enabled state; a step ends
// any typing first and refuses during an input-method composition.
class ProductNumberControl : public QWidget {
    Q_OBJECT
public:
    // Throws KitError when a bound or the increment is not a finite number, or the minimum exceeds the
    // maximum.
    ProductNumberControl(QLineEdit* field, double minimum, double maximum, double increment,
                         std::function<void()> changed = {}, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QWidget* stepper() const { return stepper_; }
    // Steps by `direction` (-1 or 1), as the stepper's arrows do.
    void adjust(int direction);

signals:
    void beeped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beep();

    QLineEdit* field_;
    QWidget* stepper_;
    double minimum_;
    double maximum_;
    double increment_;
    std::function<void()> changed_;
    bool composing_ = false;
};

} // namespace zavo

/*
 * Applies a value while it is being typed and shows a refusal in the field itself. Each user edit
 * goes through apply(), which compares the text with the current value, validates it and then
 * calls the change. Model notices go through refresh(), which brings the current value back unless
 * the field is in use.
 */
#include "Properties/ImmediateParameterField.h"

#include "Canvas/PropertyCanvasAccess.h"
#include "Canvas/PropertyValueText.h"
#include "Editing/SceneModel.h"
#include "Kit/KitServices.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zavo {

ImmediateParameterField::ImmediateParameterField(SceneModel& model, CanvasView* canvas, Current current,
                                                 Validate validate, Change change, QWidget* parent)
    : PropertyTextField(canvas, parent), current_(std::move(current)), validate_(std::move(validate)),
      change_(std::move(change)) {
    // textEdited reports only the user's edits, so the setText() calls in refresh() and
    // restoreApplied() do not apply anything.
    connect(this, &QLineEdit::textEdited, this, [this] { apply(false); });
    observe(SceneModel::taskSceneDidChange, &model, [this] { refresh(); });
    observe(SceneModel::annotationStyleChanged, &model, [this] { refresh(); });
    refresh();
}

bool ImmediateParameterField::same(const QString& a, const QString& b) {
    // The number grammar of the style fields, on the texts as they stand.
    auto whole = [](const QString& text) -> std::optional<double> {
        // Text with outer spaces falls back to the plain comparison, so " 5" is not the same as
        // "5".
        if (text != text.trimmed())
            return std::nullopt;
        return propertyText::parseNumber(text);
    };
    const std::optional<double> x = whole(a);
    const std::optional<double> y = whole(b);
    if (x && y)
        return *x == *y;
    return a == b;
}

void ImmediateParameterField::apply(bool beepOnRefusal) {
    if (changing_ || isComposing() || propertyCanvas::hasMarkedFieldText(canvas_))
        return;
    const QString typed = text();
    if (same(typed, current_())) {
        showPlainLook();
        return;
    }
    if (const std::optional<QString> message = validate_(typed)) {
        showErrorLook(*message);
        if (beepOnRefusal)
            beep();
        return;
    }
    // The change can set off the model notices observed above; the flag keeps their refresh() from
    // replacing the text halfway.
    changing_ = true;
    const bool applied = change_(typed);
    changing_ = false;
    if (applied) {
        showPlainLook();
    } else {
        showErrorLook(KitServices::current().tr(QStringLiteral("Unable to complete")));
        if (beepOnRefusal)
            beep();
    }
}

void ImmediateParameterField::refresh() {
    if (changing_ || isBeingEdited() || isComposing() || propertyCanvas::hasMarkedFieldText(canvas_))
        return;
    const QString present = current_();
    if (present != text())
        setText(present);
    showPlainLook();
}

bool ImmediateParameterField::refusesLeaving() {
    const QString typed = text();
    if (same(typed, current_()))
        return false;
    const std::optional<QString> message = validate_(typed);
    if (!message)
        return false;
    showErrorLook(*message);
    beep();
    return true;
}

bool ImmediateParameterField::restoreApplied() {
    setText(current_());
    showPlainLook();
    return true;
}

void ImmediateParameterField::editingEnded() {
    // Applying comes first, because refresh() would overwrite typed text that has not been applied
    // yet.
    apply(false);
    refresh();
}

} // namespace zavo

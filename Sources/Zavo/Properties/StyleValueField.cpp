/*
 * Keeps a text field and one number of the shown style in step. The number is read from the style,
 * multiplied into the unit the user sees and displayed; typed text goes the other way, through a
 * check and a division, and is written back as part of the whole style. Typing applies quietly,
 * while Return and the end of editing take the same path with a beep on refusal. Style and scene
 * changes refresh the text, except while the user is typing or composing.
 */
#include "Properties/StyleValueField.h"

#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Editing/SceneModel.h"
#include "Kit/KitServices.h"

namespace zavo {

StyleValueField::StyleValueField(SceneModel& model, CanvasView* canvas, StyleValueKind kind, QWidget* parent)
    : PropertyTextField(canvas, parent), model_(model), kind_(kind) {
    setAccessibleName(KitServices::current().tr(QString::fromLatin1(styleValueKindInfo(kind).label)));
    refresh();
    // This signal comes only from the user's typing and not from `setText`, so a refresh cannot
    // set off another edit.
    connect(this, &QLineEdit::textEdited, this, [this] { processValue(false); });
    observe(SceneModel::annotationStyleChanged, &model_, [this] { refresh(); });
    observe(SceneModel::taskSceneDidChange, &model_, [this] { refresh(); });
}

// With a scale of 2, a stored width of 3 is shown as 6; an opacity of 0.35 is shown as 35 whatever
// the scale.
std::optional<double> StyleValueField::appliedValue() const {
    const InkStyle style = propertyInkStyle(model_, canvas_);
    const double scale = model_.stylePixelScale();
    switch (kind_) {
    case StyleValueKind::fontSize:
        return style.fontSize * scale;
    case StyleValueKind::lineWidth:
        return style.width * scale;
    case StyleValueKind::mosaicBlockSize:
        return style.mosaicBlockSize * scale;
    case StyleValueKind::opacity:
        return style.opacity * 100;
    }
    return std::nullopt;
}

// The applied value is compared before the range, so a style already outside the range does not
// turn its own display into an error. If 12.3456 is displayed as 12.35, typing 12.35 gives back
// the exact 12.3456.
std::optional<double> StyleValueField::validValue(const QString& text) const {
    const std::optional<double> number = propertyText::parseNumber(text);
    if (!number)
        return std::nullopt;
    if (const std::optional<double> applied = appliedValue()) {
        // Re-typing what the field displays is never a change, even when the display is rounded.
        if (*number == *applied)
            return applied;
        if (propertyText::parseNumber(propertyText::displayed(*applied)) == number)
            return applied;
    }
    const StyleValueKindInfo info = styleValueKindInfo(kind_);
    if (*number < info.minimum || *number > info.maximum)
        return std::nullopt;
    return number;
}

void StyleValueField::refresh() {
    // Runs before the early return, so the companion follows the style even while this field keeps
    // a half-typed text.
    if (refreshCompanion)
        refreshCompanion();
    if (isBeingEdited() || isComposing() || propertyCanvas::hasMarkedFieldText(canvas_))
        return;
    if (const std::optional<double> applied = appliedValue()) {
        setText(propertyText::displayed(*applied));
        refreshDraft();
    }
}

void StyleValueField::refreshDraft() {
    if (validValue(text()))
        showPlainLook();
    else
        showInvalidDraft(text());
}

void StyleValueField::showInvalidDraft(const QString& text) {
    const KitServices& kit = KitServices::current();
    if (propertyText::parseNumber(text)) {
        const StyleValueKindInfo info = styleValueKindInfo(kind_);
        showErrorLook(
            propertyText::rangeMessage(kit.tr(QStringLiteral("Allowed range")), info.minimum, info.maximum));
    } else {
        showErrorLook(kit.tr(QStringLiteral("Enter a valid number.")));
    }
}

void StyleValueField::processValue(bool beepOnRefusal) {
    if (isComposing() || propertyCanvas::hasMarkedFieldText(canvas_))
        return;
    if (interactionBegan)
        interactionBegan();
    const QString typed = text();
    const std::optional<double> value = validValue(typed);
    if (!canvas_ || !value) {
        showInvalidDraft(typed);
        if (beepOnRefusal)
            beep();
        return;
    }
    // Leaves the style alone when nothing changed. The end of editing processes a text that the
    // last keystroke has usually applied already, and would otherwise apply it again.
    if (value == appliedValue()) {
        showPlainLook();
        return;
    }
    // Starts from the style as it is now and changes one number, so the others keep their current
    // values. The division undoes the scaling of the display: 6 at a scale of 2 is stored as 3.
    InkStyle style = propertyInkStyle(model_, canvas_);
    const double scale = model_.stylePixelScale();
    switch (kind_) {
    case StyleValueKind::fontSize:
        style.fontSize = *value / scale;
        break;
    case StyleValueKind::lineWidth:
        style.width = *value / scale;
        break;
    case StyleValueKind::mosaicBlockSize:
        style.mosaicBlockSize = *value / scale;
        break;
    case StyleValueKind::opacity:
        style.opacity = *value / 100;
        break;
    }
    if (propertyCanvas::updateEditingStyle(*canvas_, style)) {
        showPlainLook();
        if (refreshCompanion)
            refreshCompanion();
    } else {
        // The typed text stays in the field, so it can be applied again later.
        showRefusalHint(KitServices::current().tr(QStringLiteral("Finish composing text first")));
        if (beepOnRefusal)
            beep();
    }
}

// True keeps the keyboard in the field; the text is judged by the same check that decides whether
// it can be applied.
bool StyleValueField::refusesLeaving() {
    if (validValue(text()))
        return false;
    showInvalidDraft(text());
    beep();
    return true;
}

bool StyleValueField::restoreApplied() {
    const std::optional<double> applied = appliedValue();
    if (!applied)
        return false;
    setText(propertyText::displayed(*applied));
    // Judges the restored text anew, which clears an error look left by the refused one.
    refreshDraft();
    return true;
}

void StyleValueField::editingEnded() {
    // Return and the end of editing apply like the action of the field, beeping on refusal.
    processValue(true);
    refresh();
}

} // namespace zavo

/*
 * Runs the commands that put a whole style on the task at once or store one, and keeps the panel's
 * controls in step with the result. Each command first ends typing in the focused field and then
 * checks that the panel may still act, in that order, because ending the typing can itself apply a
 * value. Applying a preset changes the task first and then copies the preset into the controls,
 * while restoring defaults fills the controls first and lets the panel apply them. Saving reads
 * the stored set again, adds the panel's style and writes the set back before the menu changes.
 */
#include "Properties/StylePanelPresets.h"

#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Canvas/PropertyValueText.h"
#include "Document/InkColorHex.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Kit/ProductPage.h"
#include "Properties/PropertyControls.h"
#include "Properties/StylePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {
namespace {

// A slider holds whole numbers, so fractions are kept in hundredths: an opacity of 0.35 sits at 35
// and a width of 2.5 at 250.
constexpr double sliderScale = 100;

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// The name dialog: "Preset name" with an empty field, then "Save" and "Cancel".
std::optional<QString> askName() {
    QDialog dialog;
    dialog.setWindowTitle(localized(QStringLiteral("Save preset…")));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(localized(QStringLiteral("Preset name"))));
    auto* field = new QLineEdit;
    field->setFixedSize(260, 28);
    field->setAccessibleName(localized(QStringLiteral("Preset name")));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(localized(QStringLiteral("Save")), QDialogButtonBox::AcceptRole);
    buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog lives on the stack, so the typed text must be copied out before this function
    // returns. A blank name is not refused here; the save command checks for it.
    const int answer = ProductNativeModalPresentation::withModal(&dialog, [&] { return dialog.exec(); });
    if (answer != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

} // namespace

// The panel is the parent and so owns this object, which makes the plain reference last long
// enough. Whether a canvas was given is recorded now, because the panel's guarded pointer turns
// null when the canvas goes and would then look like a panel opened without one.
StylePanelPresets::StylePanelPresets(StylePanel& panel)
    : QObject(&panel), panel_(panel), openedWithHost_(panel.canvas_ != nullptr) {
    bool failed = false;
    presets_ = loadStored(failed);
    // A damaged or oversized stored set opens the panel with no presets; it is left as it is.
    // Told once the opener has given the panel its toast.
    if (failed)
        QTimer::singleShot(0, this, [this] {
            if (panel_.toast)
                panel_.toast(localized(QStringLiteral("Unable to complete")));
        });
}

// A failed load and an empty set both return no presets, and only `failed` tells them apart.
// Callers must look at it before writing anything back, or a stored set that could not be read
// would be replaced.
stylePresets::Presets StylePanelPresets::loadStored(bool& failed) const {
    failed = false;
    try {
        return StylePreferencesStore(panel_.model_.defaults(), StylePreferencesStore::Kind::stylePresets)
            .load();
    } catch (const std::exception&) {
        failed = true;
        return {};
    }
}

// The menu exists only after this runs; until then filling it does nothing and applying a preset
// returns early.
QWidget* StylePanelPresets::section() {
    menu_ = new ContentSizedPropertyPopup;
    menu_->setObjectName(QStringLiteral("style-presets"));
    fillMenu();
    auto* apply = new ActionButton(QStringLiteral("Apply preset"), QString(), [this] { applyPreset(); });
    apply->setObjectName(QStringLiteral("style-apply-preset"));
    auto* save = new ActionButton(QStringLiteral("Save preset…"), QString(), [this] { savePreset(); });
    save->setObjectName(QStringLiteral("style-save-preset"));
    QWidget* content = stack({panelRow({menu_, apply}), save}, true, 12);
    QWidget* result = productSection(placeholderTitle, std::nullopt, content);
    result->setObjectName(QStringLiteral("style-presets-section"));
    return result;
}

ActionButton* StylePanelPresets::restoreButton() {
    ActionButton* button =
        commandTextButton(QStringLiteral("Restore defaults"), QStringLiteral("zavo.reset-initial"),
                          [this] { restoreDefaults(); });
    button->setObjectName(QStringLiteral("style-restore-defaults"));
    return button;
}

// Entry 0 is the title and carries no data, while each preset carries its name as data. Refilling
// selects the title again, so after a save no preset is chosen.
void StylePanelPresets::fillMenu() {
    if (!menu_)
        return;
    menu_->clear();
    menu_->addItem(localized(placeholderTitle));
    for (const QString& name : stylePresets::sortedNames(presets_))
        menu_->addItem(name, name);
    menu_->setCurrentIndex(0);
}

// The panel's can-apply rule for whole-style commands: a current panel, no composition anywhere in the
// task, and a canvas that is idle or editing a text.
bool StylePanelPresets::canApply() const {
    if (!panel_.isCurrent())
        return false;
    CanvasView* canvas = panel_.canvas_;
    // Without a canvas the commands work only if the panel was opened that way; a canvas that has
    // since gone stops them.
    if (!canvas)
        return !openedWithHost_;
    // The canvas counts compositions in the panel's own fields too: the panel is one of its input windows.
    if (propertyCanvas::hasMarkedFieldText(canvas))
        return false;
    const bool editing = propertyCanvas::hasTextEditor(canvas);
    if (!canvas->selectionMode() && !editing && !canvas->gestureIsCurrent() &&
        !canvas->hasPendingPropertyField())
        return true;
    // Reached with a text editor open, which is allowed, or with a canvas busy in some other way,
    // which is not.
    return editing;
}

// Only an editable line edit holds typed text that still needs committing. With the focus on
// anything else, or on a read-only or disabled field, there is nothing to do and the command may
// go on.
bool StylePanelPresets::commitFields() {
    QWidget* field = panel_.window()->focusWidget();
    auto* line = qobject_cast<QLineEdit*>(field);
    if (!line || line->isReadOnly() || !line->isEnabled())
        return true;
    if (panel_.canvas_ && propertyCanvas::hasMarkedFieldText(panel_.canvas_))
        return false;
    // Leaving the field runs its action, which applies or marks the typed value.
    line->clearFocus();
    // A field that refuses its value can take the focus back; the command must then stop rather
    // than work with a refused text.
    return panel_.window()->focusWidget() != line;
}

// Entry 0 stands for an empty font name, so the search starts at 1. A name not in the list is
// added at the end, since otherwise the panel could not show a preset's font; the next call with
// that name finds the added entry.
void StylePanelPresets::showFont(const QString& fontName) {
    QComboBox* font = panel_.font_;
    if (fontName.isEmpty()) {
        font->setCurrentIndex(0);
        return;
    }
    for (int i = 1; i < font->count(); ++i) {
        if (font->itemText(i) == fontName) {
            font->setCurrentIndex(i);
            return;
        }
    }
    font->addItem(fontName);
    font->setCurrentIndex(font->count() - 1);
}

void StylePanelPresets::applyPreset() {
    if (!commitFields() || !canApply() || !menu_)
        return;
    const QVariant chosen = menu_->currentData();
    if (menu_->currentIndex() <= 0 || !chosen.isValid())
        return;
    const auto found = presets_.find(chosen.toString());
    if (found == presets_.end())
        return;
    // Two copies are needed: `preset` stays in panel units for the controls, and `next` is
    // converted to the model's units.
    const InkStyle preset = found->second;
    InkStyle next = preset;
    // With a scale of 2, a preset width of 6 goes to the model as 3. Opacities and colours do not
    // depend on the scale and stay as they are.
    const double s = panel_.model_.stylePixelScale();
    next.width /= s;
    next.fontSize /= s;
    next.decorationScale /= s;
    next.mosaicBlockSize /= s;
    next.usesPixelMetrics = true;
    // The task is changed before any control. If the canvas refuses, the command ends here and the
    // panel still shows the style it had.
    if (CanvasView* canvas = panel_.canvas_) {
        if (!propertyCanvas::updateEditingStyle(*canvas, next))
            return;
        // Takes over the revision that this change led to, so the panel does not mistake its own
        // edit for the task having moved on.
        panel_.revision_ = canvas->currentRevision();
    } else {
        panel_.model_.updateStyle(next);
    }
    panel_.panelStyle_ = preset;

    StylePanel& p = panel_;
    // Setting the sliders below must not emit their change signals, because the whole style is
    // already applied. The blockers last until the end of the function.
    const QSignalBlocker blockOpacity(p.opacity_);
    const QSignalBlocker blockOutlineOpacity(p.outlineOpacity_);
    const QSignalBlocker blockWidth(p.lineWidth_);
    p.bold_->setChecked(preset.bold);
    p.italic_->setChecked(preset.italic);
    p.hex_->setText(hexString(preset.color));
    p.opacity_->setValue(int(std::round(preset.color.a * sliderScale)));
    p.outlineWellColor_ = preset.outlineColor;
    StylePanel::showWellColor(p.outlineWell_, preset.outlineColor);
    p.outlineHex_->setText(hexString(preset.outlineColor));
    p.outlineOpacity_->setValue(int(std::round(preset.outlineColor.a * sliderScale)));
    p.outlineWidth_->setText(propertyText::shortest(preset.outlineWidth));
    p.fillColor_ = preset.color;
    StylePanel::showWellColor(p.fillWell_, preset.color);
    // The range has to be set before the value, since a slider clamps to its range. It normally
    // spans 1 to 100 and stretches for a preset outside that: a width of 150 gives 100 to 15000 in
    // slider steps, and a width of 0.5 gives 50 to 10000.
    p.lineWidth_->setRange(int(std::round(std::min(preset.width, 1.0) * sliderScale)),
                           int(std::round(std::max(preset.width, 100.0) * sliderScale)));
    p.lineWidth_->setValue(int(std::round(preset.width * sliderScale)));
    p.fontSize_->setText(propertyText::shortest(preset.fontSize));
    p.outline_->setChecked(preset.outline);
    p.background_->setChecked(preset.textBackgroundEnabled);
    p.backgroundColor_ = preset.textBackgroundColor;
    StylePanel::showWellColor(p.backgroundWell_, preset.textBackgroundColor);
    p.backgroundOpacity_->setText(propertyText::shortest(preset.textBackgroundOpacity * 100));
    p.backgroundPadding_->setText(propertyText::shortest(preset.textBackgroundPadding));
    showFont(preset.fontName);
    p.refreshDetails();
}

// The values are checked last and before the name is asked for, so nobody types a name for a style
// that is then refused. Cancelling and a blank name both end the command without a notice.
void StylePanelPresets::savePreset() {
    if (!commitFields() || !canApply() || !panel_.acceptedForCommand())
        return;
    const std::optional<QString> typed = namePrompt ? namePrompt() : askName();
    if (!typed || stylePresets::isBlankPanelName(*typed))
        return;
    auto unable = [this] {
        if (panel_.toast)
            panel_.toast(localized(QStringLiteral("Unable to complete")));
    };
    bool failed = false;
    // Reads the shared set again instead of using the panel's copy, so presets stored since the
    // panel opened are not lost when the whole set is written.
    stylePresets::Presets stored = loadStored(failed);
    if (failed)
        return unable();
    // Stored in panel units and under the name exactly as typed: "a " and "a" are two presets.
    stored.insert_or_assign(*typed, panel_.builtStyle());
    try {
        StylePreferencesStore(panel_.model_.defaults(), StylePreferencesStore::Kind::stylePresets)
            .save(stored);
    } catch (const std::exception&) {
        return unable();
    }
    // Runs only after the write succeeded, so the menu never offers a new preset that was not
    // stored.
    presets_ = std::move(stored);
    fillMenu();
}

// The tool whose factory style is used is text if a text editor was open when the panel opened,
// else that of a selected mark, else the model's current tool.
void StylePanelPresets::restoreDefaults() {
    if (!commitFields() || !canApply())
        return;
    StylePanel& p = panel_;
    Tool tool = p.model_.tool();
    if (p.hadTextEditor_) {
        tool = Tool::text;
    } else if (!p.selection_.isEmpty()) {
        bool found = false;
        // The selection is an unordered set, so the layer order decides: the first selected mark
        // found in it gives the tool. If no selected mark is in the scene any more, the model's
        // tool stays.
        for (const QUuid& id : p.model_.scene().layerOrder()) {
            if (!p.selection_.contains(id))
                continue;
            for (const Mark& mark : p.model_.scene().marks()) {
                if (mark.id == id) {
                    tool = mark.tool;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    const InkStyle factory = stylePresets::factoryStyle(tool);
    const QSignalBlocker blockOpacity(p.opacity_);
    const QSignalBlocker blockOutlineOpacity(p.outlineOpacity_);
    const QSignalBlocker blockWidth(p.lineWidth_);
    // A panel for the text background alone leaves all other controls and its base style
    // untouched; only the background values further down are reset.
    if (!p.backgroundOnly_) {
        p.panelStyle_ = factory;
        p.fillColor_ = factory.color;
        StylePanel::showWellColor(p.fillWell_, factory.color);
        p.hex_->setText(hexString(factory.color));
        p.opacity_->setValue(int(std::round(factory.color.a * sliderScale)));
        {
            // The checkbox is silenced while it is cleared, so the hex row is hidden by hand
            // below.
            const QSignalBlocker blockCustom(p.customColor_);
            p.customColor_->setChecked(false);
        }
        p.hexRow_->setVisible(false);
        p.lineWidth_->setRange(int(std::round(std::min(factory.width, 1.0) * sliderScale)),
                               int(std::round(std::max(factory.width, 100.0) * sliderScale)));
        p.lineWidth_->setValue(int(std::round(factory.width * sliderScale)));
        p.fontSize_->setText(propertyText::displayed(factory.fontSize));
        showFont(QString());
        p.bold_->setChecked(factory.bold);
        p.italic_->setChecked(factory.italic);
        p.outline_->setChecked(factory.outline);
        p.outlineWellColor_ = factory.outlineColor;
        StylePanel::showWellColor(p.outlineWell_, factory.outlineColor);
        p.outlineHex_->setText(hexString(factory.outlineColor));
        p.outlineOpacity_->setValue(int(std::round(factory.outlineColor.a * sliderScale)));
        p.outlineWidth_->setText(propertyText::displayed(factory.outlineWidth));
    }
    p.background_->setChecked(factory.textBackgroundEnabled);
    p.backgroundColor_ = factory.textBackgroundColor;
    StylePanel::showWellColor(p.backgroundWell_, factory.textBackgroundColor);
    p.backgroundOpacity_->setText(propertyText::displayed(factory.textBackgroundOpacity * 100));
    p.backgroundPadding_->setText(propertyText::displayed(factory.textBackgroundPadding));
    p.refreshDetails();
    // Must come last, because the panel builds the style from the controls set above.
    p.apply();
}

} // namespace zavo

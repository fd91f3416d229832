/*
 * Lets the user pick a stored style preset and rename it, delete it, or make a new one from the
 * text tool's style. Each command takes its name from the list or the name field, loads the stored
 * set, changes that copy and saves it. Only after a successful save does the copy replace
 * `presets_`, and refresh() then rebuilds the list from it. Failures on the way go to the service
 * callbacks and leave the shown set as it was.
 */
#include "Presets/StylePresetsWindow.h"

#include "Canvas/PropertyValueText.h"
#include "Document/InkColorHex.h"
#include "Editing/StylePreferencesStore.h"
#include "Editing/ToolStyles.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Kit/ProductPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace zavo {
namespace {

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

StylePreferencesStore presetStore(DefaultsStore& defaults) {
    return StylePreferencesStore(defaults, StylePreferencesStore::Kind::stylePresets);
}

// Cancel is the default button, so a stray Enter keeps the preset. Only a click on Delete itself
// counts as a yes; closing the box in another way gives false.
bool askDeletion(QWidget* window, const QString& name) {
    QMessageBox box(window);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(localized(QStringLiteral("Delete preset?")));
    box.setInformativeText(name + QLatin1Char('\n') +
                           localized(QStringLiteral("Existing annotations and their styles are kept.")));
    QPushButton* cancel = box.addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* remove = box.addButton(localized(QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    box.setDefaultButton(cancel);
    ProductNativeModalPresentation::withModal(&box, [&] { return box.exec(); });
    return box.clickedButton() == remove;
}

} // namespace

StylePresetsWindow::StylePresetsWindow(DefaultsStore& defaults, Services services, QWidget* parent)
    : QWidget(parent, Qt::Window), defaults_(defaults), services_(std::move(services)) {
    // Read directly and not through load(), because here the exception has to leave the
    // constructor.
    presets_ = presetStore(defaults_).load();
    setWindowTitle(localized(QStringLiteral("Custom style presets")));
    resize(590, 380);

    list_ = new QComboBox;
    list_->setObjectName(QStringLiteral("style-presets-list"));
    // `activated` comes only from a choice by the user. The index changes made inside refresh() do
    // not raise it, so refresh() cannot call itself through this connection.
    connect(list_, &QComboBox::activated, this, [this] { refresh(); });
    detail_ = new QLabel;
    detail_->setObjectName(QStringLiteral("style-presets-detail"));
    detail_->setWordWrap(true);
    QFont small = detail_->font();
    small.setPointSizeF(12);
    detail_->setFont(small);
    detail_->setForegroundRole(QPalette::PlaceholderText);
    auto* caption = new QLabel(localized(QStringLiteral("Preset name")));
    QFont label = caption->font();
    label.setPointSizeF(13);
    caption->setFont(label);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("style-presets-name"));
    name_->setAccessibleName(localized(QStringLiteral("Preset name")));
    name_->setMinimumWidth(240);
    name_->installEventFilter(this);

    // The buttons hold the window only through their own lifetime: they die with it.
    ActionButton* rename = commandTextButton(QStringLiteral("Rename preset"), QStringLiteral("pencil"),
                                             [this] { renamePreset(); });
    rename->setObjectName(QStringLiteral("style-presets-rename"));
    ActionButton* remove = commandTextButton(QStringLiteral("Delete preset…"), QStringLiteral("trash"),
                                             [this] { deletePreset(); });
    remove->setObjectName(QStringLiteral("style-presets-delete"));
    ActionButton* saveDefaults =
        commandTextButton(QStringLiteral("Save future text defaults as preset"), QStringLiteral("bookmark"),
                          [this] { saveTextDefaults(); });
    saveDefaults->setObjectName(QStringLiteral("style-presets-save-defaults"));

    // The stretch at the end takes the spare width, so the views stay together at the left.
    auto row = [](const QList<QWidget*>& views) {
        auto* result = new QWidget;
        auto* layout = new QHBoxLayout(result);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (QWidget* view : views)
            layout->addWidget(view, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        return result;
    };
    QWidget* content =
        stack({list_, detail_, row({caption, name_}), row({rename, remove}), saveDefaults}, true, 16);
    QWidget* section = productSection(QStringLiteral("Custom style presets"), std::nullopt, content);
    pin(section, this, 18);
    refresh();
}

// Composed text that is not yet committed arrives as the preedit string, and an empty one means
// the composition ended. The event is only watched here and still reaches the name field.
bool StylePresetsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::InputMethod)
        composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    return QWidget::eventFilter(watched, event);
}

void StylePresetsWindow::toast(const QString& key) const {
    if (services_.toast)
        services_.toast(key);
}

// Row 0 is the heading and -1 means no row, so neither names a preset. The name is read from the
// item's data, not from its visible text.
std::optional<QString> StylePresetsWindow::selectedName() const {
    if (list_->currentIndex() <= 0)
        return std::nullopt;
    return list_->currentData().toString();
}

void StylePresetsWindow::refresh(const std::optional<QString>& select) {
    // The wanted name must be taken before the list is cleared, since clearing also drops the
    // selection.
    std::optional<QString> wanted = select;
    if (!wanted)
        wanted = selectedName();
    list_->clear();
    list_->addItem(localized(QStringLiteral("Style presets")));
    for (const QString& name : stylePresets::sortedNames(presets_))
        list_->addItem(name, name);
    std::optional<QString> shown;
    if (wanted) {
        // findData() gives -1 for a name that is no longer there, and row 0 is the heading, so
        // only an index above 0 is a match. Without a match the name field keeps what was typed.
        if (const int index = list_->findData(*wanted); index > 0) {
            list_->setCurrentIndex(index);
            name_->setText(*wanted);
            shown = *wanted;
        }
    }
    if (!shown)
        list_->setCurrentIndex(0);
    // `shown` is set only when the name was found in the list just built from `presets_`, so at()
    // has an entry to return.
    detail_->setText(
        shown ? detail(presets_.at(*shown))
              : localized(QStringLiteral("Choose a preset to rename or delete. Saving defaults "
                                         "creates a preset without changing existing annotations.")));
}

QString StylePresetsWindow::detail(const InkStyle& style) const {
    const QString separator = QString::fromUtf8(" · ");
    return localized(QStringLiteral("Color")) + QLatin1Char(' ') + hexString(style.color) + separator +
           localized(QStringLiteral("Line width")) + QLatin1Char(' ') + propertyText::shortest(style.width) +
           separator + localized(QStringLiteral("Text size")) + QLatin1Char(' ') +
           propertyText::shortest(style.fontSize) + separator + localized(QStringLiteral("Text background")) +
           QLatin1Char(' ') +
           localized(style.textBackgroundEnabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}

// Turns a thrown store error into a report and an empty result, so the commands can simply stop.
// save() does the same with false.
std::optional<stylePresets::Presets> StylePresetsWindow::load() {
    try {
        return presetStore(defaults_).load();
    } catch (...) {
        if (services_.error)
            services_.error(std::current_exception());
        return std::nullopt;
    }
}

bool StylePresetsWindow::save(const stylePresets::Presets& presets) {
    try {
        presetStore(defaults_).save(presets);
        return true;
    } catch (...) {
        if (services_.error)
            services_.error(std::current_exception());
        return false;
    }
}

void StylePresetsWindow::renamePreset() {
    const std::optional<QString> old = selectedName();
    // While text is being composed the field does not yet hold the final name, so nothing is read
    // from it.
    if (composing_ || list_->currentIndex() < 0)
        return;
    const std::optional<QString> name = stylePresets::acceptedName(name_->text());
    if (!name)
        return toast(QStringLiteral("Enter a valid preset name."));
    const std::optional<stylePresets::Presets> stored = load();
    if (!stored || !old)
        return;
    // The rename is decided against the stored set, not `presets_`, so a name added to the store
    // since the last refresh still counts as a duplicate.
    const stylePresets::RenameResult result = stylePresets::renamed(*stored, *old, *name);
    if (result.refusal == stylePresets::Refusal::duplicate)
        return toast(QStringLiteral("A preset with this name already exists."));
    if (!result.presets || !save(*result.presets))
        return;
    // Reached only after the save succeeded; the list then selects the preset under its new name.
    presets_ = *result.presets;
    refresh(*name);
}

void StylePresetsWindow::deletePreset() {
    const std::optional<QString> name = selectedName();
    if (composing_ || !name || !presets_.count(*name))
        return;
    // The question comes before the store is read. The dialog may stay open for a while, and the
    // set to change is then loaded after the answer.
    const bool confirmed =
        services_.confirmDeletion ? services_.confirmDeletion(this, *name) : askDeletion(this, *name);
    if (!confirmed)
        return;
    std::optional<stylePresets::Presets> stored = load();
    if (!stored)
        return;
    // The stored spelling of the name is looked up first and that key is erased. If the preset has
    // already gone, nothing is erased and the window still catches up with the stored set.
    if (const std::optional<QString> match = stylePresets::matchingName(*stored, *name))
        stored->erase(*match);
    if (!save(*stored))
        return;
    presets_ = std::move(*stored);
    name_->clear();
    // With the heading selected, refresh() has no name to look for and shows the general hint
    // again.
    list_->setCurrentIndex(0);
    refresh();
}

void StylePresetsWindow::saveTextDefaults() {
    if (composing_)
        return;
    const std::optional<QString> name = stylePresets::acceptedName(name_->text());
    if (!name)
        return toast(QStringLiteral("Enter a valid preset name."));
    const std::optional<stylePresets::Presets> stored = load();
    if (!stored)
        return;
    // A taken name is refused before the text style is read, so an existing preset is never
    // overwritten from here.
    if (stylePresets::matchingName(*stored, *name))
        return toast(QStringLiteral("A preset with this name already exists."));
    // The fallback serves when no text style has been remembered. A failed read is different: it
    // is reported and no preset is made, so the fallback is not saved in place of a style that
    // could not be loaded.
    InkStyle text = stylePresets::fallbackTextStyle();
    try {
        const StylePreferencesStore::Styles styles =
            StylePreferencesStore(defaults_, StylePreferencesStore::Kind::toolStyles).load();
        if (const auto found = styles.find(toolStyles::key(Tool::text)); found != styles.end())
            text = found->second;
    } catch (...) {
        if (services_.error)
            services_.error(std::current_exception());
        return;
    }
    const stylePresets::RenameResult result = stylePresets::added(*stored, *name, text);
    if (!result.presets || !save(*result.presets))
        return;
    presets_ = *result.presets;
    // The new preset becomes the selected one, and its details show what was saved.
    refresh(*name);
}

} // namespace zavo

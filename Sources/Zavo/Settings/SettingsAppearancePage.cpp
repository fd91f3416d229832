// The Appearance page: light or dark, accent, accessibility switches, the desktop toolbar and the style
// future annotations start with.
#include "Document/InkColorHex.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Localization/Localizer.h"
#include "Settings/PreferenceColorWell.h"
#include "Settings/ProductPreferencesRestore.h"
#include "Settings/SettingsController.h"
#include "Settings/SettingsControls.h"
#include "Workspace/InterfaceAppearance.h"

#include <QHBoxLayout>
#include <QWidget>
#include <algorithm>

namespace zavo {

namespace {

const QStringList appearances{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
const QStringList layouts{QStringLiteral("compact"), QStringLiteral("sidebar")};

// What the well shows for a stored accent that is no colour.
const QColor systemBlue(0, 122, 255);

QString storedString(const DefaultsStore& defaults, const QString& key) {
    const auto value = defaults.object(key);
    return value && value->string() ? *value->string() : QString();
}

} // namespace

void SettingsController::buildAppearance() {
    QPointer<SettingsController> self(this);
    DefaultsStore& defaults = *services_.defaults;
    const auto changed = [self] {
        if (self)
            self->post(KitKeys::productPreferencesDidChange);
    };

    heading(QStringLiteral("Appearance"));
    auto* mode = new SettingsPopup([self](int index) {
        if (!self || index < 0 || index >= appearances.size())
            return;
        self->services_.defaults->set(QString::fromLatin1(interfaceAppearance::key),
                                      DefaultsValue(appearances[index]));
        applyAppearance(*self->services_.defaults);
    });
    mode->setObjectName(QStringLiteral("settings-appearance-mode"));
    mode->fill({tr(QStringLiteral("Follow system")), tr(QStringLiteral("Light")), tr(QStringLiteral("Dark"))},
               std::max(0, int(appearances.indexOf(
                               storedString(defaults, QString::fromLatin1(interfaceAppearance::key))))));
    add(SettingsControls::row(QStringLiteral("Appearance mode"), mode));

    auto* well = new PreferenceColorWell;
    well->setObjectName(QStringLiteral("settings-accent-color"));
    well->setFixedWidth(70);
    // Missing, the factory accent; stored but no colour, the system blue.
    const auto storedAccent = defaults.object(QString::fromLatin1(KitKeys::interfaceAccentHex));
    const auto accent = inkColorFromHex(storedAccent ? storedAccent->string().value_or(QString())
                                                     : QString::fromLatin1(ProductPalette::defaultAccentHex),
                                        1);
    well->setColor(accent ? QColor::fromRgbF(float(accent->r), float(accent->g), float(accent->b))
                          : systemBlue);
    new SettingsColorAction(well, [self, well = QPointer<PreferenceColorWell>(well)] {
        if (!self || !well)
            return;
        const QColor rgb = well->color().toRgb();
        if (!rgb.isValid())
            return;
        self->services_.defaults->set(
            QString::fromLatin1(KitKeys::interfaceAccentHex),
            DefaultsValue(hexString(InkColor(rgb.redF(), rgb.greenF(), rgb.blueF(), 1))));
        self->post(KitKeys::productPreferencesDidChange);
    });
    add(SettingsControls::row(QStringLiteral("Accent color"), well));

    add(SettingsControls::toggle(this, defaults, QStringLiteral("High contrast"),
                                 QString::fromLatin1(KitKeys::highContrast), false, changed));
    add(SettingsControls::toggle(this, defaults, QStringLiteral("Reduce motion"),
                                 QStringLiteral("reducedMotion"), false, changed));
    add(SettingsControls::toggle(this, defaults, QStringLiteral("Large controls"),
                                 QString::fromLatin1(KitKeys::largeControls), false, [self] {
                                     if (!self || !self->finishEditing())
                                         return;
                                     if (self->services_.refreshLanguage)
                                         self->services_.refreshLanguage();
                                     self->rebuild();
                                     if (self->window_) {
                                         self->window_->raise();
                                         self->window_->activateWindow();
                                     }
                                 }));

    auto* layout = new SettingsPopup([self](int index) {
        if (!self || index < 0 || index >= layouts.size())
            return;
        self->services_.defaults->set(QStringLiteral("toolbarLayout"), DefaultsValue(layouts[index]));
        if (self->services_.refreshDesktopToolbar)
            self->services_.refreshDesktopToolbar();
    });
    layout->setObjectName(QStringLiteral("settings-toolbar-layout"));
    layout->fill({tr(QStringLiteral("Floating toolbar")), tr(QStringLiteral("Side toolbar"))},
                 std::max(0, int(layouts.indexOf(storedString(defaults, QStringLiteral("toolbarLayout"))))));
    add(SettingsControls::row(QStringLiteral("Toolbar layout"), layout));
    note(QStringLiteral(
        "The compact toolbar keeps primary actions visible. Expand it to show tools and colors; More "
        "also contains all tools."));
    add(separator());
    add(SettingsControls::toggle(this, defaults, QStringLiteral("Toolbar text labels"),
                                 QString::fromLatin1(KitKeys::toolbarShowLabels), false, [self] {
                                     if (self && self->services_.refreshToolbarPreferences)
                                         self->services_.refreshToolbarPreferences();
                                 }));

    heading(QStringLiteral("Future annotation styles"));
    std::map<QString, InkStyle> presets;
    if (services_.loadStylePresets) {
        try {
            presets = services_.loadStylePresets();
        } catch (...) {
            // The list shows only the factory style; applying reads the presets again and reports.
        }
    }
    QStringList names;
    for (const auto& [name, style] : presets)
        names << name;
    std::sort(names.begin(), names.end());
    presetNames_ = names;
    auto* preset = new SettingsPopup([](int) {});
    preset->setObjectName(QStringLiteral("settings-future-style"));
    QStringList titles{tr(QStringLiteral("Factory style"))};
    for (const QString& name : names)
        titles << tr(name);
    preset->fill(titles, 0);
    presetPopup_ = preset;
    ActionButton* apply =
        commandTextButton(QStringLiteral("Apply to future annotations"), QStringLiteral("checkmark"), [self] {
            if (self)
                self->applyFutureStyle();
        });
    apply->setObjectName(QStringLiteral("settings-apply-future-style"));
    apply->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* line = new QWidget;
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(8);
    lineLayout->addWidget(preset);
    lineLayout->addWidget(apply);
    lineLayout->addStretch(1);
    add(line);
    action(commandTextButton(QStringLiteral("Manage custom presets…"), QStringLiteral("bookmark"), [self] {
        if (self && self->finishEditing() && self->services_.manageStylePresets)
            self->services_.manageStylePresets(self->window_);
    }));
    note(QStringLiteral(
        "Presets change future drawing defaults. Existing annotations keep their own styles."));
    ActionButton* inspector =
        commandTextButton(QStringLiteral("Magnifier and color picker"), QStringLiteral("eyedropper"), [self] {
            if (self && self->finishEditing() && self->services_.inspectCanvas)
                self->services_.inspectCanvas();
        });
    inspector->setObjectName(QStringLiteral("settings-image-inspector"));
    inspector->setCommandEnabled(services_.hasInspectorCanvas && services_.hasInspectorCanvas());
    action(inspector);
    note(QStringLiteral("The image inspector provides magnification and color sampling."));
}

void SettingsController::applyFutureStyle() {
    if (!presetPopup_ || !finishEditing())
        return;
    const int index = presetPopup_->currentIndex();
    std::map<QString, InkStyle> presets;
    try {
        if (services_.loadStylePresets)
            presets = services_.loadStylePresets();
    } catch (...) {
        report(std::current_exception());
        return;
    }
    std::optional<InkStyle> style;
    if (index >= 1 && index <= presetNames_.size()) {
        const auto found = presets.find(presetNames_[index - 1]);
        if (found == presets.end()) {
            toast(QStringLiteral("This preset no longer exists. Choose another preset."));
            rebuild();
            return;
        }
        style = found->second;
    }
    try {
        ProductPreferencesRestore::setFutureAnnotationStyle(style, *services_.defaults, *services_.center);
    } catch (...) {
        report(std::current_exception());
        return;
    }
    toast(QStringLiteral("Future annotations will use this style. Existing objects were kept."));
}

} // namespace zavo

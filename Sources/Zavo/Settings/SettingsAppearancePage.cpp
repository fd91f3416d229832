/*
 * Builds the appearance controls from the values in the defaults store and writes each change
 * straight back, so there is no separate save step. What happens after a write depends on the
 * control: some post a preferences notification, some emit a signal that the controller passes on,
 * and the mode is applied on the spot. The style pop-up differs, since picking an entry changes
 * nothing until the apply button runs applyFutureStyle. That method relies on the names and pop-up
 * kept by the last build, and the controller calls forget before it takes the widgets down.
 */
#include "Settings/SettingsAppearancePage.h"

#include "Document/InkColorHex.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Localization/Localizer.h"
#include "Settings/PreferenceColorWell.h"
#include "Settings/ProductPreferencesRestore.h"
#include "Settings/SettingsControls.h"
#include "Settings/SettingsPageContext.h"
#include "Settings/SettingsSections.h"
#include "Workspace/InterfaceAppearance.h"

#include <QHBoxLayout>
#include <QWidget>
#include <algorithm>

namespace zavo {

namespace {

// The position in each list is the pop-up index, and the string is what gets stored. The titles
// passed to fill in build must keep the same order: "dark" is index 2 here and "Dark" is the third
// title there.
const QStringList appearances{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
const QStringList layouts{QStringLiteral("compact"), QStringLiteral("sidebar")};

// What the well shows for a stored accent that is no colour.
const QColor systemBlue(0, 122, 255);

// A missing value and one that is not a string both come back as an empty QString. Neither list
// above contains that, so the pop-ups fall back to their first entry.
QString storedString(const DefaultsStore& defaults, const QString& key) {
    const auto value = defaults.object(key);
    return value && value->string() ? *value->string() : QString();
}

} // namespace

SettingsAppearancePage::SettingsAppearancePage(SettingsPageContext& context,
                                               SettingsServices::Appearance services, QObject* parent)
    : SettingsPage(context, parent), services_(std::move(services)) {}

// The old widgets are only deleted later, so presetPopup_ would still point at the hidden pop-up
// for a while after a rebuild. Cleared here, it makes applyFutureStyle return until
// buildFutureStyles has filled both fields again.
void SettingsAppearancePage::forget() {
    presetPopup_ = nullptr;
    presetNames_.clear();
}

void SettingsAppearancePage::build(SettingsSections& sections) {
    // The handlers below belong to widgets that a rebuild detaches and deletes later, so they may
    // outlast this page. Each one checks the guarded pointer before it touches the page.
    QPointer<SettingsAppearancePage> self(this);
    const SettingsPageContext& context = context_;
    DefaultsStore& defaults = context.defaults();
    const auto changed = [self] {
        if (self)
            self->context_.post(KitKeys::productPreferencesDidChange);
    };

    sections.heading(QStringLiteral("Appearance"));
    // This handler posts no notification: it stores the string and then applies the mode itself.
    auto* mode = new SettingsPopup([self](int index) {
        if (!self || index < 0 || index >= appearances.size())
            return;
        DefaultsStore& store = self->context_.defaults();
        store.set(QString::fromLatin1(interfaceAppearance::key), DefaultsValue(appearances[index]));
        // The mode is read back from the store and not derived from the index, which is the same
        // path the controller takes at start and after a restore.
        interfaceAppearance::apply(interfaceAppearance::stored(store));
    });
    mode->setObjectName(QStringLiteral("settings-appearance-mode"));
    // indexOf gives -1 for a value not in the list, and max turns that into 0. A stored "dark"
    // selects entry 2, an unknown word selects "Follow system".
    mode->fill({context.tr(QStringLiteral("Follow system")), context.tr(QStringLiteral("Light")),
                context.tr(QStringLiteral("Dark"))},
               std::max(0, int(appearances.indexOf(
                               storedString(defaults, QString::fromLatin1(interfaceAppearance::key))))));
    sections.add(SettingsControls::row(QStringLiteral("Appearance mode"), mode));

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
        // toRgb leaves an invalid colour invalid, so the check below ends the handler before
        // anything is stored.
        const QColor rgb = well->color().toRgb();
        if (!rgb.isValid())
            return;
        // The alpha is fixed at 1, here and when the stored text is read above. The value is
        // stored before the notification goes out, so a listener that reads the store finds the
        // new accent.
        self->context_.defaults().set(
            QString::fromLatin1(KitKeys::interfaceAccentHex),
            DefaultsValue(hexString(InkColor(rgb.redF(), rgb.greenF(), rgb.blueF(), 1))));
        self->context_.post(KitKeys::productPreferencesDidChange);
    });
    sections.add(SettingsControls::row(QStringLiteral("Accent color"), well));

    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("High contrast"),
                                          QString::fromLatin1(KitKeys::highContrast), false, changed));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Reduce motion"),
                                          QStringLiteral("reducedMotion"), false, changed));
    // The refresh goes out before the rebuild, so what listens to it has run before this page is
    // made anew. The rebuild detaches the very toggle whose handler is running, which works
    // because the controller deletes old widgets later. If editing cannot be finished, none of the
    // three steps happens.
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Large controls"),
                                          QString::fromLatin1(KitKeys::largeControls), false, [self] {
                                              if (!self || !self->context_.finishEditing())
                                                  return;
                                              emit self->interfaceRefreshRequested();
                                              emit self->rebuildRequested();
                                              self->context_.bringWindowForward();
                                          }));

    auto* layout = new SettingsPopup([self](int index) {
        if (!self || index < 0 || index >= layouts.size())
            return;
        // Stored first, signalled second: whoever answers toolbarLayoutChanged can read the new
        // layout from the store.
        self->context_.defaults().set(QStringLiteral("toolbarLayout"), DefaultsValue(layouts[index]));
        emit self->toolbarLayoutChanged();
    });
    layout->setObjectName(QStringLiteral("settings-toolbar-layout"));
    layout->fill({context.tr(QStringLiteral("Floating toolbar")), context.tr(QStringLiteral("Side toolbar"))},
                 std::max(0, int(layouts.indexOf(storedString(defaults, QStringLiteral("toolbarLayout"))))));
    sections.add(SettingsControls::row(QStringLiteral("Toolbar layout"), layout));
    sections.note(QStringLiteral(
        "The compact toolbar keeps primary actions visible. Expand it to show tools and colors; More "
        "also contains all tools."));
    sections.add(SettingsSections::separator());
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Toolbar text labels"),
                                          QString::fromLatin1(KitKeys::toolbarShowLabels), false, [self] {
                                              if (self)
                                                  emit self->toolbarPreferencesChanged();
                                          }));

    buildFutureStyles(sections);
}

// Entry 0 of the pop-up is the factory style and preset n of the sorted names stands at n + 1.
// applyFutureStyle undoes that shift, so both must change together.
void SettingsAppearancePage::buildFutureStyles(SettingsSections& sections) {
    QPointer<SettingsAppearancePage> self(this);
    const SettingsPageContext& context = context_;
    sections.heading(QStringLiteral("Future annotation styles"));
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
    // The names are kept untranslated because they are the keys for the later lookup. The titles
    // below are translated for display only.
    presetNames_ = names;
    auto* preset = new SettingsPopup([](int) {});
    preset->setObjectName(QStringLiteral("settings-future-style"));
    QStringList titles{context.tr(QStringLiteral("Factory style"))};
    for (const QString& name : names)
        titles << context.tr(name);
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
    sections.add(line);
    sections.action(
        commandTextButton(QStringLiteral("Manage custom presets…"), QStringLiteral("bookmark"), [self] {
            if (self && self->context_.finishEditing())
                emit self->stylePresetsRequested(self->context_.window());
        }));
    sections.note(QStringLiteral(
        "Presets change future drawing defaults. Existing annotations keep their own styles."));
    ActionButton* inspector =
        commandTextButton(QStringLiteral("Magnifier and color picker"), QStringLiteral("eyedropper"), [self] {
            if (self && self->context_.finishEditing())
                emit self->canvasInspectionRequested();
        });
    inspector->setObjectName(QStringLiteral("settings-image-inspector"));
    // Asked once, while the page is built: the button does not follow a canvas that comes or goes
    // until the next rebuild. Without the service it stays disabled.
    inspector->setCommandEnabled(services_.hasInspectorCanvas && services_.hasInspectorCanvas());
    sections.action(inspector);
    sections.note(QStringLiteral("The image inspector provides magnification and color sampling."));
}

// Works from the pop-up's index and the names remembered at build time, but reads the styles
// themselves again, so a preset edited since then is applied in its present form.
void SettingsAppearancePage::applyFutureStyle() {
    if (!presetPopup_ || !context_.finishEditing())
        return;
    const int index = presetPopup_->currentIndex();
    std::map<QString, InkStyle> presets;
    try {
        if (services_.loadStylePresets)
            presets = services_.loadStylePresets();
    } catch (...) {
        // Unlike the build, which carries on with an empty list, a failed read is reported here
        // and stops before any default is changed.
        context_.report(std::current_exception());
        return;
    }
    std::optional<InkStyle> style;
    // Index 1 is presetNames_[0]. Index 0 skips this block and leaves `style` empty, which stands
    // for the factory style.
    if (index >= 1 && index <= presetNames_.size()) {
        const auto found = presets.find(presetNames_[index - 1]);
        // The preset was removed or renamed after the page was built. Nothing is applied, and the
        // rebuild lists the names that exist now.
        if (found == presets.end()) {
            context_.toast(QStringLiteral("This preset no longer exists. Choose another preset."));
            emit rebuildRequested();
            return;
        }
        style = found->second;
    }
    try {
        ProductPreferencesRestore::setFutureAnnotationStyle(style, context_.defaults(), *context_.center());
    } catch (...) {
        context_.report(std::current_exception());
        return;
    }
    context_.toast(QStringLiteral("Future annotations will use this style. Existing objects were kept."));
}

} // namespace zavo

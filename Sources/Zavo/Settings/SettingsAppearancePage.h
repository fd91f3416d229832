#pragma once

#include "Settings/SettingsPage.h"
#include "Settings/SettingsServices.h"

#include <QPointer>
#include <QStringList>

class QWidget;

namespace zavo {

class SettingsPopup;

// The Appearance page: light or dark, accent, accessibility switches, the desktop toolbar and the style
// future annotations start with.
class SettingsAppearancePage : public SettingsPage {
    Q_OBJECT
public:
    SettingsAppearancePage(SettingsPageContext& context, SettingsServices::Appearance services,
                           QObject* parent = nullptr);

    void build(SettingsSections& sections) override;
    void forget() override;
    void applyFutureStyle();

signals:
    // "largeControls" changed: the menus and windows are re-localised, which resizes their controls.
    void interfaceRefreshRequested();
    // The desktop toolbar's layout, or its text labels, changed.
    void toolbarLayoutChanged();
    void toolbarPreferencesChanged();
    // The manager of the user's style presets, above `window`; the image inspector of the current canvas.
    void stylePresetsRequested(QWidget* window);
    void canvasInspectionRequested();

private:
    void buildFutureStyles(SettingsSections& sections);

    SettingsServices::Appearance services_;
    // The preset names listed when the page was built, and their pop-up.
    QStringList presetNames_;
    QPointer<SettingsPopup> presetPopup_;
};

} // namespace zavo

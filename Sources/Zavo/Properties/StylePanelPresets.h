#pragma once

#include "Editing/StylePresets.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QWidget;

namespace zavo {

class ActionButton;
class StylePanel;

// The style panel's commands on whole styles: apply a named preset, save the panel's style under a name,
// and put a tool's factory style back. The presets are the user's shared set; the panel keeps its own
// copy, loaded at opening and replaced after each successful save. Lives as a child of its panel.
class StylePanelPresets : public QObject {
    Q_OBJECT
public:
    static inline const QString placeholderTitle = QStringLiteral("Style presets");

    explicit StylePanelPresets(StylePanel& panel);

    // The "Style presets" section of the full panel and the footer's "Restore defaults" button.
    QWidget* section();
    ActionButton* restoreButton();

    void applyPreset();
    void savePreset();
    void restoreDefaults();

    const stylePresets::Presets& presets() const { return presets_; }

    // Asks for a preset name; none when the user cancels. Left empty, a dialog with a name field asks.
    static inline std::function<std::optional<QString>()> namePrompt;

private:
    // Ends typing in the panel's own fields so the typed value takes effect; false while an input method
    // composes there or a field keeps the keyboard.
    bool commitFields();
    bool canApply() const;
    void fillMenu();
    void showFont(const QString& fontName);
    stylePresets::Presets loadStored(bool& failed) const;

    StylePanel& panel_;
    stylePresets::Presets presets_;
    QComboBox* menu_ = nullptr;
    // The panel was opened for a canvas: once that canvas is gone, the commands do nothing.
    bool openedWithHost_ = false;
};

} // namespace zavo

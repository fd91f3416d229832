#pragma once

#include "Editing/StylePresets.h"

#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zavo {

class DefaultsStore;

// The "Custom style presets" manager: lists the user's presets, renames and deletes them and saves the
// remembered text style as a new preset. The store is the truth: every change reads the set afresh,
// decides, saves, and only then shows the saved set. Existing annotations are never touched.
class StylePresetsWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifierPrefix = QStringLiteral("style-presets-");

    struct Services {
        // Shows a toast from the toast table by its English key.
        std::function<void(const QString& key)> toast;
        // Reports a failed load or save of the store.
        std::function<void(const std::exception_ptr&)> error;
        // Asks whether the named preset may go; left empty, a sheet on this window asks.
        std::function<bool(QWidget* window, const QString& name)> confirmDeletion;
    };

    // Throws the store's error when the presets cannot be read: the window is then not made.
    StylePresetsWindow(DefaultsStore& defaults, Services services, QWidget* parent = nullptr);

    // Rebuilds the list and the detail, selecting `name` when it is a preset.
    void refresh(const std::optional<QString>& select = std::nullopt);
    void renamePreset();
    void deletePreset();
    void saveTextDefaults();

    const stylePresets::Presets& presets() const { return presets_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> selectedName() const;
    // The stored set, or none after the failure was reported.
    std::optional<stylePresets::Presets> load();
    bool save(const stylePresets::Presets& presets);
    QString detail(const InkStyle& style) const;
    void toast(const QString& key) const;

    DefaultsStore& defaults_;
    Services services_;
    stylePresets::Presets presets_;
    QComboBox* list_ = nullptr;
    QLabel* detail_ = nullptr;
    QLineEdit* name_ = nullptr;
    // An input method is composing in the name field: the commands wait until it is done.
    bool composing_ = false;
};

} // namespace zavo

#pragma once

#include "Kit/ActionButton.h"
#include "Settings/GlobalAction.h"
#include "Settings/SettingsPage.h"
#include "Settings/SettingsServices.h"
#include "Settings/ShortcutRecorderController.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <map>

namespace zavo {

// The Shortcuts page: the five global shortcuts with their recorder, and the editor's one-key tool keys.
class SettingsShortcutsPage : public SettingsPage {
    Q_OBJECT
public:
    SettingsShortcutsPage(SettingsPageContext& context, SettingsServices::Shortcuts services,
                          QObject* parent = nullptr);

    void build(SettingsSections& sections) override;
    void forget() override;

    ShortcutRecorderController* shortcutRecorder() const { return shortcutRecorder_; }
    // Ends the open recorder, unless it has finished already, and forgets it.
    void stopRecording();
    void startRecording(GlobalAction action, bool disable);
    QString bindingDescription(GlobalAction action) const;
    void refreshBindings();
    void restoreGlobalShortcuts();
    void restoreEditorShortcuts();
    // An editor field's editing ended: one free character is stored, anything else puts the key back.
    void validateEditorKey(QLineEdit* field, const QString& tool);

    // The views of the page shown now, for its own updates (and for tests).
    QLabel* hotKeyLabel(GlobalAction action) const;
    ActionButton* recordButton(GlobalAction action) const;
    ActionButton* disableButton(GlobalAction action) const;
    ActionButton* restoreGlobalButton() const { return restoreGlobalButton_; }
    ActionButton* restoreEditorButton() const { return restoreEditorButton_; }
    QLineEdit* editorField(const QString& tool) const;
    QLabel* status() const { return status_; }

private:
    void buildGlobal(SettingsSections& sections);
    void buildEditor(SettingsSections& sections);
    QWidget* shortcutCard(GlobalAction action);

    SettingsServices::Shortcuts services_;
    QPointer<ShortcutRecorderController> shortcutRecorder_;
    std::map<GlobalAction, QPointer<QLabel>> hotKeyLabels_;
    std::map<GlobalAction, QPointer<ActionButton>> recordButtons_;
    std::map<GlobalAction, QPointer<ActionButton>> disableButtons_;
    QPointer<ActionButton> restoreGlobalButton_;
    QPointer<ActionButton> restoreEditorButton_;
    QHash<QString, QPointer<QLineEdit>> editorFields_;
    QPointer<QLabel> status_;
    QPointer<QLabel> startupWarning_;
};

} // namespace zavo

#pragma once

#include "Settings/SettingsPage.h"
#include "Settings/SettingsServices.h"

#include <functional>

class QWidget;

namespace zavo {

class SettingsRestore;

// The General page: language, start mode, login item, the program's entries, capture defaults, the
// entries to the banner and reading reminder settings and the restore.
class SettingsGeneralPage : public SettingsPage {
    Q_OBJECT
public:
    SettingsGeneralPage(SettingsPageContext& context, SettingsServices::General services,
                        std::function<void()> checkLoginItemAuthorization, SettingsRestore& restore,
                        QObject* parent = nullptr);

    void build(SettingsSections& sections) override;

    void setLaunchAtLogin(bool enabled);
    // At least one of the taskbar entry and the status icon stays visible.
    void ensureVisibleEntry();

signals:
    void loginItemsFolderRequested();
    // The editors of the user's notice and of the reading reminder, above `window`.
    void advertisementSettingsRequested(QWidget* window);
    void readingReminderSettingsRequested(QWidget* window);

private:
    void buildLaunchAtLogin(SettingsSections& sections);
    void buildEntries(SettingsSections& sections);

    SettingsServices::General services_;
    std::function<void()> checkLoginItemAuthorization_;
    SettingsRestore& restore_;
};

} // namespace zavo

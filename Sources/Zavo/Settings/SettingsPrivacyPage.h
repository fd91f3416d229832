#pragma once

#include "Settings/SettingsPage.h"
#include "Settings/SettingsServices.h"

#include <QHash>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace zavo {

// The Privacy page: the clipboard history's policy and capacity, and the screenshot privacy policy.
class SettingsPrivacyPage : public SettingsPage {
    Q_OBJECT
public:
    SettingsPrivacyPage(SettingsPageContext& context, SettingsServices::Privacy services,
                        QObject* parent = nullptr);

    void build(SettingsSections& sections) override;
    void forget() override;

    // A numeric field's editing ended: a value in range is stored, anything else puts the stored one back.
    void validateNumber(QLineEdit* field, const QString& key);
    void applyClipboardCapacity();
    void confirmClear(bool history);

signals:
    // The clipboard history's recording, pause or trash policy changed.
    void clipboardPreferencesChanged();
    void clipboardHistoryRequested();

private:
    void buildCapacity(SettingsSections& sections);
    void buildScreenshotPrivacy(SettingsSections& sections);
    QLineEdit* numberField(const QString& key, int fallback);

    SettingsServices::Privacy services_;
    // The numeric fields of the page shown and the defaults key each edits.
    QHash<const QLineEdit*, QString> numericKeys_;
    // The two capacity fields.
    QPointer<QLineEdit> capacityEntries_;
    QPointer<QLineEdit> capacityMiB_;
};

} // namespace zavo

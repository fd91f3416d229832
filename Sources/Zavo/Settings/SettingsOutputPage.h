#pragma once

#include "Settings/SettingsPage.h"
#include "Settings/SettingsServices.h"

#include <QPointer>

namespace zavo {

class OutputSettingsView;

// The Output page: the shared output settings through the one output editor, and the default image frame.
class SettingsOutputPage : public SettingsPage {
    Q_OBJECT
public:
    SettingsOutputPage(SettingsPageContext& context, SettingsServices::Output services,
                       QObject* parent = nullptr);

    void build(SettingsSections& sections) override;
    void forget() override { outputSettings_ = nullptr; }
    void showDefaultFrame();
    // The window came to the front: the editor shows what changed meanwhile.
    void windowDidBecomeKey();

    OutputSettingsView* outputSettings() const;

private:
    bool apply(const GeneralCaptureParameters& parameters, bool frame, bool output);

    SettingsServices::Output services_;
    QPointer<QWidget> outputSettings_;
};

} // namespace zavo

#pragma once

#include "Shell/AppSessions.h"

#include <memory>

namespace zavo {

class AppController;
class SettingsController;

// The settings page as the application drives it: one controller, made the first time the page is asked
// for and kept for the run, shown as the workspace window's settings section.
class SettingsSession : public SettingsControl {
public:
    explicit SettingsSession(AppController& app);
    ~SettingsSession() override;

    void show() override;
    bool allowsLeave() override;
    void teardown() override;
    SettingsController* controller() const { return controller_.get(); }

private:
    AppController& app_;
    std::unique_ptr<SettingsController> controller_;
};

} // namespace zavo

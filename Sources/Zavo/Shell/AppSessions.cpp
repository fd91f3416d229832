#include "Shell/AppSessions.h"

namespace zavo {

namespace {

// A desktop session that was never started: it refuses nothing and has nothing to show or save.
class IdleDesktop : public DesktopControl {};

class IdleBanners : public BannerControl {
public:
    void dismissPopup(bool) override {}
};

class IdleReadingReminder : public ReadingReminderControl {
public:
    void resetCurrentEvent() override {}
    void closeSettingsWindow() override {}
};

} // namespace

AppSessions AppSessions::idle() {
    AppSessions sessions;
    sessions.desktop = std::make_unique<IdleDesktop>();
    sessions.advertisements = std::make_unique<IdleBanners>();
    sessions.readingReminder = std::make_unique<IdleReadingReminder>();
    return sessions;
}

} // namespace zavo

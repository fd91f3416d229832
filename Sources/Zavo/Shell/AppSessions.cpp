#include "Shell/AppSessions.h"

namespace zavo {

namespace {

class IdleReadingReminder : public ReadingReminderControl {
public:
    void resetCurrentEvent() override {}
    void closeSettingsWindow() override {}
};

} // namespace

AppSessions AppSessions::idle() {
    AppSessions sessions;
    // The application object puts its desktop session in as soon as it can make one; until then (and
    // in tests that need none) the interface's own answers are those of a session that never started.
    sessions.desktop = std::make_unique<DesktopControl>();
    sessions.readingReminder = std::make_unique<IdleReadingReminder>();
    sessions.settings = std::make_unique<SettingsControl>();
    return sessions;
}

} // namespace zavo

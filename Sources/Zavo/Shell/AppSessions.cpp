#include "Shell/AppSessions.h"

namespace zavo {

AppSessions AppSessions::idle() {
    AppSessions sessions;
    // The application object puts its desktop session in as soon as it can make one; until then (and
    // in tests that need none) the interface's own answers are those of a session that never started.
    sessions.desktop = std::make_unique<DesktopControl>();
    sessions.settings = std::make_unique<SettingsControl>();
    return sessions;
}

} // namespace zavo

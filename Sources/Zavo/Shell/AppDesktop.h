#pragma once

#include <memory>

namespace zavo {

class AppDesktopPeers;
class DesktopController;

// Makes the desktop annotation session over the application object, puts it into the application's
// sessions and hands it to pinning. Answers the controller (owned by the sessions).
DesktopController& installDesktopSession(AppDesktopPeers& app);

} // namespace zavo

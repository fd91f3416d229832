#pragma once

#include <memory>

namespace zavo {

class AppDesktopPeers;
class DesktopController;
class DesktopPlatform;

// Makes the desktop annotation session over the application object, puts it into the application's
// sessions and hands it to pinning, over `platform`'s displays (empty: the window system's). Answers the
// controller (owned by the sessions).
DesktopController& installDesktopSession(AppDesktopPeers& app, std::unique_ptr<DesktopPlatform> platform);

} // namespace zavo

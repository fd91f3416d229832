#pragma once

#include <memory>

namespace zavo {

class AppController;
class DesktopController;
class DesktopToolbar;

// The desktop toolbar over the application object: its commands reach the captures, the documents, the
// inspectors and the workspace through the application.
std::unique_ptr<DesktopToolbar> makeDesktopToolbar(AppController& app, DesktopController& desktop);

} // namespace zavo

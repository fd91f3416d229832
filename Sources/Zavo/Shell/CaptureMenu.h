#pragma once

#include "Shell/MainMenu.h"

#include <vector>

namespace zavo {

class AppMenus;

// The capture commands of the main menu, built afresh: the status menu and the desktop toolbar's menu
// offer the very same items (titles, displays and commands) by filling their menus from it.
std::vector<MenuEntry> captureMenu(AppMenus& menus);

} // namespace zavo

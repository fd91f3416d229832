#include "Shell/CaptureMenu.h"

#include "Shell/AppController.h"
#include "Shell/AppMenus.h"

namespace zavo {

std::vector<MenuEntry> captureMenu(AppController& app) {
    for (MenuEntry& menu : app.menus().mainMenuDescription())
        if (menu.kind == MenuEntry::Kind::submenu && menu.id == QLatin1String("capture"))
            return std::move(menu.entries);
    return {};
}

} // namespace zavo

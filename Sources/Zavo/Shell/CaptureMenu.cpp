/*
 * Moves out the entries of the first submenu whose id is `capture`, or gives an empty list.
 */
#include "Shell/CaptureMenu.h"

#include "Shell/AppMenus.h"

namespace zavo {

std::vector<MenuEntry> captureMenu(AppMenus& menus) {
    for (MenuEntry& menu : menus.mainMenuDescription())
        if (menu.kind == MenuEntry::Kind::submenu && menu.id == QLatin1String("capture"))
            return std::move(menu.entries);
    return {};
}

} // namespace zavo

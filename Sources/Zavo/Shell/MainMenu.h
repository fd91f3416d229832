#pragma once

#include <QString>
#include <Qt>
#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

namespace zavo {

class Localizer;

// One entry of the main menu: a command, a separator or a submenu. The whole menu bar is described by
// a list of these and built from it on every task window, so the menus of all windows stay alike and a
// change means one new description, never a patch of built menus.
struct MenuEntry {
    enum class Kind { command, separator, submenu };

    Kind kind = Kind::command;
    // Names the built action or menu as "menu-<id>", for tests and the shortcut editor.
    QString id;
    // An English key passed through the localizer, unless `translated` is false (file and display names).
    QString title;
    bool translated = true;
    // The key of the shortcut ("" for none) with its modifiers; the Command key of the product is Ctrl.
    QString key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Only the desktop pause item is ever built disabled.
    bool enabled = true;
    // Whether the command can act now, asked each time its menu opens: an item that would do nothing is
    // shown disabled. Unset for commands that always act.
    std::function<bool()> available;
    std::function<void()> run;
    std::vector<MenuEntry> entries;

    static MenuEntry command(QString id, QString title, std::function<void()> run, QString key = {},
                             Qt::KeyboardModifiers modifiers = Qt::ControlModifier);
    static MenuEntry separator();
    static MenuEntry submenu(QString id, QString title, std::vector<MenuEntry> entries);
};

using MenuDescription = std::vector<MenuEntry>;

namespace MainMenu {

// Adds the menus of `description` to `bar`, translated now.
void fill(QMenuBar& bar, const MenuDescription& description, const Localizer& localizer);
void fill(QMenu& menu, const std::vector<MenuEntry>& entries, const Localizer& localizer);

// Gives `window` a new menu bar built from `description`, replacing the one it had. A main window
// takes it as its menu bar, any other window at the top of its layout.
QMenuBar* install(QWidget& window, const MenuDescription& description, const Localizer& localizer);

} // namespace MainMenu
} // namespace zavo

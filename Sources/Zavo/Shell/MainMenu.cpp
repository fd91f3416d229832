#include "Shell/MainMenu.h"

#include "Kit/ActionMenuItem.h"
#include "Localization/Localizer.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace zavo {

MenuEntry MenuEntry::command(QString id, QString title, std::function<void()> run, QString key,
                             Qt::KeyboardModifiers modifiers) {
    MenuEntry entry;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.run = std::move(run);
    entry.key = std::move(key);
    entry.modifiers = entry.key.isEmpty() ? Qt::NoModifier : modifiers;
    return entry;
}

MenuEntry MenuEntry::separator() {
    MenuEntry entry;
    entry.kind = Kind::separator;
    return entry;
}

MenuEntry MenuEntry::submenu(QString id, QString title, std::vector<MenuEntry> entries) {
    MenuEntry entry;
    entry.kind = Kind::submenu;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.entries = std::move(entries);
    return entry;
}

namespace MainMenu {

namespace {

QString titleOf(const MenuEntry& entry, const Localizer& localizer) {
    QString title = entry.translated ? localizer.string(entry.title) : entry.title;
    // A file name may hold "&", which a menu would take for a mnemonic.
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QMenu* makeSubmenu(const MenuEntry& entry, const Localizer& localizer, QWidget* parent) {
    auto* menu = new QMenu(titleOf(entry, localizer), parent);
    menu->setObjectName(QStringLiteral("menu-") + entry.id);
    menu->menuAction()->setObjectName(QStringLiteral("menu-") + entry.id);
    menu->menuAction()->setEnabled(entry.enabled);
    fill(*menu, entry.entries, localizer);
    return menu;
}

} // namespace

void fill(QMenu& menu, const std::vector<MenuEntry>& entries, const Localizer& localizer) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::submenu:
            menu.addMenu(makeSubmenu(entry, localizer, &menu));
            break;
        case MenuEntry::Kind::command: {
            auto* item = new ActionMenuItem(titleOf(entry, localizer), entry.key, entry.modifiers, false,
                                            entry.run, &menu);
            item->setObjectName(QStringLiteral("menu-") + entry.id);
            item->setEnabled(entry.enabled);
            if (entry.available) {
                QObject::connect(&menu, &QMenu::aboutToShow, item,
                                 [item, available = entry.available] { item->setEnabled(available()); });
                // The shortcut stays live between showings: what it targets is only known when it is
                // pressed, and a command without a target does nothing then.
                QObject::connect(&menu, &QMenu::aboutToHide, item, [item] { item->setEnabled(true); });
            }
            menu.addAction(item);
            break;
        }
        }
    }
}

void fill(QMenuBar& bar, const MenuDescription& description, const Localizer& localizer) {
    for (const MenuEntry& entry : description)
        if (entry.kind == MenuEntry::Kind::submenu)
            bar.addMenu(makeSubmenu(entry, localizer, &bar));
}

QMenuBar* install(QWidget& window, const MenuDescription& description, const Localizer& localizer) {
    auto* bar = new QMenuBar(&window);
    bar->setObjectName(QStringLiteral("main-menu"));
    fill(*bar, description, localizer);
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        // Replacing the menu bar deletes the previous one with its items.
        main->setMenuBar(bar);
        return bar;
    }
    const auto old = window.findChildren<QMenuBar*>(QStringLiteral("main-menu"), Qt::FindDirectChildrenOnly);
    if (window.layout())
        window.layout()->setMenuBar(bar);
    // A child added to a window already on screen stays hidden until shown, and a hidden bar's shortcuts
    // do not fire.
    bar->show();
    for (QMenuBar* previous : old)
        if (previous != bar)
            delete previous;
    return bar;
}

} // namespace MainMenu
} // namespace zavo

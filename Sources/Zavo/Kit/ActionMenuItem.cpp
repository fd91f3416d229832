/*
 * Builds a menu action whose title and shortcut are set at construction and whose trigger passes
 * the stored callback to `KitServices` to run.
 */
#include "Kit/ActionMenuItem.h"

#include "Kit/KitServices.h"

#include <QKeySequence>

namespace zavo {

ActionMenuItem::ActionMenuItem(const QString& title, const QString& key, Qt::KeyboardModifiers modifiers,
                               bool localized, std::function<void()> block, QObject* parent)
    : QAction(localized ? KitServices::current().tr(title) : title, parent), block_(std::move(block)) {
    if (!key.isEmpty()) {
        const QKeySequence base(key);
        // Modifiers written inside `key` are dropped: "S" with Ctrl gives Ctrl+S.
        if (!base.isEmpty())
            setShortcut(QKeySequence(base[0].key() | modifiers));
    }
    connect(this, &QAction::triggered, this, &ActionMenuItem::fire);
}

void ActionMenuItem::fire() {
    KitServices::current().runCommand(block_);
}

} // namespace zavo

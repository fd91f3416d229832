#pragma once

#include <QAction>
#include <functional>

namespace zavo {

// A menu item that runs its callback when chosen. Callbacks hold what they act on weakly and do
// nothing once it is gone. The title is translated once, when the item is made: menus are rebuilt, not
// patched, when the language changes.
class ActionMenuItem : public QAction {
    Q_OBJECT

public:
    // `key` is the key of the shortcut ("" for none), combined with `modifiers`.
    ActionMenuItem(const QString& title, const QString& key, Qt::KeyboardModifiers modifiers, bool localized,
                   std::function<void()> block, QObject* parent = nullptr);

    void fire();

private:
    std::function<void()> block_;
};

} // namespace zavo

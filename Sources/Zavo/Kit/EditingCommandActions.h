#pragma once

#include <QObject>
#include <QString>
#include <Qt>
#include <array>
#include <functional>

class QAction;

namespace zavo {

class ActionButton;

// The commands that several surfaces of one task offer at once.
enum class EditingCommand { undo, redo, copy, save, pin, recognizeText };

// One QAction per shared command of a task: the menu, the command bars, the selection controls and the
// history window show the same action, so the command, its enabled state and the route to whoever runs
// it are set in one place. Each surface keeps its own look (title, icon) and only binds to the action.
// The set lives as long as its owner (the task's canvas, or the window that offers the commands).
class EditingCommandActions : public QObject {
    Q_OBJECT
public:
    struct Description {
        // Stable part of the action's object name, "editing-<id>".
        const char* id;
        // The English key of the command's title where a surface shows the plain title.
        const char* title;
        // The shortcut's key and modifiers ("" for none); the product's Command key is Ctrl.
        const char* key;
        Qt::KeyboardModifiers modifiers;
    };
    static const Description& describe(EditingCommand command);

    explicit EditingCommandActions(QObject* owner);

    // The set `owner` holds, or null before one was made for it.
    static EditingCommandActions* find(const QObject* owner);

    QAction* action(EditingCommand command) const;
    QAction* undo() const { return action(EditingCommand::undo); }
    QAction* redo() const { return action(EditingCommand::redo); }

    // A button made by one of the command-row factories that triggers `action` and shows its enabled state:
    // a disabled action leaves the button unavailable (it explains itself instead of running).
    using ButtonFactory = ActionButton* (*)(const QString& key, const QString& symbol,
                                            std::function<void()> action);
    static ActionButton* button(QAction* action, ButtonFactory make, const QString& key,
                                const QString& symbol);
    // Makes an existing button follow `action`'s enabled state.
    static void follow(ActionButton* button, QAction* action);
    // A callback that triggers `action` while it exists (for menus built from callbacks).
    static std::function<void()> trigger(QAction* action);

private:
    std::array<QAction*, 6> actions_{};
};

} // namespace zavo

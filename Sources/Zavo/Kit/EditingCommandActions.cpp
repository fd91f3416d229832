/*
 * Builds one set of actions per owner and connects buttons and callbacks to them. The set is a
 * named child of its owner, so it can be found again without a registry and is deleted with the
 * owner. State flows from action to button through the changed signal, and presses flow back
 * through a callback that holds only a guarded pointer.
 */
#include "Kit/EditingCommandActions.h"

#include "Kit/ActionButton.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>

namespace zavo {

namespace {

constexpr const char* setName = "editing-commands";

// The order must match EditingCommand, whose values index both this table and the array of
// actions. A new command needs an entry here and a larger size in both arrays.
constexpr std::array<EditingCommandActions::Description, 6> descriptions{{
    {"undo", "Undo", "Z", Qt::ControlModifier},
    {"redo", "Redo", "Z", Qt::ControlModifier | Qt::ShiftModifier},
    {"copy", "Copy", "C", Qt::ControlModifier},
    {"save", "Save", "S", Qt::ControlModifier},
    {"pin", "Pin to desktop", "", Qt::NoModifier},
    {"recognize-text", "OCR", "", Qt::NoModifier},
}};

} // namespace

const EditingCommandActions::Description& EditingCommandActions::describe(EditingCommand command) {
    return descriptions[static_cast<std::size_t>(command)];
}

EditingCommandActions::EditingCommandActions(QObject* owner) : QObject(owner) {
    setObjectName(QString::fromLatin1(setName));
    for (std::size_t index = 0; index < descriptions.size(); ++index) {
        const Description& description = descriptions[index];
        auto* action = new QAction(QString::fromLatin1(description.title), this);
        action->setObjectName(QStringLiteral("editing-") + QString::fromLatin1(description.id));
        // An empty key gives an empty sequence, which must not be indexed, so such an action gets
        // no shortcut. For redo, "Z" is parsed first and then combined with Ctrl and Shift.
        const QKeySequence base(QString::fromLatin1(description.key));
        if (!base.isEmpty())
            action->setShortcut(QKeySequence(base[0].key() | description.modifiers));
        // The set is not added to any widget: a surface that wants the shortcut adds the action itself,
        // so a canvas that handles its own keys never sees them taken.
        action->setShortcutContext(Qt::WidgetShortcut);
        actions_[index] = action;
    }
}

EditingCommandActions* EditingCommandActions::find(const QObject* owner) {
    // Searching direct children only keeps a set that belongs to a nested object from being
    // returned as this owner's.
    return owner ? owner->findChild<EditingCommandActions*>(QString::fromLatin1(setName),
                                                            Qt::FindDirectChildrenOnly)
                 : nullptr;
}

QAction* EditingCommandActions::action(EditingCommand command) const {
    return actions_[static_cast<std::size_t>(command)];
}

ActionButton* EditingCommandActions::button(QAction* action, ButtonFactory make, const QString& key,
                                            const QString& symbol) {
    ActionButton* button = make(key, symbol, trigger(action));
    follow(button, action);
    return button;
}

void EditingCommandActions::follow(ActionButton* button, QAction* action) {
    if (!button || !action)
        return;
    // The signal reports later changes only, so the current state is copied first. Using the
    // button as the connection's context ends the connection when the button is destroyed.
    button->setCommandEnabled(action->isEnabled());
    QPointer<QAction> weak(action);
    connect(action, &QAction::changed, button, [button, weak] {
        if (weak)
            button->setCommandEnabled(weak->isEnabled());
    });
}

// The callback may outlive the action, for example in a menu; calling it then does nothing.
std::function<void()> EditingCommandActions::trigger(QAction* action) {
    QPointer<QAction> weak(action);
    return [weak] {
        if (weak)
            weak->trigger();
    };
}

} // namespace zavo

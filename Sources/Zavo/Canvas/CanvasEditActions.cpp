#include "Canvas/CanvasEditActions.h"

#include "Canvas/CanvasView.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <exception>

namespace zavo {

namespace {

constexpr const char* setName = "canvas-edit-actions";

struct Description {
    const char* id;
    const char* title;
    Qt::Key key;
    void (CanvasView::*run)();
};

// The keys of the main menu's Edit items, so that a canvas answers the same keys in every window.
constexpr std::array<Description, 4> descriptions{{
    {"cut", "Cut", Qt::Key_X, &CanvasView::cut},
    {"copy", "Copy", Qt::Key_C, &CanvasView::copy},
    {"paste", "Paste", Qt::Key_V, &CanvasView::paste},
    {"select-all", "Select all", Qt::Key_A, &CanvasView::selectAll},
}};

} // namespace

CanvasEditActions::CanvasEditActions(CanvasView& canvas) : QObject(&canvas) {
    setObjectName(QString::fromLatin1(setName));
    CanvasView* target = &canvas;
    for (std::size_t index = 0; index < descriptions.size(); ++index) {
        const Description& description = descriptions[index];
        auto* action = new QAction(QString::fromLatin1(description.title), this);
        action->setObjectName(QStringLiteral("canvas-edit-") + QString::fromLatin1(description.id));
        action->setShortcut(QKeySequence(Qt::ControlModifier | description.key));
        action->setShortcutContext(Qt::WindowShortcut);
        const auto run = description.run;
        connect(action, &QAction::triggered, target, [target, run] {
            // The command runs inside a key's event, which no exception may leave.
            try {
                (target->*run)();
            } catch (const std::exception& error) {
                if (target->onError)
                    target->onError(error);
                else
                    QApplication::beep();
            }
        });
        actions_[index] = action;
    }
    canvas.installEventFilter(this);
}

CanvasEditActions& CanvasEditActions::install(QWidget& host, CanvasView& canvas) {
    CanvasEditActions* set = find(canvas);
    if (!set)
        set = new CanvasEditActions(canvas);
    for (QAction* action : set->actions_)
        if (!host.actions().contains(action))
            host.addAction(action);
    if (&host != &canvas)
        host.installEventFilter(set);
    return *set;
}

CanvasEditActions* CanvasEditActions::find(const CanvasView& canvas) {
    return canvas.findChild<CanvasEditActions*>(QString::fromLatin1(setName), Qt::FindDirectChildrenOnly);
}

bool CanvasEditActions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);
    // A host that holds the keyboard grab hands each key to its focused widget first (a field takes its
    // own Ctrl+V there); only what comes back unused, or what no widget inside it was to get, is the
    // canvas's.
    if (widget != parent() && event->spontaneous() && QWidget::keyboardGrabber() == widget) {
        QWidget* focus = widget->focusWidget();
        if (focus && focus != widget && widget->isAncestorOf(focus))
            return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key->key())));
    for (QAction* action : actions_)
        if (action->shortcut() == pressed) {
            event->accept();
            if (action->isEnabled())
                action->trigger();
            return true;
        }
    return QObject::eventFilter(watched, event);
}

} // namespace zavo

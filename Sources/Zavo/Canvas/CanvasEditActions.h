#pragma once

#include <QObject>
#include <array>

class QAction;
class QEvent;
class QWidget;

namespace zavo {

class CanvasView;

// The standard Edit commands of a canvas (Cut, Copy, Paste, Select all) with their Ctrl keys, for a task
// whose window carries no main menu: the capture panels, the desktop overlays, the long screenshot's
// window. A window with the main menu gets the same commands from its Edit menu and must not get these
// too, or each key would name two commands and run neither.
//
// A non-activating panel, or an overlay that holds the keyboard by a grab, receives keys without being
// the active window, where Qt matches no window shortcut; the keys that reach `host` or the canvas
// unused then trigger the same actions, so either way each key runs its command once.
class CanvasEditActions : public QObject {
    Q_OBJECT
public:
    enum class Command { cut, copy, paste, selectAll };

    // Gives `host` (the task's window, or the widget of the task inside a shared window) the commands of
    // `canvas`. The set belongs to the canvas and leaves the host with it; a second call for the same
    // pair changes nothing.
    static CanvasEditActions& install(QWidget& host, CanvasView& canvas);
    // The set installed for `canvas`, or null.
    static CanvasEditActions* find(const CanvasView& canvas);

    QAction* action(Command command) const { return actions_[static_cast<std::size_t>(command)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CanvasEditActions(CanvasView& canvas);

    std::array<QAction*, 4> actions_{};
};

} // namespace zavo

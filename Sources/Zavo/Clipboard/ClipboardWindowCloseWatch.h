#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace zavo {

// Closing the controller's own window is its delegate's "will close".
// Asks before the window closes and reports the close it allowed; hands on the window's Escape.
class ClipboardWindowCloseWatch : public QObject {
public:
    ClipboardWindowCloseWatch(QWidget* window, std::function<bool()> shouldClose,
                              std::function<void()> closed);
    // Escape that no control of the window took for itself.
    std::function<void()> escape;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> shouldClose_;
    std::function<void()> closed_;
};

} // namespace zavo

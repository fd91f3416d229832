#include "Desktop/PutAwayWindow.h"

#include <QApplication>
#include <QWindow>

namespace zavo::platform {

PutAwayWindow PutAwayWindow::hide(QWidget* window) {
    PutAwayWindow away;
    if (!window || !window->isVisible() || window->isMinimized())
        return away;
    away.window_ = window;
    away.active_ = window->isActiveWindow();
    if (window->windowHandle() && window->windowHandle()->handle()) {
        const auto id = static_cast<std::uint32_t>(window->winId());
        const auto places = X11WindowStacking().places({id}, X11WindowStacking::ownWindows());
        if (!places.empty())
            away.place_ = places.front();
    }
    window->hide();
    return away;
}

void PutAwayWindow::bringBack() {
    QPointer<QWidget> window = std::exchange(window_, nullptr);
    if (!window || window->isVisible())
        return;
    // A window of ours that has the focus now (a result the capture brought) keeps it.
    const QWidget* focused = QApplication::activeWindow();
    const bool activate = active_ && (!focused || !focused->isVisible());
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet || !activate);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    QWindow* handle = window->windowHandle();
    if (activate) {
        window->raise();
        window->activateWindow();
    } else if (handle && static_cast<std::uint32_t>(window->winId()) == place_.window) {
        X11WindowStacking().restack(place_, X11WindowStacking::ownWindows());
    }
}

} // namespace zavo::platform

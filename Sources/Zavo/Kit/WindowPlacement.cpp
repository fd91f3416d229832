#include "Kit/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace zavo {

QRect WindowPlacement::centredWhole(QSize wanted, const QRect& available, const QMargins& frame) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    const QSize size = wanted.boundedTo(room);
    const QSize outer = size.grownBy(frame);
    const QPoint corner = available.topLeft() + QPoint((available.width() - outer.width()) / 2,
                                                       (available.height() - outer.height()) / 2);
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

void WindowPlacement::placeOnScreenInUse(QWidget* window) {
    if (!window)
        return;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect inner = centredWhole(window->size(), screen->availableGeometry());
    window->resize(inner.size().expandedTo(window->minimumSize()));
    // A top-level window is moved by the corner of its decoration.
    window->move(inner.topLeft() - QPoint(typicalFrame.left(), typicalFrame.top()));
}

} // namespace zavo

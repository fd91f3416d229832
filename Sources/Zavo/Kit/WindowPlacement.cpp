/*
 * Computes where a window opens and applies it to the widget. Two functions do pure geometry on
 * rectangles; the other two pick a display, call them, then resize and move the window. The
 * geometry places the outer size, decoration included, but returns the inner rectangle, so the
 * frame's left and top are subtracted again before the move. Cascading falls back to centring when
 * there is nothing to cascade from.
 */
#include "Kit/WindowPlacement.h"

#include "Desktop/WindowFrame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace zavo {

// For 800 by 600 on a 1920 by 1080 area at the origin, the typical frame makes 802 by 629 outside
// with its corner at (559, 225), so the result starts at (560, 253).
QRect WindowPlacement::centredWhole(QSize wanted, const QRect& available, const QMargins& frame) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    const QSize size = wanted.boundedTo(room);
    const QSize outer = size.grownBy(frame);
    const QPoint corner = available.topLeft() + QPoint((available.width() - outer.width()) / 2,
                                                       (available.height() - outer.height()) / 2);
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

QRect WindowPlacement::cascaded(QSize wanted, const QRect& previous, const QRect& available,
                                const QMargins& frame) {
    const int step = frame.top();
    // Each axis is judged alone, and a window that ends exactly at the far edge still fits.
    auto axis = [](int position, int start, int extent, int length) {
        return position < start || position + length > start + extent ? start : position;
    };
    auto placed = [&](QSize size) {
        const QSize outer = size.grownBy(frame);
        return QPoint(axis(previous.x() + step, available.x(), available.width(), outer.width()),
                      axis(previous.y() + step, available.y(), available.height(), outer.height()));
    };
    QSize size = centredWhole(wanted, available, frame).size();
    QPoint corner = placed(size);
    // A window as large as the display would start again exactly where the previous one stands: it gives
    // up one step so that it can stand a step further.
    if (corner == previous.topLeft()) {
        // On a 1920 by 1040 area at the origin, a full-size window following one at (0, 0) shrinks
        // to 1892 by 1012 outside, which just fits at (28, 28).
        size = centredWhole(wanted, available.adjusted(0, 0, -step, -step), frame).size();
        corner = placed(size);
    }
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
    // The minimum size wins over the fit to the display.
    window->resize(inner.size().expandedTo(window->minimumSize()));
    // A top-level window is moved by the corner of its decoration.
    window->move(inner.topLeft() - QPoint(typicalFrame.left(), typicalFrame.top()));
}

void WindowPlacement::cascadeFrom(QWidget* window, const QWidget* previous) {
    if (!window)
        return;
    // Where the previous window stands now, which the toolkit may not have heard of yet.
    const QRect from = platform::WindowFrame::onScreen(previous);
    // The centre of the previous window decides which display it is on; if that point is on none,
    // the widget's own screen is used.
    QScreen* screen = QGuiApplication::screenAt(from.center());
    if (!screen && previous)
        screen = previous->screen();
    if (!previous || !screen) {
        placeOnScreenInUse(window);
        return;
    }
    const QRect inner = cascaded(window->size(), from, screen->availableGeometry());
    window->resize(inner.size().expandedTo(window->minimumSize()));
    window->move(inner.topLeft() - QPoint(typicalFrame.left(), typicalFrame.top()));
}

} // namespace zavo

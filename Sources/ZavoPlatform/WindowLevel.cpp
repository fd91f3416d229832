#include "WindowLevel.h"

#include <QVariant>
#include <QWidget>

namespace zavo::platform {

namespace {
constexpr const char* levelProperty = "zavoWindowLevel";
}

int WindowLevel::of(const QWidget* window) {
    const QVariant level = window->property(levelProperty);
    return level.isValid() ? level.toInt() : normal;
}

void WindowLevel::set(QWidget* window, int level) {
    window->setProperty(levelProperty, level);
    const bool onTop = staysOnTop(level);
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        const bool wasVisible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (wasVisible)
            window->show();
    }
    if (onTop && window->isVisible())
        window->raise();
}

} // namespace zavo::platform

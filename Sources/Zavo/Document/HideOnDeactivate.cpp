#include "Document/HideOnDeactivate.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace zavo {

namespace {

constexpr const char* hidesProperty = "zavoHidesOnDeactivate";
constexpr const char* hiddenProperty = "zavoHiddenOnDeactivate";

// A window closed while it was away stays closed when the program comes back.
class ClosingWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            watched->setProperty(hiddenProperty, QVariant());
        return false;
    }
};

// Connects the application's state notice once, when the first window asks to hide.
ClosingWatch* watchApplicationState() {
    static ClosingWatch* watch = nullptr;
    if (watch || !qApp)
        return watch;
    watch = new ClosingWatch(qApp);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, watch,
                     [](Qt::ApplicationState state) { HideOnDeactivate::applicationStateChanged(state); });
    return watch;
}

} // namespace

void HideOnDeactivate::set(QWidget* window, bool hides) {
    if (!window)
        return;
    window->setProperty(hidesProperty, hides);
    if (!hides)
        window->setProperty(hiddenProperty, QVariant());
    else if (ClosingWatch* watch = watchApplicationState())
        window->installEventFilter(watch);
}

bool HideOnDeactivate::of(const QWidget* window) {
    return window && window->property(hidesProperty).toBool();
}

void HideOnDeactivate::applicationStateChanged(Qt::ApplicationState state) {
    const bool active = state == Qt::ApplicationActive;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (active) {
            // Only what this rule took away comes back, and only while the window still asks for it.
            if (!window->property(hiddenProperty).toBool())
                continue;
            window->setProperty(hiddenProperty, QVariant());
            if (of(window))
                window->show();
        } else if (of(window) && window->isVisible()) {
            window->setProperty(hiddenProperty, true);
            window->hide();
        }
    }
}

} // namespace zavo

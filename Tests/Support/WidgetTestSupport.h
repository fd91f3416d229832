#pragma once

#include "AsyncTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <initializer_list>

namespace zavo::test {

// Widgets need a QApplication, made before any test of the process runs (a QGuiApplication made
// first by another helper would make every widget abort). Never destroyed: worker threads may outlive
// the last test.
inline void ensureWidgetApplication() {
    ensureApplication();
}

// An icon name that the program asks for and the symbol table does not know fails the test that asked
// (see WidgetApplicationEnvironment). A test that asks for one on purpose holds this while it does.
class UnknownSymbolsExpected {
public:
    UnknownSymbolsExpected() { ++holders(); }
    ~UnknownSymbolsExpected() { --holders(); }
    UnknownSymbolsExpected(const UnknownSymbolsExpected&) = delete;
    UnknownSymbolsExpected& operator=(const UnknownSymbolsExpected&) = delete;
    static bool held() { return holders() > 0; }

private:
    static std::atomic<int>& holders() {
        static std::atomic<int> count{0};
        return count;
    }
};

// Synthetic pointer input delivered straight to a widget, in its own coordinates. The widget is taken to
// be its own window, so window and widget positions agree.
class PointerScript {
public:
    explicit PointerScript(QWidget& widget) : widget_(widget) {}

    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void doubleClick(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void move(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    void hover(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier); }
    void release(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    // Press, the moves in order, release at the last point.
    void drag(std::initializer_list<QPointF> points, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF* p = points.begin();
        press(*p, modifiers);
        QPointF last = *p;
        for (++p; p != points.end(); ++p) {
            move(*p, modifiers);
            last = *p;
        }
        release(last, modifiers);
    }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, at, at, widget_.mapToGlobal(at), button, buttons, modifiers);
        QCoreApplication::sendEvent(&widget_, &event);
    }

    QWidget& widget_;
};

} // namespace zavo::test

#include "Input/LocalKeyMonitor.h"

#include "Input/KeyPositions.h"
#include "Settings/KeyBinding.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace zavo {

LocalKeyMonitor::LocalKeyMonitor(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    if (auto* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

LocalKeyMonitor::~LocalKeyMonitor() {
    if (auto* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

std::uint32_t LocalKeyMonitor::storedModifiers(Qt::KeyboardModifiers modifiers) {
    std::uint32_t bits = 0;
    if (modifiers & Qt::MetaModifier)
        bits |= KeyBinding::command;
    if (modifiers & Qt::AltModifier)
        bits |= KeyBinding::option;
    if (modifiers & Qt::ControlModifier)
        bits |= KeyBinding::control;
    if (modifiers & Qt::ShiftModifier)
        bits |= KeyBinding::shift;
    return bits;
}

LocalKeyMonitor::KeyDown LocalKeyMonitor::keyDown(const QKeyEvent& event) {
    KeyDown down;
    // On X the native scan code is the server's key code, the key position plus 8.
    const auto scanCode = event.nativeScanCode();
    if (scanCode > keypositions::x11KeycodeOffset)
        down.keyCode = keypositions::keyCodeOfEvdev(scanCode - keypositions::x11KeycodeOffset);
    down.modifiers = storedModifiers(event.modifiers());
    down.isRepeat = event.isAutoRepeat();
    return down;
}

bool LocalKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    // Qt offers one key press to the focus widget and then to each parent; only the first offer is
    // the press, so only window-bound deliveries are looked at once per event.
    if (event->type() == QEvent::KeyPress && handler_ && watched->isWindowType())
        return handler_(keyDown(*static_cast<QKeyEvent*>(event)));
    return QObject::eventFilter(watched, event);
}

} // namespace zavo

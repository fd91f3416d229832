#pragma once

#include <QObject>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;

namespace zavo {

// Watches the key presses that reach the program's own windows, before any window sees them. The
// program gets these instead of its global shortcuts while it holds the keyboard itself (a capture
// overlay grabs it), so the same shortcuts must work here.
class LocalKeyMonitor : public QObject {
    Q_OBJECT

public:
    struct KeyDown {
        // None for a key outside the stored key positions.
        std::optional<std::uint32_t> keyCode;
        // In the stored modifier bits.
        std::uint32_t modifiers = 0;
        bool isRepeat = false;
    };
    // Answers whether the event is consumed; a consumed event reaches no window.
    using Handler = std::function<bool(const KeyDown&)>;

    // Watches the application's events from now until destruction.
    explicit LocalKeyMonitor(Handler handler, QObject* parent = nullptr);
    ~LocalKeyMonitor() override;

    // Super is Command, Alt is Option, Control is Control and Shift is Shift; other modifiers count
    // for nothing.
    static std::uint32_t storedModifiers(Qt::KeyboardModifiers modifiers);
    static KeyDown keyDown(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
};

} // namespace zavo

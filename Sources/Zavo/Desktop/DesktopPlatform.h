#pragma once

#include "Foundation/Geometry.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavo {

namespace platform {
class ScreenCaptureBackend;
}

// One connected display as the desktop session sees it.
struct DesktopDisplayState {
    std::uint32_t number = 0;
    // Points of the virtual desktop.
    Rect frame;
    // Device pixels per point.
    double scale = 1;
    // What the user knows the display by (the output's name).
    QString name;

    bool operator==(const DesktopDisplayState&) const = default;
};

// A single-shot piece of work on the main thread that can be called off before it runs. Copies share
// the work; cancelling one cancels it for all.
class DesktopPoll {
public:
    DesktopPoll() = default;
    explicit DesktopPoll(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
    void cancel() {
        if (cancelled_)
            *cancelled_ = true;
        cancelled_.reset();
    }
    bool scheduled() const { return cancelled_ && !*cancelled_; }

private:
    std::shared_ptr<bool> cancelled_;
};

// The window system as the desktop session reads and drives it: the displays, the pointer, the
// compositing manager, the other program's active window, grabs of a display and the session's timers.
// The system one serves the program; tests hand in their own displays, pointer, compositor and clock.
class DesktopPlatform : public QObject {
    Q_OBJECT
public:
    // The connected displays in the system's order.
    virtual std::vector<DesktopDisplayState> displays() const = 0;
    virtual std::optional<std::uint32_t> mainDisplay() const = 0;
    // Global points.
    virtual Point pointerLocation() const = 0;
    // The left button is down, by the server's own state.
    virtual bool leftButtonHeld() const = 0;
    // A compositing manager blends translucent windows with what is below.
    virtual bool compositing() const = 0;

    // The active window when it is another program's.
    virtual std::optional<std::uint32_t> foreignActiveWindow() const = 0;
    virtual bool thisProgramActive() const = 0;
    virtual void activate(std::uint32_t window) = 0;

    // The display's pixels as the user sees them, with the program's own windows except those that float
    // over the overlays; `done` runs once on the main thread with none when the grab failed.
    virtual void grabDisplay(std::uint32_t display, std::function<void(std::optional<QImage>)> done) = 0;
    // Runs `work` once after `milliseconds` on the main thread unless cancelled first.
    virtual DesktopPoll schedule(int milliseconds, std::function<void()> work) = 0;

    // The platform of the running program: Qt's screens, the X server's pointer, compositor and focus,
    // and grabs through the capture back-end (which must outlive it).
    static std::unique_ptr<DesktopPlatform> makeSystem(platform::ScreenCaptureBackend& capture);

signals:
    void compositingChanged(bool compositing);
    void foreignWindowActivated(std::uint32_t window);
};

} // namespace zavo

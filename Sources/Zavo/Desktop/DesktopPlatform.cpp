/*
 * Connects the desktop session to Qt's screens and timers, the capture back-end, and the
 * compositor and focus watchers. Queries read the live state on each call, with nothing cached
 * here. Compositor changes and activations of foreign windows are passed on as this object's own
 * signals. Grabs and scheduled work answer through callbacks, which are dropped when the platform
 * is destroyed before they are due.
 */
#include "Desktop/DesktopPlatform.h"

#include "Capture/ScreenCaptureBackend.h"
#include "Desktop/CompositorWatch.h"
#include "Desktop/WindowLevel.h"
#include "Input/DesktopFocus.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace zavo {
namespace {

// The number is derived from the output's name, the same way as in mainDisplay, so the two can be
// compared. The frame is in Qt's points: one 1920 wide at scale 2 covers 3840 device pixels.
DesktopDisplayState stateOf(const QScreen* screen) {
    const QRect geometry = screen->geometry();
    return {platform::displayNumber(screen->name()),
            Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height()), screen->devicePixelRatio(),
            screen->name()};
}

class SystemDesktopPlatform : public DesktopPlatform {
public:
    explicit SystemDesktopPlatform(platform::ScreenCaptureBackend& capture)
        : capture_(capture), compositor_(platform::CompositorWatch::makeDefault()),
          focus_(platform::DesktopFocus::makeDefault()) {
        // Signal is joined to signal, so listeners of this platform hear the change directly. Both
        // watchers are owned here, and their connections end with them.
        connect(compositor_.get(), &platform::CompositorWatch::changed, this,
                &DesktopPlatform::compositingChanged);
        connect(focus_.get(), &platform::DesktopFocus::foreignWindowActivated, this,
                &DesktopPlatform::foreignWindowActivated);
    }

    std::vector<DesktopDisplayState> displays() const override {
        std::vector<DesktopDisplayState> result;
        for (const QScreen* screen : QGuiApplication::screens())
            result.push_back(stateOf(screen));
        return result;
    }
    std::optional<std::uint32_t> mainDisplay() const override {
        // Qt gives a null primary screen while no display is connected, which becomes none here.
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            return platform::displayNumber(primary->name());
        return std::nullopt;
    }
    Point pointerLocation() const override {
        const Point location = capture_.pointerLocation();
        return location;
    }
    bool leftButtonHeld() const override { return focus_->leftButtonHeld(); }
    bool compositing() const override { return compositor_->active(); }
    std::optional<std::uint32_t> foreignActiveWindow() const override {
        return focus_->foreignActiveWindow();
    }
    bool thisProgramActive() const override { return focus_->thisProgramActive(); }
    void activate(std::uint32_t window) override { focus_->activate(window); }

    // `done` has two timings: for a display the capture back-end doesn't list, it runs before this
    // call returns; otherwise it runs from the event loop later. Callers must have their state
    // ready before they call.
    void grabDisplay(std::uint32_t display, std::function<void(std::optional<QImage>)> done) override {
        // The state is copied out of the loop because displays() may return a temporary list.
        std::optional<CaptureDisplayState> found;
        for (const CaptureDisplayState& state : capture_.displays())
            if (state.screenID == display)
                found = state;
        if (!found) {
            done(std::nullopt);
            return;
        }
        // The back-end may answer on another thread; the answer is handed back on the main one.
        QPointer<QObject> self(this);
        // The picture shows the screen as the user saw it, the program's own windows included; only what
        // floats over the overlays (they themselves, the toolbar, menus) is left out.
        capture_.grabDisplayUnderLevel(*found, platform::WindowLevel::desktopOverlay,
                                       [self, done](AsyncResult<QImage> result) {
                                           // A failed grab becomes an empty image here, and the
                                           // reason for the failure is not passed on.
                                           std::optional<QImage> image;
                                           if (result.hasValue())
                                               image = result.get();
                                           // qApp is the context because it lives on the main
                                           // thread. The queued connection defers the answer even
                                           // when the back-end replies on that thread already.
                                           // `self` is tested only there, so a platform destroyed
                                           // in the meantime means `done` is not called.
                                           QMetaObject::invokeMethod(
                                               qApp,
                                               [self, done, image] {
                                                   if (self)
                                                       done(image);
                                               },
                                               Qt::QueuedConnection);
                                       });
    }

    // The flag is shared by the timer's lambda and each copy of the returned poll. Cancelling sets
    // the flag but leaves the timer running; it then fires and finds nothing to do.
    DesktopPoll schedule(int milliseconds, std::function<void()> work) override {
        auto cancelled = std::make_shared<bool>(false);
        // With this object as context, Qt drops the timer when the platform is destroyed, and
        // `work` never runs.
        QTimer::singleShot(milliseconds, this, [cancelled, work = std::move(work)] {
            if (!*cancelled) {
                *cancelled = true;
                work();
            }
        });
        return DesktopPoll(cancelled);
    }

private:
    platform::ScreenCaptureBackend& capture_;
    std::unique_ptr<platform::CompositorWatch> compositor_;
    std::unique_ptr<platform::DesktopFocus> focus_;
};

} // namespace

std::unique_ptr<DesktopPlatform> DesktopPlatform::makeSystem(platform::ScreenCaptureBackend& capture) {
    return std::make_unique<SystemDesktopPlatform>(capture);
}

} // namespace zavo

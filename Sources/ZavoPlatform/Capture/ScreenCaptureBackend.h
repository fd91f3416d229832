#pragma once

#include "Capture/CaptureGeometry.h"
#include "Capture/CaptureRecords.h"
#include "Foundation/OperationCancellation.h"

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

namespace zavo::platform {

// What the capture service needs of the window system: the displays, the pointer, the windows of
// every program, and pixels. The X11 back-end serves the real program; tests hand in the fake.
class ScreenCaptureBackend {
public:
    using ImageDone = std::function<void(AsyncResult<QImage>)>;

    virtual ~ScreenCaptureBackend() = default;

    // X11 lets every client read the screen; other back-ends may refuse.
    virtual bool hasPermission() const { return true; }
    // The displays as they are now, in the window system's order. Main thread.
    virtual std::vector<CaptureDisplayState> displays() const = 0;
    // The pointer in global points. Main thread.
    virtual Point pointerLocation() const = 0;
    // The top-level windows of every program, bottom to top. Main thread.
    virtual std::vector<CaptureWindowCandidate> windows() = 0;
    // The display's pixels (its pixel size) without any window of this program. Called on the main
    // thread; `done` runs once, on any thread. Throws nothing: failures arrive through `done`.
    virtual void grabDisplay(const CaptureDisplayState& display, bool includeCursor, ImageDone done) = 0;
    // The display as the user sees it, the program's own windows included except those at `level`
    // (WindowLevel) and above and its menus and tooltips, which are hidden for the grab. Same threading
    // as grabDisplay; a back-end that cannot tell the windows apart leaves all of them out.
    virtual void grabDisplayUnderLevel(const CaptureDisplayState& display, int level, ImageDone done) {
        (void)level;
        grabDisplay(display, false, std::move(done));
    }
    // One window's own contents, unobscured. Same threading as grabDisplay.
    virtual void grabWindow(std::uint32_t windowID, bool includeCursor, ImageDone done) = 0;
    // Gets ready for a grab of `display` without reading the screen. Main thread.
    virtual void prepareGrab(const CaptureDisplayState& /*display*/) {}

    // The back-end for the platform the program runs on: X11 when Qt talks to an X server, otherwise
    // one that reads pixels through Qt alone.
    static std::unique_ptr<ScreenCaptureBackend> makeDefault();
};

// The 32-bit number of a display, stable while its output keeps its name; never 0.
std::uint32_t displayNumber(const QString& screenName);

} // namespace zavo::platform

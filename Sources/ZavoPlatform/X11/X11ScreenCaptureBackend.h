#pragma once

#include "Capture/ScreenCaptureBackend.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace zavo::platform {

class X11DisplayGrabber;
class X11WindowStacking;

// Remembers where and when the program's own windows were hidden lately. What a window uncovers is
// repainted by other programs after it is gone, so a grab soon after has to give them a moment; a
// window hidden long ago has nothing left to wait for.
class HiddenWindowLog : public QObject {
public:
    // `keepMilliseconds`: how long a hidden window is worth remembering.
    explicit HiddenWindowLog(int keepMilliseconds);
    // Notes a window hidden now, over `geometry` (device-independent pixels of the screen).
    void hidden(const QRect& geometry);
    // How many of the `settleMilliseconds` that follow a hiding are still to come for the windows hidden
    // over `area`; 0 when none was hidden there that recently.
    int remainingSettle(const QRect& area, int settleMilliseconds) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QRect geometry;
        qint64 at = 0;
    };
    QElapsedTimer clock_;
    int keepMilliseconds_;
    std::vector<Entry> entries_;
};

// Displays from QScreen; the window list from the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING), or from the root window's children when no window manager runs;
// pixels through X11DisplayGrabber. A root grab cannot leave windows out, so the program's own
// windows on the display are hidden for the grab and shown again afterwards. Without an X
// connection (another Qt platform) pixels come from QScreen::grabWindow.
class X11ScreenCaptureBackend : public ScreenCaptureBackend {
public:
    // `connection`: Qt's own when none is given. `settleMilliseconds`: how long other programs get to
    // repaint what our hidden windows covered; a busy desktop needs more than a frame or two.
    explicit X11ScreenCaptureBackend(xcb_connection_t* connection = nullptr, int settleMilliseconds = 80);
    ~X11ScreenCaptureBackend() override;

    std::vector<CaptureDisplayState> displays() const override;
    Point pointerLocation() const override;
    std::vector<CaptureWindowCandidate> windows() override;
    void grabDisplay(const CaptureDisplayState& display, bool includeCursor, ImageDone done) override;
    void grabDisplayUnderLevel(const CaptureDisplayState& display, int level, ImageDone done) override;
    void grabWindow(std::uint32_t windowID, bool includeCursor, ImageDone done) override;
    void prepareGrab(const CaptureDisplayState& display) override;

    bool hasX11() const { return connection_ != nullptr; }
    // The warm grab alone, without hiding anything; for the benchmarks.
    QImage grabDisplayNow(const CaptureDisplayState& display, bool includeCursor);

private:
    // Grabs with the program's windows over the display that `hides` picks hidden.
    void grabHiding(const CaptureDisplayState& display, bool includeCursor,
                    const std::function<bool(const QWindow*)>& hides, ImageDone done);
    std::vector<CaptureWindowCandidate> windowsOf(const std::vector<std::uint32_t>& ids, bool managed);
    std::vector<std::uint32_t> clientList(bool& managed);
    // The selection a compositing manager of our screen holds.
    std::uint32_t compositorSelection();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::unique_ptr<X11DisplayGrabber> grabber_;
    std::unique_ptr<X11WindowStacking> stacking_;
    int settleMilliseconds_;
    std::unique_ptr<HiddenWindowLog> hiddenWindows_;
    std::optional<std::uint32_t> compositorSelection_;
    // The context of grabs waiting out the settle time: a grab still waiting when the backend goes
    // is dropped with it instead of running on a destroyed backend.
    QObject pendingGrabs_;
};

// Displays as Qt reports them; shared by every back-end.
std::vector<CaptureDisplayState> qtDisplays();

} // namespace zavo::platform

#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace zavo::platform {

// Reads rectangles of the root window, or a window's own contents, over one X connection. The server
// writes a grab into a shared-memory segment that then is the image's own memory, handed back for reuse
// when the image is let go, so a warm grab costs one server round trip and no copy. Without the
// shared-memory extension (a remote server) it reads through the ordinary protocol. Failures (an X
// error, a vanished window) throw CaptureError.
class X11DisplayGrabber {
public:
    X11DisplayGrabber(xcb_connection_t* connection, std::uint32_t root);
    ~X11DisplayGrabber();
    X11DisplayGrabber(const X11DisplayGrabber&) = delete;
    X11DisplayGrabber& operator=(const X11DisplayGrabber&) = delete;

    bool usesSharedMemory() const;
    // Makes the segment for the next grab of `size` pixels ahead of time, its pages made by the server,
    // so that grab does not pay for them; costs about a grab when there is something to make. With
    // `touch` our side maps every page now too; without, it maps them as the grab's image is read, and
    // the segment stays out of the program's own resident memory until then.
    void prepare(QSize size, bool touch = true);
    // Maps our side of a segment prepared without `touch` all at once, ahead of the grab that reads it.
    void mapPreparedSegment();
    // `rect` in root pixels.
    QImage grabRoot(const QRect& rect, bool includeCursor);
    // Starts keeping the window's pixels off screen and asks its programs to paint all of it again:
    // at the moment of redirection the server only has what the screen showed, other windows included,
    // where the window was covered. False when the composite extension is missing or the window is gone;
    // the grab then reads what it can.
    bool redirectForGrab(std::uint32_t window);
    // The window's contents through the composite extension (its frame and what covers it left out);
    // CaptureError targetChanged when the window no longer exists. Ends a redirection begun above.
    QImage grabWindow(std::uint32_t window, bool includeCursor);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zavo::platform

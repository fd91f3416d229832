#pragma once

#include <QByteArray>
#include <optional>

namespace zavo::platform {

// Reads one target of a selection over an X connection of its own, so that a large transfer neither
// waits for nor holds up the event loop that Qt's clipboard shares with every window: Qt's own reader
// hands each incremental chunk from its event thread to the main thread and back. Blocking; meant for a
// worker thread.
class X11SelectionReader {
public:
    struct Result {
        // False when no connection to the display could be made; the caller may read another way.
        bool connected = false;
        // The bytes of the target; none when the owner does not offer it, refuses it or stops answering.
        std::optional<QByteArray> data;
    };

    // `display` empty is $DISPLAY. A transfer that grows past `limit` bytes is abandoned and the result
    // holds its first limit + 1 bytes, enough to tell that it is too large. `timeoutMs` bounds each wait
    // for the owner, as Qt's clipboard does.
    static Result read(const QByteArray& display, const QByteArray& selection, const QByteArray& target,
                       qsizetype limit, int timeoutMs = 5000);
};

} // namespace zavo::platform

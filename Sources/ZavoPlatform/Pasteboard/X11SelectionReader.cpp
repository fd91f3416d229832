#include "Pasteboard/X11SelectionReader.h"

#include "Application/MemoryPages.h"
#include "X11/X11Atoms.h"
#include "X11/X11Reply.h"

#include <QDeadlineTimer>
#include <cstdint>
#include <poll.h>
#include <xcb/xcb.h>

namespace zavo::platform {
namespace {

// Every byte the property holds, in one reply: a reply is not bounded by the request size limit.
constexpr std::uint32_t wholeProperty = 0x3fffffff;

struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    ~Connection() {
        if (!connection)
            return;
        if (window != XCB_WINDOW_NONE)
            xcb_destroy_window(connection, window);
        xcb_disconnect(connection);
    }
};

// The next event, or null once `timeoutMs` passed without one or the connection broke.
Reply<xcb_generic_event_t> nextEvent(xcb_connection_t* connection, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return reply(event);
        if (xcb_connection_has_error(connection))
            return reply<xcb_generic_event_t>(nullptr);
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return reply<xcb_generic_event_t>(nullptr);
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left));
    }
}

} // namespace

X11SelectionReader::Result X11SelectionReader::read(const QByteArray& display, const QByteArray& selection,
                                                    const QByteArray& target, qsizetype limit,
                                                    int timeoutMs) {
    Result result;
    Connection x;
    x.connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(x.connection))
        return result;
    result.connected = true;

    const std::string_view names[] = {std::string_view(selection.constData(), selection.size()),
                                      std::string_view(target.constData(), target.size()),
                                      "ZAVO_SELECTION_TRANSFER", "INCR"};
    xcb_atom_t atoms[4] = {};
    if (!internAtoms(x.connection, names, atoms))
        return result;
    const xcb_atom_t selectionAtom = atoms[0], targetAtom = atoms[1], property = atoms[2],
                     incremental = atoms[3];

    // The owner writes into a property of this window and, for an incremental transfer, waits for each
    // chunk to be deleted before writing the next.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.connection)).data;
    x.window = xcb_generate_id(x.connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x.connection, XCB_COPY_FROM_PARENT, x.window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_convert_selection(x.connection, x.window, selectionAtom, targetAtom, property, XCB_CURRENT_TIME);
    xcb_flush(x.connection);

    for (;;) {
        const auto event = nextEvent(x.connection, timeoutMs);
        if (!event)
            return result;
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* notice = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notice->requestor != x.window || notice->selection != selectionAtom)
            continue;
        if (notice->property == XCB_ATOM_NONE)
            return result;
        break;
    }

    // Deleting the property as it is read also starts an incremental transfer.
    auto first = reply(xcb_get_property_reply(
        x.connection,
        xcb_get_property(x.connection, 1, x.window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty),
        nullptr));
    if (!first)
        return result;
    if (first->type != incremental) {
        const int length = xcb_get_property_value_length(first.get());
        result.data = QByteArray(static_cast<const char*>(xcb_get_property_value(first.get())),
                                 std::min<qsizetype>(length, limit + 1));
        return result;
    }
    xcb_flush(x.connection);

    QByteArray data;
    if (xcb_get_property_value_length(first.get()) >= 4) {
        // The owner's lower bound of the size: one allocation for the usual transfer.
        const auto hint = *static_cast<const std::uint32_t*>(xcb_get_property_value(first.get()));
        data.reserve(std::min<qsizetype>(hint, limit + 1));
    }
    // Room is made by doubling, and each new part brought in at once on a few threads: a fault per page as
    // the chunks are copied in cost more than the whole transfer.
    const auto makeRoom = [&data, limit](qsizetype needed) {
        if (data.capacity() - data.size() >= needed)
            return;
        data.reserve(std::min(std::max(data.capacity() * 2, data.size() + needed), limit + 1));
        bringInPages(data.constData() + data.size(), std::size_t(data.capacity() - data.size()), true);
    };
    first.reset();
    for (;;) {
        const auto event = nextEvent(x.connection, timeoutMs);
        if (!event)
            return result;
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (notice->window != x.window || notice->atom != property || notice->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        const auto chunk =
            reply(xcb_get_property_reply(x.connection,
                                         xcb_get_property(x.connection, 1, x.window, property,
                                                          XCB_GET_PROPERTY_TYPE_ANY, 0, wholeProperty),
                                         nullptr));
        xcb_flush(x.connection);
        if (!chunk)
            return result;
        const int length = xcb_get_property_value_length(chunk.get());
        // An empty chunk ends the transfer.
        if (length == 0)
            break;
        const qsizetype taken = std::min<qsizetype>(length, limit + 1 - data.size());
        makeRoom(taken);
        data.append(static_cast<const char*>(xcb_get_property_value(chunk.get())), taken);
        if (data.size() > limit)
            break;
    }
    result.data = std::move(data);
    return result;
}

} // namespace zavo::platform

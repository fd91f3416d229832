// Measures how long an input takes to show on screen, as a user sees it: input goes through the server's
// test extension, as a real device's would, and a small area of the screen is read back until it changes.
//
//   zavo-edit-latency [--area X,Y,W,H] [--before STEP]... [--until-still MS] [--timeout MS] STEP...
//   zavo-edit-latency --since EPOCH_NS [--area X,Y,W,H] [--until-still MS] [--timeout MS]
//   zavo-edit-latency --floor X,Y,W,H
//
// The STEPs after the options are sent at once and timed from just before the first; the --before steps
// are sent, untimed, before the area's content is taken as the one to differ from. Prints the milliseconds
// from the input to the first read of the area that differs from that content; with --until-still the
// milliseconds to the last change before the area has held still for MS, on the same line. Exit status 1
// when nothing changed before the timeout (default 10 s). With --since nothing is sent: the times run from
// that moment of the system clock (a program started just before, by the caller).
//
// Steps: key:NAME (an X key name such as Right, Delete, z, equal), move:X,Y, down:BUTTON, up:BUTTON,
// click:BUTTON (wheel notches are buttons 4 and 5), wait:MS; a key or a button may be held with ctrl+ or
// shift+ before its name (key:ctrl+z, click:shift+5).
//
// --floor opens a plain window over the area that fills itself with another colour on each key press,
// straight through the X protocol: the least any program could take, measured the same way.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Area {
    int x = 0, y = 0, width = 64, height = 64;
};

bool parseArea(const char* text, Area& area) {
    return std::sscanf(text, "%d,%d,%d,%d", &area.x, &area.y, &area.width, &area.height) == 4;
}

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Display {
public:
    Display() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "no display\n");
            std::exit(2);
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~Display() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    xcb_connection_t* connection() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }

    // The area's pixels as the screen shows them now.
    std::string read(const Area& area) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(area.x),
                          std::int16_t(area.y), std::uint16_t(area.width), std::uint16_t(area.height), ~0u),
            nullptr);
        if (!reply)
            return {};
        std::string pixels(reinterpret_cast<const char*>(xcb_get_image_data(reply)),
                           std::size_t(xcb_get_image_data_length(reply)));
        std::free(reply);
        return pixels;
    }

    // Sends one step; false when the step is not understood.
    bool send(const std::string& step) {
        const auto colon = step.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string kind = step.substr(0, colon);
        std::string value = step.substr(colon + 1);
        // Modifiers held around a key or a button: ctrl+z, shift+5.
        std::vector<xcb_keycode_t> held;
        for (const auto& [prefix, name] : {std::pair{"ctrl+", "Control_L"}, std::pair{"shift+", "Shift_L"}})
            if (value.rfind(prefix, 0) == 0) {
                value = value.substr(std::strlen(prefix));
                if (const xcb_keycode_t code = keycode(name))
                    held.push_back(code);
                else
                    return false;
            }
        for (xcb_keycode_t code : held)
            fake(XCB_KEY_PRESS, code);
        const bool sent = sendPlain(kind, value);
        for (xcb_keycode_t code : held)
            fake(XCB_KEY_RELEASE, code);
        xcb_flush(connection_);
        return sent;
    }

private:
    bool sendPlain(const std::string& kind, const std::string& value) {
        if (kind == "key") {
            const xcb_keycode_t key = keycode(value);
            if (!key)
                return false;
            fake(XCB_KEY_PRESS, key);
            fake(XCB_KEY_RELEASE, key);
        } else if (kind == "move") {
            int x = 0, y = 0;
            if (std::sscanf(value.c_str(), "%d,%d", &x, &y) != 2)
                return false;
            xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root,
                                std::int16_t(x), std::int16_t(y), 0);
        } else if (kind == "down" || kind == "up" || kind == "click") {
            const auto button = std::uint8_t(std::atoi(value.c_str()));
            if (kind != "up")
                fake(XCB_BUTTON_PRESS, button);
            if (kind != "down")
                fake(XCB_BUTTON_RELEASE, button);
        } else if (kind == "wait") {
            xcb_flush(connection_);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        } else {
            return false;
        }
        return true;
    }

    xcb_keycode_t keycode(const std::string& name) {
        static const struct {
            const char* name;
            xcb_keysym_t symbol;
        } known[] = {{"Right", 0xff53},  {"Left", 0xff51},   {"Up", 0xff52},        {"Down", 0xff54},
                     {"Delete", 0xffff}, {"Escape", 0xff1b}, {"Control_L", 0xffe3}, {"Shift_L", 0xffe1},
                     {"equal", 0x3d},    {"minus", 0x2d},    {"plus", 0x2b}};
        xcb_keysym_t symbol = 0;
        for (const auto& k : known)
            if (name == k.name)
                symbol = k.symbol;
        if (!symbol && name.size() == 1)
            symbol = xcb_keysym_t(name[0]);
        if (!symbol)
            return 0;
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, symbol);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    void fake(std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
};

// A bare window that takes the next of two colours at each key press and draws it at once.
int floorWindow(const Area& area) {
    Display display;
    xcb_connection_t* c = display.connection();
    xcb_screen_t* screen = display.screen();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel, 1u,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(area.x),
                      std::int16_t(area.y), std::uint16_t(area.width), std::uint16_t(area.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const char title[] = "Zavo floor";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    xcb_map_window(c, window);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(c);
    bool dark = false;
    const auto paint = [&] {
        const std::uint32_t colour = dark ? 0x203040u : 0xe0e8f0u;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t whole{0, 0, std::uint16_t(area.width), std::uint16_t(area.height)};
        xcb_poly_fill_rectangle(c, window, gc, 1, &whole);
        xcb_flush(c);
    };
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS)
            dark = !dark;
        if (type == XCB_KEY_PRESS || type == XCB_EXPOSE)
            paint();
        std::free(event);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Area area;
    std::vector<std::string> before, steps;
    double stillMs = 0, timeoutMs = 10'000;
    long long sinceNs = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--floor" && hasValue) {
            if (!parseArea(argv[++i], area))
                return 2;
            return floorWindow(area);
        } else if (argument == "--area" && hasValue) {
            if (!parseArea(argv[++i], area))
                return 2;
        } else if (argument == "--before" && hasValue) {
            before.emplace_back(argv[++i]);
        } else if (argument == "--until-still" && hasValue) {
            stillMs = std::atof(argv[++i]);
        } else if (argument == "--since" && hasValue) {
            sinceNs = std::atoll(argv[++i]);
        } else if (argument == "--timeout" && hasValue) {
            timeoutMs = std::atof(argv[++i]);
        } else {
            steps.push_back(argument);
        }
    }
    if (steps.empty() && sinceNs < 0) {
        std::fprintf(stderr, "no step to time\n");
        return 2;
    }
    Display display;
    for (const std::string& step : before)
        if (!display.send(step)) {
            std::fprintf(stderr, "not understood: %s\n", step.c_str());
            return 2;
        }
    const std::string shown = display.read(area);
    Clock::time_point start = Clock::now();
    if (sinceNs >= 0) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        start -= std::chrono::duration_cast<Clock::duration>(now - std::chrono::nanoseconds(sinceNs));
    }
    for (const std::string& step : steps)
        if (!display.send(step)) {
            std::fprintf(stderr, "not understood: %s\n", step.c_str());
            return 2;
        }
    double first = -1, last = -1;
    std::string latest = shown;
    Clock::time_point lastChange = start;
    while (since(start) < timeoutMs) {
        const std::string now = display.read(area);
        const double at = since(start);
        if (now != latest) {
            latest = now;
            last = at;
            lastChange = Clock::now();
            if (first < 0)
                first = at;
            if (stillMs <= 0)
                break;
        }
        if (first >= 0 && stillMs > 0 && since(lastChange) >= stillMs)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (first < 0) {
        std::printf("-1\n");
        return 1;
    }
    if (stillMs > 0)
        std::printf("%.2f %.2f\n", first, last);
    else
        std::printf("%.2f\n", first);
    return 0;
}

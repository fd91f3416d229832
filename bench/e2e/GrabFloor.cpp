// The least a program can do to put a still picture of the screen over it at a global key: the key is
// grabbed on the root window; its press reads the whole screen into shared memory and maps a
// full-screen window named "Zavo floor", which paints each exposed part straight from that memory.
// HIDE-KEY takes the window away again. The shared memory and the window are made at the first press
// and kept, as a program that prepares nothing ahead would; the first press pays for them.
//
//   zavo-bench-grab-floor SHOW-KEY HIDE-KEY      (keys as xdotool names them: super+alt+d, Escape)
//
// Prints "ready" once its key is grabbed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

struct Key {
    xcb_keycode_t code = 0;
    std::uint16_t modifiers = 0;
};

// "super+alt+d": modifiers by name, then a letter or Escape.
Key parseKey(xcb_key_symbols_t* symbols, const std::string& text) {
    Key key;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        const std::string part =
            text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            xcb_keysym_t symbol = part == "Escape" ? 0xff1b : part.size() == 1 ? xcb_keysym_t(part[0]) : 0;
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol)) {
                key.code = codes[0];
                std::free(codes);
            }
            return key;
        }
        if (part == "super")
            key.modifiers |= XCB_MOD_MASK_4;
        else if (part == "alt")
            key.modifiers |= XCB_MOD_MASK_1;
        else if (part == "ctrl")
            key.modifiers |= XCB_MOD_MASK_CONTROL;
        else if (part == "shift")
            key.modifiers |= XCB_MOD_MASK_SHIFT;
        start = plus + 1;
    }
}

// Caps Lock and Num Lock do not change which key was meant.
constexpr std::uint16_t ignoredLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

void grab(xcb_connection_t* c, xcb_window_t root, const Key& key, bool on) {
    for (const std::uint16_t locks : ignoredLocks) {
        if (on)
            xcb_grab_key(c, 1, root, key.modifiers | locks, key.code, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC);
        else
            xcb_ungrab_key(c, key.code, root, key.modifiers | locks);
    }
}

bool matches(const xcb_key_press_event_t* press, const Key& key) {
    return press->detail == key.code &&
           (press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)) == key.modifiers;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* answer = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t found = answer ? answer->atom : 0;
    std::free(answer);
    return found;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zavo-bench-grab-floor SHOW-KEY HIDE-KEY\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot reach the X server\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    const std::uint16_t width = screen->width_in_pixels, height = screen->height_in_pixels;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    const Key show = parseKey(symbols, argv[1]);
    const Key hide = parseKey(symbols, argv[2]);
    xcb_key_symbols_free(symbols);
    if (!show.code || !hide.code) {
        std::fprintf(stderr, "unknown key\n");
        return 2;
    }
    grab(c, root, show, true);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    xcb_shm_seg_t segment = 0;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    bool shown = false;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const auto type = event->response_type & ~0x80;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (matches(press, show) && !shown) {
                if (!segment) {
                    const int id = shmget(IPC_PRIVATE, std::size_t(width) * height * 4, IPC_CREAT | 0600);
                    shmat(id, nullptr, 0);
                    segment = xcb_generate_id(c);
                    xcb_shm_attach(c, segment, id, 0);
                    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                    shmctl(id, IPC_RMID, nullptr);
                }
                std::free(xcb_shm_get_image_reply(c,
                                                  xcb_shm_get_image(c, root, 0, 0, width, height, ~0u,
                                                                    XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                                                  nullptr));
                if (!window) {
                    window = xcb_generate_id(c);
                    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
                    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, width, height, 0,
                                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
                    const char name[] = "Zavo floor";
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                                        8, sizeof(name) - 1, name);
                    // Placed where it asks, without a frame, above the others.
                    std::uint32_t sizeHints[18] = {4 | 8, 0, 0, width, height};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
                    const std::uint32_t motif[5] = {2, 0, 0, 0, 0};
                    const xcb_atom_t motifAtom = atom(c, "_MOTIF_WM_HINTS");
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motifAtom, motifAtom, 32, 5, motif);
                    const xcb_atom_t above = atom(c, "_NET_WM_STATE_ABOVE");
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STATE"),
                                        XCB_ATOM_ATOM, 32, 1, &above);
                    gc = xcb_generate_id(c);
                    xcb_create_gc(c, gc, window, 0, nullptr);
                }
                xcb_map_window(c, window);
                grab(c, root, hide, true);
                shown = true;
            } else if (matches(press, hide) && shown) {
                xcb_unmap_window(c, window);
                grab(c, root, hide, false);
                shown = false;
            }
        } else if (type == XCB_EXPOSE && shown) {
            const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            xcb_shm_put_image(c, window, gc, width, height, expose->x, expose->y, expose->width,
                              expose->height, expose->x, expose->y, screen->root_depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
        }
        std::free(event);
        xcb_flush(c);
    }
    return 0;
}

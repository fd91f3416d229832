// Measures how long a program takes from its start to its first window on screen.
//
//   zavo-map-latency [--let-finish] [--loaded [--settled]] [--window NAME [--painted]] PROGRAM [ARGUMENTS...]
//
// Watches the root window of $DISPLAY for the first top-level window being mapped, starts PROGRAM in a
// process group of its own, prints the milliseconds between the start and that map, then ends the group
// and waits for it. Exit status 1 when no window appeared within 30 seconds.
//
// With --let-finish PROGRAM is a short-lived tool that makes the window appear (xdotool pressing a
// shortcut): it gets up to 5 seconds to finish on its own before it is ended. A window may well appear
// before such a tool is done, and ending it then would leave a key it pressed held down.
//
// With --loaded two more figures follow on the same line, both read when the window is mapped: the
// processor time all of PROGRAM's threads had used by then (milliseconds; less disturbed by other work on
// a busy machine than the wall-clock figure) and how many distinct shared libraries it had mapped. With
// --settled the libraries are counted a second after the map instead, when the work a program does right
// after showing its window is done.
//
// With --window only a window named NAME counts (its own or, under a window manager, the one inside the
// frame that is mapped), whatever else maps before it. With --painted a second figure follows: the time
// until the screen has been drawn over at least nine tenths of that window after its map, as the server
// reports drawing on the root window (the program's own picture, or the server's blend of a translucent
// window, whichever reaches the screen). A window is only seen when it has been painted.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

// The run time of every thread of `pid`, from the scheduler's own nanosecond account.
double processorMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double nanoseconds = 0;
    if (DIR* folder = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
            double ran = 0;
            if (stat >> ran)
                nanoseconds += ran;
        }
        closedir(folder);
    }
    return nanoseconds / 1e6;
}

// Distinct shared objects in the address space of `pid`, the dynamic loader and the program included.
std::size_t loadedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.find(".so") != std::string::npos)
            paths.insert(path);
    }
    return paths.size();
}

// The window named `name` at `window` or among its descendants (a window manager's frame holds the
// program's window a level or two down); none when there is none.
std::optional<xcb_window_t> named(xcb_connection_t* c, xcb_window_t window, const std::string& name,
                                  int depth = 0) {
    auto* title = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    bool match = false;
    if (title) {
        match = std::string(static_cast<const char*>(xcb_get_property_value(title)),
                            xcb_get_property_value_length(title)) == name;
        std::free(title);
    }
    if (match)
        return window;
    if (depth >= 3)
        return std::nullopt;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return std::nullopt;
    std::optional<xcb_window_t> found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = named(c, children[i], name, depth + 1);
    std::free(tree);
    return found;
}

// The window's area in root coordinates; empty when it is gone.
xcb_rectangle_t rootArea(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    xcb_rectangle_t area{0, 0, 0, 0};
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    auto* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (geometry && origin)
        area = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(origin);
    return area;
}

double overlap(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
    const int left = std::max<int>(a.x, b.x), top = std::max<int>(a.y, b.y);
    const int right = std::min<int>(a.x + a.width, b.x + b.width);
    const int bottom = std::min<int>(a.y + a.height, b.y + b.height);
    return right > left && bottom > top ? double(right - left) * double(bottom - top) : 0.0;
}

} // namespace

int main(int argc, char* argv[]) {
    bool letFinish = false;
    bool loaded = false;
    bool settled = false;
    std::string windowName;
    bool painted = false;
    for (; argc > 1; --argc, ++argv) {
        const std::string_view option(argv[1]);
        if (option == "--let-finish")
            letFinish = true;
        else if (option == "--loaded")
            loaded = true;
        else if (option == "--settled")
            settled = true;
        else if (option == "--painted")
            painted = true;
        else if (option == "--window" && argc > 2) {
            windowName = argv[2];
            --argc;
            ++argv;
        } else
            break;
    }
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: zavo-map-latency [--let-finish] [--loaded [--settled]] [--window NAME [--painted]] "
            "PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot reach the X server\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask));
    // Every drawing that reaches the screen, as rectangles.
    std::uint8_t damageEvent = 0;
    if (painted) {
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
        if (!damage || !damage->present || windowName.empty()) {
            std::fprintf(stderr, "--painted needs --window and the damage extension\n");
            return 2;
        }
        damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(
            xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
        xcb_damage_create(connection, xcb_generate_id(connection), screen->root,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection);
    }

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    setpgid(child, child);

    double milliseconds = -1;
    double paintedMilliseconds = -1;
    xcb_rectangle_t area{0, 0, 0, 0};
    double drawn = 0;
    double processor = 0;
    std::size_t libraries = 0;
    const int fd = xcb_get_file_descriptor(connection);
    const auto elapsed = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    while (milliseconds < 0 || (painted && paintedMilliseconds < 0)) {
        const auto waited = std::chrono::steady_clock::now() - started;
        if (waited > std::chrono::seconds(30))
            break;
        pollfd pfd{fd, POLLIN, 0};
        poll(&pfd, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const auto type = event->response_type & ~0x80;
            if (painted && type == damageEvent && milliseconds >= 0 && paintedMilliseconds < 0) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                drawn += overlap(damage->area, area);
                if (drawn >= 0.9 * double(area.width) * double(area.height))
                    paintedMilliseconds = elapsed();
            }
            if (type == XCB_MAP_NOTIFY && milliseconds < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                std::optional<xcb_window_t> found;
                if (!windowName.empty())
                    found = named(connection, map->window, windowName);
                if (windowName.empty() ? !map->override_redirect : found.has_value()) {
                    milliseconds = elapsed();
                    if (found)
                        area = rootArea(connection, screen->root, *found);
                    if (loaded) {
                        processor = processorMilliseconds(child);
                        libraries = loadedLibraries(child);
                    }
                }
            }
            std::free(event);
        }
    }
    if (loaded && settled && milliseconds >= 0) {
        usleep(1000000);
        libraries = loadedLibraries(child);
    }
    int status = 0;
    if (letFinish)
        for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i)
            usleep(10000);
    kill(-child, SIGTERM);
    for (int i = 0; i < 50 && waitpid(child, &status, WNOHANG) == 0; ++i)
        usleep(100000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    }
    xcb_disconnect(connection);
    if (milliseconds < 0) {
        std::fprintf(stderr, "no window appeared\n");
        return 1;
    }
    if (painted && paintedMilliseconds < 0) {
        std::fprintf(stderr, "the window was never painted\n");
        return 1;
    }
    if (painted)
        std::printf("%.1f %.1f\n", milliseconds, paintedMilliseconds);
    else if (loaded)
        std::printf("%.1f %.1f %zu\n", milliseconds, processor, libraries);
    else
        std::printf("%.1f\n", milliseconds);
    return 0;
}

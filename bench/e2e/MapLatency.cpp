// Measures how long a program takes from its start to its first window on screen.
//
//   zavo-map-latency [--let-finish] [--loaded [--settled]] PROGRAM [ARGUMENTS...]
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
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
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

} // namespace

int main(int argc, char* argv[]) {
    bool letFinish = false;
    bool loaded = false;
    bool settled = false;
    for (; argc > 1; --argc, ++argv) {
        const std::string_view option(argv[1]);
        if (option == "--let-finish")
            letFinish = true;
        else if (option == "--loaded")
            loaded = true;
        else if (option == "--settled")
            settled = true;
        else
            break;
    }
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: zavo-map-latency [--let-finish] [--loaded [--settled]] PROGRAM [ARGUMENTS...]\n");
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

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    setpgid(child, child);

    double milliseconds = -1;
    double processor = 0;
    std::size_t libraries = 0;
    const int fd = xcb_get_file_descriptor(connection);
    while (milliseconds < 0) {
        const auto waited = std::chrono::steady_clock::now() - started;
        if (waited > std::chrono::seconds(30))
            break;
        pollfd pfd{fd, POLLIN, 0};
        poll(&pfd, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY && milliseconds < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect) {
                    milliseconds =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                            .count();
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
    if (loaded)
        std::printf("%.1f %.1f %zu\n", milliseconds, processor, libraries);
    else
        std::printf("%.1f\n", milliseconds);
    return 0;
}

// Stands in for the program when hot-key latency is measured on an X server: it runs the shortcut
// manager over a private defaults file and prints every action it receives with the time of arrival.
//
// Output lines: "ready <number of start-up failures>" once, then "action <name> <unix time in ns>".

#include "Preferences/UserDefaults.h"
#include "Settings/HotKeyManager.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QTemporaryDir folder;
    zavo::UserDefaults defaults(folder.filePath("defaults.json"));
    zavo::HotKeyManager hotkeys(defaults);
    hotkeys.onAction = [](zavo::GlobalAction action) {
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        std::printf("action %s %lld\n", std::string(zavo::toString(action)).c_str(),
                    static_cast<long long>(now));
        std::fflush(stdout);
    };
    std::printf("ready %zu\n", hotkeys.startupFailures.size());
    std::fflush(stdout);
    return application.exec();
}

#pragma once

#include <QString>
#include <sys/types.h>
#include <vector>

namespace zavo::platform {

struct RunningAppCopy {
    pid_t pid = 0;
    // The bundle folder the process was started from, where it is now.
    QString bundle;

    bool operator==(const RunningAppCopy&) const = default;
};

// The running copies of the program: the processes whose executable is "Contents/bin/zavo" of a folder
// whose information file names the program's identifier. The folder's name does not matter, so a copy
// whose bundle was moved aside still counts, as does one whose executable was replaced since it started.
// Processes whose executable cannot be read (another user's) are left out. Sorted by pid.
std::vector<RunningAppCopy> runningAppCopies();

} // namespace zavo::platform

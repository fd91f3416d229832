#pragma once

#include "Install/InstallerServices.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace zavo::installer {

// One member of a text in the installer's three languages; the window picks one when it shows it.
struct TextTriple {
    const char* english;
    const char* chinese;
    const char* thai;
};

// A running copy of the program as the installer sees it. Only the copies of the user running the
// installer can be asked to quit; the others still count as running.
struct RunningCopy {
    pid_t pid = 0;
    uid_t uid = 0;

    bool operator==(const RunningCopy&) const = default;
};

// Where the window installs from and to. The two destinations are the system-wide and the personal
// applications folder; tests give made-up paths.
struct InstallerLocations {
    QString source;
    QString system;
    QString personal;

    // The copy beside the running installer and the two real destinations.
    static InstallerLocations standard();
};

// A pending timed action; cancelling it keeps it from running.
class InstallerTimer {
public:
    virtual ~InstallerTimer() = default;
    virtual void cancel() = 0;
};

// The time the wait for running copies sleeps on; a manual one in tests.
class InstallerClock {
public:
    virtual ~InstallerClock() = default;
    virtual std::shared_ptr<InstallerTimer> schedule(double seconds, std::function<void()> action) = 0;
};

// The clock of the event loop.
class EventLoopClock : public InstallerClock {
public:
    std::shared_ptr<InstallerTimer> schedule(double seconds, std::function<void()> action) override;
};

// What the window's flow does outside itself. Each member that touches the file system or starts a
// process may block: the flow calls `preflight`, `install` and `privilegedReplace` on a worker thread and
// everything else on the main thread. A failing member throws.
struct InstallerFlowServices {
    std::function<void(const QString& source, const QString& target)> preflight;
    // The backup location left beside the target when it could not be removed.
    std::function<std::optional<QString>(const QString& source, const QString& target)> install;
    std::function<void()> privilegedReplace;
    std::function<std::vector<RunningCopy>()> runningCopies;
    // The polite request to quit; never a forced one.
    std::function<void(const RunningCopy&)> askToQuit;
    std::function<bool(const QString& path)> exists;
    // Whether replacing the copy at the target needs the privileged run.
    std::function<bool(const QString& target)> needsPrivileged;
    // Starts the program at `executable` on its own; false when it could not be started.
    std::function<bool(const QString& executable)> startDetached;
    // The source's short version, empty when it cannot be read.
    std::function<QString(const QString& source)> sourceVersion;
    std::function<QString(const TextTriple&)> text;
    std::function<QString(const std::exception_ptr&)> translatedError;
    std::function<void()> beep;
    std::function<void()> quit;
    std::shared_ptr<InstallerClock> clock;
    uid_t user = 0;
};

// The services of the running installer: its transaction, the running copies of this computer, the
// preferred languages and the event loop.
InstallerFlowServices standardServices();

// The states of the window's flow; `busy` and `waiting` follow from them.
enum class InstallerState { ready, checking, asking, waiting, replacing, failed, cancelled, done };

bool isBusy(InstallerState state);

// The personal destination is chosen at launch only when a personal copy exists and no system one.
InstallDestination preselectedDestination(const InstallerLocations& locations,
                                          const std::function<bool(const QString&)>& exists);

// The running copies of the program, of every user: this user's found by their executable, other users'
// by the path they were started with, each with its owner. Only copies in bundles that `counts` accepts.
std::vector<RunningCopy> runningCopiesOfAllUsers(const std::function<bool(const QString& bundle)>& counts);

// The copies the installer may ask to quit: those of `user`.
std::vector<RunningCopy> copiesToAsk(const std::vector<RunningCopy>& copies, uid_t user);

} // namespace zavo::installer

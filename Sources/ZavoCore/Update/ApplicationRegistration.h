#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// Tidying the desktop registrations of the program's copies after an upgrade: older idle copies are
// unregistered and the running copy registered again, each step from a fresh look at the system. These
// are the decisions alone; reading the system and running the tools are given to them.
namespace zavo::registration {

// A copy's version, compared as numbers: the release first, then the build; lists are kept without
// trailing zeros, so 1.2 equals 1.2.0.
struct Version {
    std::vector<std::uint64_t> release;
    std::vector<std::uint64_t> build;

    // The components of a version text: at most 80 bytes and 8 pieces, each a non-empty run of ASCII
    // digits that fits 64 bits; nothing otherwise.
    static std::optional<std::vector<std::uint64_t>> numbers(const std::optional<QString>& text);
    static std::optional<Version> of(const std::optional<QString>& release,
                                     const std::optional<QString>& build);

    bool operator==(const Version&) const = default;
    bool operator<(const Version& other) const;
};

struct Application {
    // The bundle folder, absolute with links resolved.
    QString path;
    std::optional<QString> identifier;
    std::optional<Version> version;
    bool hasStoreReceipt = false;
};

struct Snapshot {
    Application current;
    Version launchedVersion;
    QStringList permittedLocations;
    std::vector<Application> registered;
    std::set<QString> runningLocations;
};

struct Plan {
    QString current;
    // Copies to unregister, ascending by path, without repeats.
    QStringList duplicates;
};

inline constexpr std::size_t maximumCopies = 128;
inline constexpr double budgetSeconds = 8.0;
inline constexpr double stepReserveSeconds = 0.4;
inline constexpr double toolGraceSeconds = 0.3;
inline constexpr double toolTimeoutSeconds = 1.0;

// What one step would do; nothing when any condition for acting fails.
std::optional<Plan> plan(const Snapshot& snapshot);

// The step loop. `snapshot` takes the time left and gives a fresh look (nothing when it could not be had
// in time); `run` takes the tool's arguments ("-u" or "-f" and a path) and a time-out and says whether the
// tool succeeded; `now` is a monotonic clock in seconds.
void maintain(const std::function<std::optional<Snapshot>(double)>& snapshot,
              const std::function<bool(const QStringList&, double)>& run, const std::function<double()>& now);

} // namespace zavo::registration

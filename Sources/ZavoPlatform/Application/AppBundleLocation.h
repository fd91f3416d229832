#pragma once

#include <QString>
#include <array>
#include <optional>

namespace zavo::platform {

// The program's executable inside its bundle folder, "<bundle>/Contents/bin/zavo".
inline constexpr const char* bundleExecutablePath = "Contents/bin/zavo";

// The bundle folder holding `executable` at "Contents/bin/zavo": its name ends in ".app" and it holds the
// file "Contents/Info.json". Nothing for any other executable.
std::optional<QString> bundleHoldingExecutable(const QString& executable);
// The bundle of the running program, or nothing when it does not run from one.
std::optional<QString> runningBundle();

enum class AppInstallScope { allUsers, onlyMe };

struct AppInstallLocation {
    AppInstallScope scope;
    QString path;

    bool operator==(const AppInstallLocation&) const = default;
};

// Where the program is installed, in the order a search looks: for all users, then for the user whose
// home folder is `home`.
std::array<AppInstallLocation, 2> appInstallLocations(const QString& home);
std::array<AppInstallLocation, 2> appInstallLocations();
QString appInstallLocation(AppInstallScope scope);

} // namespace zavo::platform

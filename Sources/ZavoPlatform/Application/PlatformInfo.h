#pragma once

#include <QString>

namespace zavo::platform {

// The reverse-domain name under which the program keeps its private data and preferences.
QString applicationIdentifier();

// False for a copy started from the tree it was built in: a developer's build must not, for instance,
// register itself to start at login.
bool runsFromInstalledProgram();

} // namespace zavo::platform

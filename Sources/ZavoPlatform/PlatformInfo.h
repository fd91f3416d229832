#pragma once

#include <QString>

namespace zavo::platform {

// The reverse-domain name under which the program keeps its private data and preferences.
QString applicationIdentifier();

} // namespace zavo::platform

#pragma once

#include <QString>

namespace zavo {

QString productName();
// The version the build was configured with.
QString productVersion();

} // namespace zavo

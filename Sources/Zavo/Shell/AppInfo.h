#pragma once

#include <QString>

namespace zavo {

QString productName();

} // namespace zavo

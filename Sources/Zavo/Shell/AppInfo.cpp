#include "Shell/AppInfo.h"

namespace zavo {

QString productName() {
    return QStringLiteral("Zavo");
}

} // namespace zavo

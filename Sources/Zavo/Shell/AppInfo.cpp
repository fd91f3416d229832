/*
 * Supplies the product's name and its build-time version as strings.
 */
#include "Shell/AppInfo.h"

namespace zavo {

QString productName() {
    return QStringLiteral("Zavo");
}

QString productVersion() {
    return QStringLiteral(ZAVO_VERSION);
}

} // namespace zavo

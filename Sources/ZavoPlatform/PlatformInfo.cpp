/*
 * Supplies the fixed identifier that UserDefaults uses as its folder name.
 */
#include "PlatformInfo.h"

namespace zavo::platform {

QString applicationIdentifier() {
    return QStringLiteral("zavo.orvik.app");
}

} // namespace zavo::platform

/*
 * Supplies the program's identifier and tells an installed copy from one in the build tree.
 */
#include "Application/PlatformInfo.h"

#include <QCoreApplication>

namespace zavo::platform {

QString applicationIdentifier() {
    return QStringLiteral("zavo.orvik.app");
}

bool runsFromInstalledProgram() {
    // The closing slash keeps a sibling folder such as "build-2" from matching "build".
    const QString buildTree = QStringLiteral(ZAVO_BUILD_TREE) + QLatin1Char('/');
    return !QCoreApplication::applicationFilePath().startsWith(buildTree);
}

} // namespace zavo::platform

/*
 * Derives the bundle folder from an executable's path and names the two places where the program
 * is installed. The check works on the path's text first and touches the disk only for the
 * information file. The overloads without a home folder fill in the current user's.
 */
#include "Application/AppBundleLocation.h"

#include "Update/AppBundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace zavo::platform {

std::optional<QString> bundleHoldingExecutable(const QString& executable) {
    const QString suffix = QLatin1Char('/') + QLatin1String(bundleExecutablePath);
    // This tidies only the text, such as ".." and doubled slashes; symbolic links in the path stay
    // unresolved.
    const QString path = QDir::cleanPath(executable);
    if (!path.endsWith(suffix))
        return std::nullopt;
    // "/opt/Zavo.app/Contents/bin/zavo" becomes "/opt/Zavo.app". The suffix starts with a slash,
    // so a folder named "MyContents" does not match.
    const QString bundle = path.chopped(suffix.size());
    if (!bundle.endsWith(QLatin1String(".app")))
        return std::nullopt;
    // The information file itself, not a link to one elsewhere: every reader refuses a link anyway.
    struct stat status {};
    const QByteArray info = QFile::encodeName(bundle) + '/' + AppBundleInfo::relativePath;
    if (::lstat(info.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return bundle;
}

std::optional<QString> runningBundle() {
    return bundleHoldingExecutable(QCoreApplication::applicationFilePath());
}

std::array<AppInstallLocation, 2> appInstallLocations(const QString& home) {
    return {{{AppInstallScope::allUsers, QStringLiteral("/opt/Zavo.app")},
             {AppInstallScope::onlyMe, QDir(home).filePath(QStringLiteral("Applications/Zavo.app"))}}};
}

std::array<AppInstallLocation, 2> appInstallLocations() {
    return appInstallLocations(QDir::homePath());
}

QString appInstallLocation(AppInstallScope scope) {
    for (const AppInstallLocation& location : appInstallLocations())
        if (location.scope == scope)
            return location.path;
    return {};
}

} // namespace zavo::platform

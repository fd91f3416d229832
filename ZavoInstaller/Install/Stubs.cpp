/*
 * Defines the installer's services and transaction members with fixed answers: no process is
 * started, no signature is checked, and preflight() and install() always throw. Texts come out in
 * English whatever languages are given. InstallerServices.cpp defines many of the same functions,
 * so linking both files into one program would give duplicate definitions.
 */
#include "Install/BundleManifest.h"
#include "Install/InstallerFailure.h"
#include "Install/InstallerServices.h"

namespace zavo::installer {

// The parameter `move` hides the member of that name, so the qualified std::move is needed to
// reach the library function.
InstallTransaction::InstallTransaction(QString bundleID, Verify verify, IsRunning isRunning, Move move)
    : move(std::move(move)), bundleID_(std::move(bundleID)), verify_(std::move(verify)),
      isRunning_(std::move(isRunning)) {}
void InstallTransaction::preflight(const QString&, const QString&) const {
    throw InstallerFailure("stub");
}
std::optional<QString> InstallTransaction::install(const QString&, const QString&) const {
    throw InstallerFailure("stub");
}
AppBundleInfo InstallTransaction::metadata(const QString& bundle) const {
    return AppBundleInfo::load(bundle);
}
// The empty braces give four zeros, so any two texts yield equal versions.
InstallTransaction::Version InstallTransaction::version(const std::optional<std::string>&) {
    return {};
}
void InstallTransaction::exclusiveMove(const QString&, const QString&) {}
QString installTarget(InstallDestination, const QString&) {
    return {};
}
QString installTarget(InstallDestination) {
    return {};
}
bool needsPrivilegedReplace(const QString&) {
    return false;
}
QString installerExecutable() {
    return {};
}
QString sourceBesideInstaller(const QString&) {
    return {};
}
QString sourceBesideInstaller() {
    return {};
}
QByteArray configuredPublicKey() {
    return {};
}
void verifyApplication(const QString&) {}
bool applicationIsRunning() {
    return false;
}
InstallTransaction transaction() {
    return InstallTransaction(applicationIdentifier, verifyApplication, applicationIsRunning);
}
void requestPrivilegedReplace(const QString&, const QString&) {}
// 2 is also the status InstallerServices.cpp gives for refused arguments.
int runPrivileged(const QStringList&, uid_t, const QString&, const QString&, const InstallTransaction&,
                  std::FILE*) {
    return 2;
}
bool isPrivilegedRequest(const QStringList& arguments) {
    return arguments.size() >= 2;
}
QString text(const char* english, const char*, const char*) {
    return QString::fromUtf8(english);
}
QString text(const char* english, const char*, const char*, const QStringList&) {
    return QString::fromUtf8(english);
}
QString translatedError(const std::exception& error) {
    return QString::fromUtf8(error.what());
}
QString translatedError(const std::exception& error, const QStringList&) {
    return QString::fromUtf8(error.what());
}

} // namespace zavo::installer

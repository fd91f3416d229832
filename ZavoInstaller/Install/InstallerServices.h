#pragma once

#include "Install/InstallTransaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace zavo::installer {

// The identifiers the installer meets the program by.
inline constexpr const char* applicationIdentifier = "zavo.orvik.app";
inline constexpr const char* installerIdentifier = "zavo.orvik.installer";
inline constexpr const char* privilegedArgument = "--replace-system-application";
// Where the program is installed for all users; the privileged run installs only there.
inline constexpr const char* systemTarget = "/opt/Zavo.app";

enum class InstallDestination { allUsers, onlyMe };

// The installed copy's location for `destination`: the system location, or "Applications/Zavo.app" in
// the user's home folder `home`.
QString installTarget(InstallDestination destination, const QString& home);
QString installTarget(InstallDestination destination);
// Replacing the copy at `target` needs administrator rights exactly when `target` is the system location
// `system` and the user cannot write the folder it lies in, or an item is there that the user cannot
// write. Every other target (the personal folder among them) is replaced in-process.
bool replaceNeedsPrivileges(const QString& target, const QString& system,
                            const std::function<bool(const QString&)>& itemExists,
                            const std::function<bool(const QString&)>& writable);
// The same for this user and the real system location.
bool needsPrivilegedReplace(const QString& target);

// The running installer's executable, and the copy shipped beside the installer's own bundle
// ("<folder>/ZavoInstaller.app/Contents/bin/zavo-installer" gives "<folder>/Zavo.app"). Empty when the
// installer does not run from its bundle.
QString installerExecutable();
QString sourceBesideInstaller(const QString& executable);
QString sourceBesideInstaller();

// The public key the installer checks signatures with: the build configuration's.
QByteArray configuredPublicKey();
// The signature check of the bundle at `bundle` against the configured key.
void verifyApplication(const QString& bundle);
// The running copies of the program.
bool applicationIsRunning();
// The one way every transaction of the installer is made.
InstallTransaction transaction();

// The privileged run of this installer: `runner` (by default pkexec) is started with the installer's
// absolute executable path and the privileged argument as its arguments, without a shell. Blocks until
// it ends; its output is read to the end. A non-zero exit fails with the runner's whole output as the
// message ("Installation failed." when that is not UTF-8); a runner that cannot start fails with its
// platform error.
void requestPrivilegedReplace(const QString& executable,
                              const QString& runner = QStringLiteral("/usr/bin/pkexec"));

// The privileged entry with its inputs made explicit, so that tests can give another uid, source and
// target: `arguments` is the whole argument list (the program's path first). Returns the exit status
// (0, 1 or 2); on failure writes the translated message and a line feed to `errors`.
int runPrivileged(const QStringList& arguments, uid_t realUid, const QString& source, const QString& target,
                  const InstallTransaction& transaction, std::FILE* errors);
// Whether `arguments` asks for the privileged path at all (two or more entries).
bool isPrivilegedRequest(const QStringList& arguments);

// One of the three texts by the user's preferred languages (QLocale::uiLanguages()): the first tag that
// begins with "zh", "th" or "en" (case-sensitive) decides; English when none does.
QString text(const char* english, const char* chinese, const char* thai);
QString text(const char* english, const char* chinese, const char* thai, const QStringList& languages);
// The text shown for an error: the translation of a known message, every other message as it is.
QString translatedError(const std::exception& error);
QString translatedError(const std::exception& error, const QStringList& languages);

} // namespace zavo::installer

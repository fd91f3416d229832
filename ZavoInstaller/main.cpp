/*
 * Carries out a privileged request when the arguments hold one, and otherwise shows the
 * installer's window; either result becomes the exit code.
 */
#include "Install/InstallerServices.h"
#include "Window/InstallerController.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace zavo::installer;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Decided before QApplication exists, so this path needs no display.
    if (isPrivilegedRequest(arguments))
        return runPrivileged(arguments, ::getuid(), sourceBesideInstaller(),
                             QString::fromLatin1(systemTarget), transaction(), stderr);
    QApplication application(argc, argv);
    return runInstallerWindow();
}

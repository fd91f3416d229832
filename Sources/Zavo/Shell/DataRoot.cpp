/*
 * Refuses a data root the program could not write into. resolve() builds the path and passes it
 * through check(), which walks up to the nearest existing entry and tests that one.
 */
#include "Shell/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::DataRoot {

namespace {

std::string shown(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

} // namespace

QString resolve(const QString& base, const QString& name) {
    if (base.trimmed().isEmpty())
        throw DataRootError("The system reports no folder for the program's data. Set XDG_DATA_HOME or HOME "
                            "to an absolute folder.");
    if (QDir::isRelativePath(base))
        throw DataRootError("The folder for the program's data is not an absolute path: " + shown(base));
    const QString root = QDir::cleanPath(base + QLatin1Char('/') + name);
    check(root);
    return root;
}

void check(const QString& root) {
    if (root.isEmpty() || QDir::isRelativePath(root))
        throw DataRootError("The folder for the program's data is not an absolute path: " + shown(root));
    // The root itself when it exists, else the nearest folder above it that exists: that is where the
    // program's first write will land.
    QString existing = QDir::cleanPath(root);
    struct stat info {};
    // With /home/u/.local/share missing and /home/u/.local present, the walk stops at
    // /home/u/.local. Any failure of stat moves it up, not just a missing entry. The parent of /
    // is / itself, which is what ends a walk that finds nothing.
    while (::stat(QFile::encodeName(existing).constData(), &info) != 0) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            throw DataRootError("The folder for the program's data cannot be reached: " + shown(root));
        existing = parent;
    }
    if (!S_ISDIR(info.st_mode))
        throw DataRootError("The folder for the program's data is blocked by a file: " + shown(existing));
    // Making an entry in a folder takes both write and search permission, so W_OK alone would not
    // be enough.
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0)
        throw DataRootError("The folder for the program's data is not writable: " + shown(existing));
}

} // namespace zavo::DataRoot

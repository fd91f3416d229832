/*
 * Registers a program bundle with the desktop by writing two desktop entries and a MIME package
 * under the user's data folder. Each entry carries the bundle's path under a key of its own, which
 * entryBundle() reads back; that is how registered bundles are listed and how removal knows whose
 * entry it is looking at. Writing the files does not refresh the desktop's caches, so
 * refreshDesktopDatabases() has to run after a registration or removal for them to follow.
 */
#include "Desktop/DesktopRegistration.h"

#include "Application/AppBundleLocation.h"
#include "Desktop/AutostartLoginItem.h"
#include "Foundation/CappedFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::platform {

namespace {

// A small regular file read without following a link or blocking on a pipe planted under its name.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit) {
    CappedFileRead read = readCappedFile(QFile::encodeName(path), limit, false);
    if (read.failure)
        return std::nullopt;
    return std::move(read.bytes);
}

// Writes `bytes` at `path` through a temporary name in the same folder; a link in the way is replaced,
// never followed.
bool writeInPlace(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) && ::unlink(name.constData()) != 0)
        return false;
    QSaveFile file(path);
    // Without a temporary file the write fails as a whole, leaving the old file untouched.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

QString applications(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/applications");
}

} // namespace

DesktopRegistrationFolders DesktopRegistrationFolders::fromEnvironment() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    DesktopRegistrationFolders folders;
    folders.dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    // A relative path is treated like a missing one, since it would depend on the working
    // directory.
    if (folders.dataHome.isEmpty() || !QDir::isAbsolutePath(folders.dataHome))
        folders.dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = environment.value(QStringLiteral("XDG_DATA_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Counts accepted folders, so relative ones that were skipped do not use up the limit.
        if (folders.dataDirs.size() >= maximumFolders)
            break;
        if (QDir::isAbsolutePath(dir))
            folders.dataDirs.append(dir);
    }
    return folders;
}

namespace {

// Keeps the path on one line of the entry; entryBundle() undoes it. Backslashes go first, or the
// one in a fresh \n would be doubled as well.
QString escapedBundle(const QString& bundle) {
    QString escaped = bundle;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return escaped;
}

} // namespace

// The path appears twice with different escaping: quoted as a command in Exec, and as a plain
// string under the bundle key. The %F stays outside the quotes so the desktop replaces it with the
// chosen files. The project type is appended directly, so imageMimeTypes has to end with a
// semicolon.
QString desktopEntryText(const QString& bundle) {
    const QString program = bundle + QLatin1Char('/') + QString::fromLatin1(bundleExecutablePath);
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Zavo\nExec=") +
           AutostartLoginItem::execLine(program) +
           QStringLiteral(" %F\nTerminal=false\nCategories=Graphics;\nMimeType=") +
           QString::fromLatin1(imageMimeTypes) + QStringLiteral("application/x-zavo-project;\n") +
           QString::fromLatin1(bundleKey) + QLatin1Char('=') + escapedBundle(bundle) + QLatin1Char('\n');
}

QString shareEntryText(const QString& bundle) {
    const QString program = bundle + QLatin1Char('/') + QString::fromLatin1(shareExecutablePath);
    // Named apart from the program's own entry, which "Open With" lists for the same images.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Zavo (copy)\nExec=") +
           AutostartLoginItem::execLine(program) +
           QStringLiteral(" %F\nTerminal=false\nNoDisplay=true\nMimeType=") +
           QString::fromLatin1(imageMimeTypes) + QLatin1Char('\n') + QString::fromLatin1(bundleKey) +
           QLatin1Char('=') + escapedBundle(bundle) + QLatin1Char('\n');
}

// Gives the bundle an entry names, or nothing if the file is unreadable, lacks the key or holds no
// absolute path. The first line with the key decides; a bad value there is not made up for by a
// later line.
std::optional<QString> entryBundle(const QString& path) {
    const auto bytes = readSmallFile(path, maximumRegistrationFileBytes);
    if (!bytes)
        return std::nullopt;
    const QByteArray prefix = QByteArray(bundleKey) + '=';
    for (const QByteArray& line : bytes->split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        QString value = QString::fromUtf8(line.mid(prefix.size()));
        QString decoded;
        for (qsizetype i = 0; i < value.size(); ++i) {
            // Decoding goes pair by pair from the left. The text \\n is an escaped backslash
            // followed by the letter n, which replacing \n across the whole string would wrongly
            // turn into a line feed.
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
                ++i;
                decoded += value[i] == QLatin1Char('n') ? QChar(u'\n') : value[i];
            } else {
                decoded += value[i];
            }
        }
        if (decoded.isEmpty() || !QDir::isAbsolutePath(decoded))
            return std::nullopt;
        return decoded;
    }
    return std::nullopt;
}

QStringList registeredBundles(const DesktopRegistrationFolders& folders) {
    QStringList bundles;
    QStringList data{folders.dataHome};
    // The caller may have filled the folders by hand, so the limit is applied here too. The user's
    // own folder comes first, and a bundle named in several folders is listed once for each.
    data += folders.dataDirs.mid(0, DesktopRegistrationFolders::maximumFolders);
    for (const QString& folder : data) {
        if (const auto bundle =
                entryBundle(applications(folder) + QLatin1Char('/') + QString::fromLatin1(desktopEntryName)))
            bundles.append(*bundle);
    }
    return bundles;
}

bool registerBundle(const DesktopRegistrationFolders& folders, const QString& bundle) {
    // The MIME package is read before anything is written, so a bundle without it changes nothing
    // on disk.
    const auto mime =
        readSmallFile(bundle + QStringLiteral("/Contents/Resources/") + QString::fromLatin1(mimePackageName),
                      maximumRegistrationFileBytes);
    if (!mime)
        return false;
    const QString entries = applications(folders.dataHome) + QLatin1Char('/');
    // The writes stop at the first failure and earlier ones are not undone. Registering again
    // simply replaces them.
    return writeInPlace(entries + QString::fromLatin1(desktopEntryName), desktopEntryText(bundle).toUtf8()) &&
           writeInPlace(entries + QString::fromLatin1(shareEntryName), shareEntryText(bundle).toUtf8()) &&
           writeInPlace(folders.dataHome + QStringLiteral("/mime/packages/") +
                            QString::fromLatin1(mimePackageName),
                        *mime);
}

// Removes just the user's entries that name this very bundle, so one that another copy has since
// taken over stays. The comparison is on exact text, so the path must be spelt as it was at
// registration. An entry that is absent or names another bundle still counts as success.
bool unregisterBundle(const DesktopRegistrationFolders& folders, const QString& bundle) {
    bool removed = true;
    for (const char* name : {desktopEntryName, shareEntryName}) {
        const QString entry = applications(folders.dataHome) + QLatin1Char('/') + QString::fromLatin1(name);
        const auto named = entryBundle(entry);
        if (named && *named == bundle && ::unlink(QFile::encodeName(entry).constData()) != 0 &&
            errno != ENOENT)
            removed = false;
    }
    return removed;
}

bool runTool(const QString& program, const QStringList& arguments, double timeoutSeconds) {
    if (timeoutSeconds <= 0)
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Starting counts against the same time-out as running.
    const QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000));
    process.start();
    // With a time-out of 3 seconds, a start that takes 1 second leaves 2 for the run.
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime())))
        return false;
    if (process.waitForFinished(static_cast<int>(deadline.remainingTime())))
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The tool is asked to stop first and killed if it has not ended after 150 ms, so a call can
    // outlast its time-out by about 300 ms.
    process.terminate();
    if (!process.waitForFinished(150)) {
        process.kill();
        process.waitForFinished(150);
    }
    return false;
}

// A tool that is not installed is skipped and a failed run is ignored. Both run in turn and block
// the caller, each with the full time-out, so the wait can reach about twice that value.
void refreshDesktopDatabases(const DesktopRegistrationFolders& folders, double timeoutSeconds) {
    const auto run = [timeoutSeconds](const char* tool, const QString& folder) {
        const QString program = QString::fromLatin1(tool);
        if (QFileInfo(program).isExecutable())
            runTool(program, {folder}, timeoutSeconds);
    };
    run(updateDesktopDatabase, applications(folders.dataHome));
    run(updateMimeDatabase, folders.dataHome + QStringLiteral("/mime"));
}

} // namespace zavo::platform

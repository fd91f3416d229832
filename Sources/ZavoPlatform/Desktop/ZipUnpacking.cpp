#include "Desktop/ZipUnpacking.h"

#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::platform {

namespace {

// Inside the hidden folder: the archive under a name no wildcard can widen, and the folder it unpacks to.
const QString archiveLinkName = QStringLiteral("package.zip");
const QString contentsName = QStringLiteral("contents");

[[noreturn]] void fail(ZipUnpackFailure code, const QString& reason) {
    throw PlatformError(zipUnpackDomain, static_cast<int>(code), reason.toStdString());
}

// Removes a tree that may hold folders without write permission (an archive may carry them). Links are
// removed, never followed.
bool removeTree(const QString& path) {
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlink(native.constData()) == 0;
    if ((status.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(native.constData(), (status.st_mode & 07777) | S_IRWXU);
    bool removed = true;
    const QStringList children =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& child : children)
        removed = removeTree(path + u'/' + child) && removed;
    return ::rmdir(native.constData()) == 0 && removed;
}

// The hidden folder of one unpacking. It holds a lock for as long as it is in use, so that another
// unpacking beside it can tell it from one a killed run left behind.
class StagingFolder {
public:
    explicit StagingFolder(const QFileInfo& archive) {
        QTemporaryDir made(archive.absolutePath() + QStringLiteral("/.") + archive.completeBaseName() +
                           QStringLiteral(".unpacking-XXXXXX"));
        if (!made.isValid())
            fail(ZipUnpackFailure::folderUnavailable,
                 QStringLiteral("cannot create a folder beside ") + archive.filePath());
        made.setAutoRemove(false);
        path_ = made.path();
        lock_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Held already, the folder was taken for abandoned by another run's sweep in the instant before
        // this lock, and that run is removing it: it is left to that run.
        if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(lock_);
            fail(ZipUnpackFailure::folderUnavailable,
                 QStringLiteral("cannot create a folder beside ") + archive.filePath());
        }
    }
    ~StagingFolder() {
        removeTree(path_);
        if (lock_ >= 0)
            ::close(lock_);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const QString& path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + u'/' + name; }

    // Removes `folder` when it is a hidden folder of ours whose unpacking is no longer running. Its lock
    // is held until it is gone, so no run can take it up between the check and the removal; a folder of
    // another user is left alone, since its owner could swap it for a link while it is being removed.
    static void removeIfAbandoned(const QString& folder) {
        const int descriptor =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            return;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            removeTree(folder);
        ::close(descriptor);
    }

private:
    QString path_;
    int lock_ = -1;
};

void removeAbandonedStagingFolders(const QString& folder) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.unpacking-[A-Za-z0-9]{6}$"));
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (pattern.match(name).hasMatch())
            StagingFolder::removeIfAbandoned(folder + u'/' + name);
}

// The archive under the plain name, as a second link to the same file where the file system allows it.
void linkArchive(const QFileInfo& archive, const QString& link) {
    if (::link(QFile::encodeName(archive.absoluteFilePath()).constData(),
               QFile::encodeName(link).constData()) == 0)
        return;
    if (!QFile::copy(archive.absoluteFilePath(), link))
        fail(ZipUnpackFailure::folderUnavailable, QStringLiteral("cannot read ") + archive.filePath());
}

// Starts the unpacking program in `folder`. It is killed when this program ends, however it ends (the
// signal follows the starting thread, which waits for the program in `finish`), and no file it writes may
// pass `largestFile` bytes.
void start(QProcess& process, const QString& program, const QString& folder, const QStringList& arguments,
           qint64 largestFile) {
    const pid_t parent = ::getpid();
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Nothing to answer with: a question (a write error, a password) reads end of input instead of
    // waiting, and with no terminal of its own the program cannot ask on the one this program runs in.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([parent, largestFile] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the signal was asked for.
        if (::getppid() != parent)
            ::_exit(127);
        const rlimit limit{static_cast<rlim_t>(largestFile), static_cast<rlim_t>(largestFile)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(program, arguments);
}

// Waits for the program to end and tells whether it ran to a clean exit; a cancel ends it first and
// throws CancellationError.
bool finish(QProcess& process, OperationCancellation* cancellation) {
    if (!process.waitForStarted(-1))
        return false;
    while (!process.waitForFinished(50)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (cancellation && cancellation->isCancelled()) {
            process.terminate();
            if (!process.waitForFinished(2000)) {
                process.kill();
                process.waitForFinished(-1);
            }
            throw CancellationError();
        }
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString output(QProcess& process) {
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

// The total size the archive's own listing declares for its entries.
qint64 declaredTotal(const QString& program, const StagingFolder& staging, const QString& archive,
                     OperationCancellation* cancellation) {
    QProcess listing;
    start(listing, program, staging.path(), {QStringLiteral("-Z"), QStringLiteral("-t"), archiveLinkName},
          std::numeric_limits<qint64>::max());
    const bool listed = finish(listing, cancellation);
    const QString text = output(listing);
    static const QRegularExpression summary(QStringLiteral("^\\d+ files?, (\\d+) bytes uncompressed"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = summary.match(text);
    bool number = false;
    const qint64 total = match.hasMatch() ? match.captured(1).toLongLong(&number) : 0;
    if (!listed || !number)
        fail(ZipUnpackFailure::unpackingFailed,
             QStringLiteral("cannot unpack ") + archive + QStringLiteral(": ") + text);
    return total;
}

} // namespace

QString unpackZipBesideIt(const QString& archive, qint64 largestTotal, OperationCancellation* cancellation) {
    const QFileInfo file(archive);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (program.isEmpty())
        fail(ZipUnpackFailure::programMissing, QStringLiteral("unzip is not installed"));
    removeAbandonedStagingFolders(file.absolutePath());
    const StagingFolder staging(file);
    linkArchive(file, staging.filePath(archiveLinkName));

    const qint64 total = declaredTotal(program, staging, archive, cancellation);
    if (total > largestTotal)
        fail(ZipUnpackFailure::tooLarge, QStringLiteral("%1 declares %2 bytes, more than the %3 allowed")
                                             .arg(archive)
                                             .arg(total)
                                             .arg(largestTotal));

    QProcess unzip;
    // Quiet, never asking: an entry that would overwrite another is a damaged archive, not a question.
    start(unzip, program, staging.path(),
          {QStringLiteral("-q"), QStringLiteral("-n"), archiveLinkName, QStringLiteral("-d"), contentsName},
          std::max<qint64>(largestTotal, 1));
    if (!finish(unzip, cancellation))
        fail(ZipUnpackFailure::unpackingFailed,
             QStringLiteral("cannot unpack ") + archive + QStringLiteral(": ") + output(unzip));

    const auto moveIntoPlace = [&] {
        QString target = file.absolutePath() + u'/' + file.completeBaseName();
        for (int number = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++number)
            target = file.absolutePath() + u'/' + file.completeBaseName() + u' ' + QString::number(number);
        if (!QDir().rename(staging.filePath(contentsName), target))
            fail(ZipUnpackFailure::moveFailed,
                 QStringLiteral("cannot move the unpacked folder to ") + target);
        return target;
    };
    return cancellation ? cancellation->commit(moveIntoPlace) : moveIntoPlace();
}

} // namespace zavo::platform

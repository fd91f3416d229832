/*
 * Exports prepared bytes to files on background workers so that the latest request for a
 * destination wins. Beginning an export resolves the path and registers a fresh generation under a
 * key for the destination; write then takes that ticket and queues a job. The job checks the
 * generation and the folder's device and inode, calls the prepare function, stages its bytes
 * beside the destination and renames them into place. One lock guards the table of generations and
 * is held across the final checks and the rename. A job overtaken by a newer ticket ends with
 * false rather than an error.
 */
#include "Output/FileExportQueue.h"

#include "Foundation/ScopedDescriptor.h"
#include "Output/FileExportDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace zavo {

namespace {

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Both "/a.png" (slash at 0) and "a.png" (no slash, -1) give the root, while "/x/a.png" gives
    // "/x".
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<FileExportQueue::ParentIdentity> statFolder(const QString& folder) {
    // stat follows symbolic links, so the pair names the folder a link leads to, not the link.
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return std::nullopt;
    return FileExportQueue::ParentIdentity{static_cast<std::uint64_t>(status.st_dev),
                                           static_cast<std::uint64_t>(status.st_ino)};
}

// Whether names in `folder` are told apart by case: FAT and exFAT volumes and case-folding folders
// are not. Unknown when the folder cannot be examined.
std::optional<bool> namesAreCaseSensitive(const QString& folder) {
    const ScopedDescriptor fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    std::optional<bool> result;
    struct statfs volume {};
    if (::fstatfs(fd.get(), &volume) == 0) {
        constexpr long exfatMagic = 0x2011BAB0;
        if (volume.f_type == MSDOS_SUPER_MAGIC || volume.f_type == exfatMagic) {
            result = false;
        } else {
            int flags = 0;
            // A folder whose flags cannot be read counts as case-sensitive; only a set casefold
            // flag makes the answer false.
            result = !(::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL));
        }
    }
    return result;
}

} // namespace

// Queued jobs hold this by shared pointer, so it outlives the queue object while work is pending.
struct FileExportQueue::Core {
    std::mutex lock;
    QHash<QString, QUuid> latest;
    std::shared_ptr<JobScheduler> worker = JobScheduler::make(2);
    // Separate from the export worker, so resolving a path is not queued behind exports.
    std::shared_ptr<JobScheduler> metadataWorker = JobScheduler::make(1);

    Ticket begin(const QString& path, bool mustNotReplace);
    bool commit(const Ticket& ticket, OperationCancellation& token,
                const std::function<QByteArray()>& prepare);
    // True only if the ticket was still the latest; a newer ticket's entry is left in place.
    bool retire(const Ticket& ticket);
    void run(const Ticket& ticket, const std::shared_ptr<OperationCancellation>& token,
             const std::function<QByteArray()>& prepare, AsyncReply<bool>& reply);
};

PlatformError FileExportQueue::folderChangedError() {
    return {outputErrorDomain, folderChangedCode,
            "The output folder changed while the image was being prepared. Choose the destination again."};
}

FileExportQueue::FileExportQueue() : core_(std::make_shared<Core>()) {}

int FileExportQueue::jobCount() const {
    return core_->worker->jobCount();
}

QString FileExportQueue::identity(const QString& path, std::optional<bool> caseSensitive) {
    if (caseSensitive.value_or(true))
        return path;
    // Only the last component is folded, so "/Pics/Photo.PNG" becomes "/Pics/photo.png". Composing
    // afterwards makes differently encoded accents compare equal.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash + 1) + path.mid(slash + 1).toCaseFolded().normalized(QString::NormalizationForm_C);
}

FileExportQueue::Ticket FileExportQueue::begin(const QString& path, bool mustNotReplace) {
    return core_->begin(path, mustNotReplace);
}

FileExportQueue::Ticket FileExportQueue::Core::begin(const QString& path, bool mustNotReplace) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Resolves symbolic links, so a linked and a direct path give one destination. The result is
    // empty when the folder does not exist, and the unresolved path is used instead.
    QString folder = QFileInfo(folderOf(absolute)).canonicalFilePath();
    if (folder.isEmpty())
        folder = folderOf(absolute);
    const QString destination = QDir::cleanPath(folder + QLatin1Char('/') + lastComponent(absolute));
    const QString key = identity(destination, namesAreCaseSensitive(folder));

    Ticket ticket;
    ticket.destination = destination;
    ticket.generation = QUuid::createUuid();
    ticket.mustNotReplace = mustNotReplace;
    ticket.parentIdentity = statFolder(folder);
    if (ticket.parentIdentity) {
        // Device 5, inode 77 and "a.png" give "5:77:a.png", so different paths to the same folder
        // share one entry.
        ticket.identity = QStringLiteral("%1:%2:%3")
                              .arg(ticket.parentIdentity->device)
                              .arg(ticket.parentIdentity->inode)
                              .arg(lastComponent(key));
    } else {
        ticket.identity = QUrl::fromLocalFile(key).toString(QUrl::FullyEncoded);
    }
    // The folder is examined before the lock is taken. Inserting replaces an earlier generation,
    // which turns the older ticket stale.
    std::lock_guard guard(lock);
    latest.insert(ticket.identity, ticket.generation);
    return ticket;
}

void FileExportQueue::beginAsync(const QString& path, bool mustNotReplace, QObject* context,
                                 Completion<Ticket> completion) {
    auto token = OperationCancellation::make();
    auto reply = std::make_shared<AsyncReply<Ticket>>(context, token, std::move(completion));
    std::shared_ptr<Core> core = core_;
    core_->metadataWorker->submit(
        token,
        [core, path, mustNotReplace, reply] {
            reply->finish(AsyncResult<Ticket>::success(core->begin(path, mustNotReplace)));
        },
        [reply] { reply->finish(AsyncResult<Ticket>::cancelled()); });
}

void FileExportQueue::write(const Ticket& ticket, std::shared_ptr<OperationCancellation> cancellation,
                            std::function<QByteArray()> prepare, QObject* context,
                            Completion<bool> completion) {
    auto token = cancellation ? std::move(cancellation) : OperationCancellation::make();
    auto reply = std::make_shared<AsyncReply<bool>>(context, token, std::move(completion));
    std::shared_ptr<Core> core = core_;
    core_->worker->submit(
        token,
        [core, ticket, token, prepare = std::move(prepare), reply] {
            core->run(ticket, token, prepare, *reply);
        },
        [core, ticket, reply] {
            // Cancellation is reported only for the latest ticket; an overtaken one gets false, as
            // in run.
            reply->finish(core->retire(ticket) ? AsyncResult<bool>::cancelled()
                                               : AsyncResult<bool>::success(false));
        });
}

void FileExportQueue::Core::run(const Ticket& ticket, const std::shared_ptr<OperationCancellation>& token,
                                const std::function<QByteArray()>& prepare, AsyncReply<bool>& reply) {
    try {
        const bool written = commit(ticket, *token, prepare);
        retire(ticket);
        reply.finish(AsyncResult<bool>::success(written));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The order decides the outcome: being overtaken hides the error, and cancellation is
        // reported only if the commit never started. Once it has started, a failed rename is
        // reported as itself even if the token is cancelled.
        if (!retire(ticket))
            reply.finish(AsyncResult<bool>::success(false));
        else if (!token->hasStartedCommit() && token->isCancelled())
            reply.finish(AsyncResult<bool>::cancelled());
        else
            reply.finish(AsyncResult<bool>::failure(error));
    }
}

bool FileExportQueue::Core::retire(const Ticket& ticket) {
    std::lock_guard guard(lock);
    auto entry = latest.find(ticket.identity);
    if (entry == latest.end() || entry.value() != ticket.generation)
        return false;
    latest.erase(entry);
    return true;
}

bool FileExportQueue::Core::commit(const Ticket& ticket, OperationCancellation& token,
                                   const std::function<QByteArray()>& prepare) {
    // The caller must hold the lock.
    auto isLatestLocked = [&] {
        return latest.value(ticket.identity) == ticket.generation;
    };
    const QString folder = folderOf(ticket.destination);
    auto checkParent = [&] {
        // A ticket made while the folder could not be examined has no identity and fails here, as
        // does a folder that has since vanished.
        if (!ticket.parentIdentity || statFolder(folder) != ticket.parentIdentity)
            throw folderChangedError();
    };

    {
        std::lock_guard guard(lock);
        if (!isLatestLocked())
            return false;
    }
    token.check();
    checkParent();
    // Runs without the lock, so other exports can proceed meanwhile; cancellation and the folder
    // are therefore checked again afterwards.
    const QByteArray bytes = prepare();
    token.check();
    checkParent();

    const FileExportDirectory directory(folder);
    // Opening went through the path once more, so the opened folder itself is compared with the
    // ticket's. From here on the file operations stay in that folder.
    if (!ticket.parentIdentity ||
        ParentIdentity{directory.device(), directory.inode()} != *ticket.parentIdentity)
        throw folderChangedError();

    // Staged in the destination's own folder, because a rename cannot cross file systems; the
    // random part keeps parallel exports apart.
    const QString staged =
        QString::fromLatin1(stagedPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    try {
        directory.stage(bytes, staged);
    } catch (...) {
        directory.remove(staged);
        throw;
    }

    // Held across the last generation check, the last folder check and the rename, so that a newer
    // `begin` for this destination becomes the latest only after the rename and always wins.
    std::unique_lock guard(lock);
    if (!isLatestLocked()) {
        // Released before the file is deleted, so other destinations do not wait for the disk.
        guard.unlock();
        directory.remove(staged);
        return false;
    }
    // The last point at which cancellation can stop the export; each successful beginCommit is
    // paired with an endCommit that tells the outcome.
    if (!token.beginCommit()) {
        guard.unlock();
        directory.remove(staged);
        throw CancellationError();
    }
    try {
        // The pinned folder would accept the rename even if its path now led elsewhere, so the
        // path is compared once more.
        checkParent();
        directory.replace(staged, lastComponent(ticket.destination), ticket.mustNotReplace);
    } catch (...) {
        token.endCommit(false);
        guard.unlock();
        directory.remove(staged);
        throw;
    }
    token.endCommit(true);
    // Still under the lock that covered the generation check, so this cannot drop a newer ticket's
    // entry.
    latest.remove(ticket.identity);
    guard.unlock();
    // After a plain rename the name is already gone and this does nothing; after the hard link
    // fallback it clears a staged name that could not be unlinked.
    directory.remove(staged);
    return true;
}

} // namespace zavo

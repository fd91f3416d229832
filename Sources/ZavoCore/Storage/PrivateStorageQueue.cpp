/*
 * Serialises writes and removals of drafts and history images on a single worker, and lets later
 * calls overtake writes that are still pending. A caller takes a ticket, hands it in with a
 * function that prepares the content, and the job checks the ticket again between its slow steps,
 * giving up with false once it is stale. Removals and clears make tickets stale on the calling
 * thread at once and only then queue their file work, so earlier writes drop out and whatever they
 * already wrote is deleted behind them. The ticket state is shared between callers and the worker
 * under one mutex, while errors travel to the caller through a future, a reply or a callback.
 */
#include "Storage/PrivateStorageQueue.h"

#include "Foundation/CoreError.h"
#include "Foundation/JobScheduler.h"
#include "Storage/PrivateStorageFiles.h"
#include "Storage/ProjectStore.h"

#include <QHash>
#include <QSet>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>

namespace zavo {

namespace fs = std::filesystem;
namespace files = PrivateStorageFiles;

namespace {

// Shared by every queue in the process and read at each prune; atomic because the setter may run
// on another thread than the worker.
std::atomic<bool> creationDatesHidden{false};

// The queue whose job runs on this thread, if any: a blocking call from there would wait on itself.
thread_local const void* runningQueue = nullptr;

// Keys that pass validKey hold no dot or slash, so the result is always a single path component.
std::string draftName(const std::string& key) {
    return key + ".zavo";
}

} // namespace

// Held by shared pointer apart from the public object, so that queued jobs can own it.
struct PrivateStorageQueue::Core : std::enable_shared_from_this<Core> {
    Core(fs::path root, Allowed allowed, Clock now)
        : root(std::move(root)), allowed(std::move(allowed)), now(std::move(now)) {}

    const fs::path root;
    const Allowed allowed;
    const Clock now;
    // One job at a time, in the order queued.
    const std::shared_ptr<JobScheduler> worker = JobScheduler::make(1);

    // Guards the three members below, and nothing else: never held during file work or `allowed`.
    std::mutex state;
    // Each ticket carries a copy of its kind's generation. Replacing the value makes every earlier
    // ticket of that kind stale in one step.
    QUuid draftsGeneration = QUuid::createUuid();
    QUuid historyGeneration = QUuid::createUuid();
    // The version of the latest ticket for each draft key. A removal puts a fresh id here instead
    // of erasing the entry.
    QHash<QString, QUuid> versions;
    // Keys removed permanently. Nothing takes a key out again, so such a draft gets no ticket for
    // the life of this store.
    QSet<QString> closed;

    // The caller must hold the state mutex for as long as it uses the returned reference.
    QUuid& generationLocked(Kind kind) { return kind == Kind::drafts ? draftsGeneration : historyGeneration; }

    // Queued work keeps the store alive until it has run, and runs to its end even if the caller
    // stops waiting: its token is never cancelled.
    void enqueue(std::function<void()> body) {
        worker->submit(
            OperationCancellation::make(),
            [self = shared_from_this(), body = std::move(body)] {
                // Marks the thread for the check in runAndWait. A body must not let an exception
                // out, or the reset after it would be skipped.
                runningQueue = self.get();
                body();
                runningQueue = nullptr;
            },
            [] {});
    }

    // Blocks until the job, and everything queued before it, has run. An exception from the body
    // is stored in the promise and thrown again on the calling thread by get(). The promise is
    // shared because std::function needs a copyable callable and a promise can only be moved.
    template <class T> T runAndWait(std::function<T()> body) {
        // Only this queue's own worker is refused; a job of another queue may wait here.
        if (runningQueue == this)
            throw std::logic_error("a blocking private storage call from its own queue would never return");
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> result = promise->get_future();
        enqueue([promise, body = std::move(body)] {
            try {
                if constexpr (std::is_void_v<T>) {
                    body();
                    promise->set_value();
                } else {
                    promise->set_value(body());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return result.get();
    }

    // The body runs on the worker, and its value or its exception ends up in the reply, so nothing
    // is thrown at the caller.
    template <class T> void runAndReply(std::function<T()> body, QObject* context, Completion<T> completion) {
        auto reply =
            std::make_shared<AsyncReply<T>>(context, OperationCancellation::make(), std::move(completion));
        enqueue([reply, body = std::move(body)] {
            try {
                reply->finish(AsyncResult<T>::success(body()));
            } catch (...) {
                reply->finish(AsyncResult<T>::failure(std::current_exception()));
            }
        });
    }

    // Tells whether a write may go on. If a draft key gets ticket A and then ticket B, the stored
    // version is B's, so A fails and B passes. History tickets do not overtake each other: only a
    // new generation or a withdrawn permission stops them. The lock ends before `allowed` is
    // called, since that callback may take its time or call back into the queue.
    bool valid(const Ticket& ticket) {
        {
            std::lock_guard guard(state);
            if (generationLocked(ticket.kind) != ticket.generation)
                return false;
            if (ticket.kind == Kind::drafts) {
                const QString key = QString::fromStdString(ticket.key);
                // An unknown key yields a null id, which a ticket with a null version would match;
                // the null test rejects that case.
                if (versions.value(key) != ticket.version || ticket.version.isNull() || closed.contains(key))
                    return false;
            }
        }
        return allowed(ticket.kind);
    }

    // The fresh id belongs to no ticket, so all pending writes of the draft become stale. Unless
    // the key is closed, a later ticket simply replaces it.
    void invalidateDraft(const std::string& key, bool permanently) {
        std::lock_guard guard(state);
        const QString name = QString::fromStdString(key);
        versions.insert(name, QUuid::createUuid());
        if (permanently)
            closed.insert(name);
    }

    fs::path draftPath(const std::string& key) const { return root / "Drafts" / draftName(key); }

    // Returns true only when the package is in place and drafts are still allowed; a stale ticket
    // gives false, and a failure throws.
    bool projectWrite(const Ticket& ticket, const std::function<ProjectSnapshot()>& prepare) {
        if (ticket.kind != Kind::drafts || !valid(ticket))
            return false;
        // Runs on the worker, not on the thread that asked for the write, so `prepare` must not
        // depend on that thread.
        const ProjectSnapshot snapshot = prepare();
        // Packaging a large project is the long part of a write: a write overtaken meanwhile skips it.
        if (!valid(ticket))
            return false;
        const ProjectStore::Resources resources = ProjectStore::package(snapshot);
        if (!valid(ticket))
            return false;
        // Created only after the checks above, so a write refused by them leaves no new folder
        // behind.
        const fs::path folder = files::folder(root, "Drafts", true);
        const fs::path destination = folder / draftName(ticket.key);
        if (!valid(ticket))
            return false;
        ProjectStore::ordinaryDestinationExists(destination);
        files::replacePackage(folder, draftName(ticket.key), resources);
        // Drafts switched off while the package was written: take it back.
        if (allowed(Kind::drafts))
            return true;
        files::removeIfPresent(root, destination);
        return false;
    }

    bool historyWrite(const Ticket& ticket, std::int64_t byteLimit, std::int64_t days,
                      const std::function<QByteArray()>& prepare) {
        if (ticket.kind != Kind::history || !valid(ticket))
            return false;
        const QByteArray png = prepare();
        if (!valid(ticket))
            return false;
        const fs::path folder = files::folder(root, "History", true);
        const fs::path destination = folder / (ticket.key + ".png");
        if (!valid(ticket))
            return false;
        files::writeFileAtomically(destination, png);
        // Here the whole ticket is checked again, so a clear or a withdrawn permission during the
        // write takes the new image back.
        if (!valid(ticket)) {
            files::removeIfPresent(root, destination);
            return false;
        }
        // Pruning comes after the write, so the new image counts against the limits too: one
        // larger than `byteLimit` is removed again in this step.
        files::prune(root, folder, byteLimit, days, now(), creationDatesHidden.load());
        return true;
    }

    void removeDraftFiles(const std::string& key) {
        // Examined for their errors only: a removal creates nothing.
        ProjectStore::ordinaryDestinationExists(root);
        ProjectStore::ordinaryDestinationExists(root / "Drafts");
        // The draft goes before its backup; if removing the draft fails, the backup is left in
        // place.
        const fs::path draft = draftPath(key);
        files::removeIfPresent(root, draft);
        files::removeIfPresent(root, ProjectStore::backupURL(draft));
    }

    // Removes the folder itself with everything in it, not just the records. The next write makes
    // it again.
    void clearFiles(Kind kind) {
        ProjectStore::ordinaryDestinationExists(root);
        const fs::path folder = root / folderName(kind);
        ProjectStore::ordinaryDestinationExists(folder);
        files::removeIfPresent(root, folder);
    }

    // Checks the key and invalidates it; false for a key that fails the rule.
    bool beginDraftRemoval(const std::string& key, bool permanently) {
        // The key is checked before it is recorded or becomes part of a path.
        if (!validKey(key))
            return false;
        invalidateDraft(key, permanently);
        return true;
    }

    // Only the generation changes: a draft closed by a permanent removal stays closed after a
    // clear.
    void beginClear(Kind kind) {
        std::lock_guard guard(state);
        generationLocked(kind) = QUuid::createUuid();
    }
};

namespace {

CoreError invalidKeyError() {
    return CoreError::invalidProject("invalid private storage key");
}

fs::path checkedRoot(fs::path root) {
    // A relative or empty root would put private data wherever the process happens to run.
    if (root.empty() || !root.is_absolute())
        throw std::invalid_argument("the private storage folder must be an absolute path");
    root = root.lexically_normal();
    // A trailing slash survives normalisation as an empty file name: "/data/store/" has none, so
    // its parent "/data/store" is taken. The bare root "/" has no file name either and is left as
    // it is.
    if (!root.has_filename() && root != root.root_path())
        root = root.parent_path();
    return root;
}

} // namespace

// An empty clock falls back to the system date; passing one lets the caller fix the time that
// pruning measures from.
PrivateStorageQueue::PrivateStorageQueue(fs::path root, Allowed allowed, Clock now)
    : core_(std::make_shared<Core>(checkedRoot(std::move(root)), std::move(allowed),
                                   now ? std::move(now) : Clock(&Date::now))) {}

PrivateStorageQueue::~PrivateStorageQueue() = default;

const fs::path& PrivateStorageQueue::rootURL() const {
    return core_->root;
}

// The write paths here and removeIfPresent in PrivateStorageFiles spell out the same names, so
// they have to change together.
const char* PrivateStorageQueue::folderName(Kind kind) {
    return kind == Kind::drafts ? "Drafts" : "History";
}

// Accepts ASCII letters, digits and hyphens only: "a-1" passes, while "a.b" and "../x" fail.
// Without dots and slashes a key cannot lead out of its folder.
bool PrivateStorageQueue::validKey(const std::string& key) {
    if (key.empty() || key.size() > maximumKeyLength)
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Taking a draft ticket already makes the earlier ones for that key stale, even if nothing is ever
// written with it. The permission is asked before the lock is taken, because `allowed` must not
// run under it.
std::optional<PrivateStorageQueue::Ticket> PrivateStorageQueue::ticket(Kind kind, const std::string& key) {
    if (!validKey(key) || !core_->allowed(kind))
        return std::nullopt;
    std::lock_guard guard(core_->state);
    Ticket ticket{kind, core_->generationLocked(kind), key, QUuid::createUuid()};
    if (kind == Kind::drafts) {
        const QString name = QString::fromStdString(key);
        // Checked under the same lock as the insertion, so a permanent removal on another thread
        // cannot slip in between.
        if (core_->closed.contains(name))
            return std::nullopt;
        core_->versions.insert(name, ticket.version);
    }
    return ticket;
}

// Stops the pending writes of one kind without queueing any work or touching files already
// written.
void PrivateStorageQueue::invalidatePending(Kind kind) {
    core_->beginClear(kind);
}

void PrivateStorageQueue::invalidateDraft(const std::string& key, bool permanently) {
    core_->invalidateDraft(key, permanently);
}

void PrivateStorageQueue::writeProject(const Ticket& ticket, std::function<ProjectSnapshot()> prepare,
                                       QObject* context, Completion<bool> completion) {
    // The plain pointer is enough, because enqueue holds a shared one for as long as the job
    // exists. The reply gives false for a write that was overtaken or not allowed, and a failure
    // only for an error.
    core_->runAndReply<bool>([core = core_.get(), ticket,
                              prepare = std::move(prepare)] { return core->projectWrite(ticket, prepare); },
                             context, std::move(completion));
}

bool PrivateStorageQueue::writeProjectSynchronously(const Ticket& ticket,
                                                    std::function<ProjectSnapshot()> prepare) {
    // The wait includes all jobs queued earlier, not just this write. Called from one of this
    // queue's own jobs, it throws std::logic_error.
    return core_->runAndWait<bool>([core = core_.get(), ticket, prepare = std::move(prepare)] {
        return core->projectWrite(ticket, prepare);
    });
}

void PrivateStorageQueue::writeHistory(const Ticket& ticket, std::int64_t byteLimit, std::int64_t days,
                                       std::function<QByteArray()> prepare, QObject* context,
                                       Completion<bool> completion) {
    core_->runAndReply<bool>(
        [core = core_.get(), ticket, byteLimit, days, prepare = std::move(prepare)] {
            return core->historyWrite(ticket, byteLimit, days, prepare);
        },
        context, std::move(completion));
}

void PrivateStorageQueue::removeDraft(const std::string& key, bool permanently, Outcome completion) {
    // A bad key is reported at once on the calling thread; otherwise the completion runs on the
    // worker. A null exception pointer means success.
    if (!core_->beginDraftRemoval(key, permanently)) {
        if (completion)
            completion(std::make_exception_ptr(invalidKeyError()));
        return;
    }
    core_->enqueue([core = core_.get(), key, completion = std::move(completion)] {
        std::exception_ptr error;
        try {
            core->removeDraftFiles(key);
        } catch (...) {
            error = std::current_exception();
        }
        // Still inside the job, so a blocking call to this queue from the completion would throw.
        if (completion)
            completion(error);
    });
}

void PrivateStorageQueue::removeDraft(const std::string& key, bool permanently, QObject* context,
                                      Completion<Done> completion) {
    if (!core_->beginDraftRemoval(key, permanently)) {
        // The error takes the same reply route as a queued result, so the caller handles one form
        // of answer.
        AsyncReply<Done>(context, OperationCancellation::make(), std::move(completion))
            .finish(AsyncResult<Done>::failure(std::make_exception_ptr(invalidKeyError())));
        return;
    }
    core_->runAndReply<Done>(
        [core = core_.get(), key] {
            core->removeDraftFiles(key);
            return Done{};
        },
        context, std::move(completion));
}

void PrivateStorageQueue::removeDraftSynchronously(const std::string& key, bool permanently) {
    // Pending writes are made stale before the wait starts, so those still queued ahead finish
    // quickly.
    if (!core_->beginDraftRemoval(key, permanently))
        throw invalidKeyError();
    core_->runAndWait<void>([core = core_.get(), key] { core->removeDraftFiles(key); });
}

void PrivateStorageQueue::clear(Kind kind, Outcome completion) {
    // The generation must change before the job is queued. Writes with older tickets then stop at
    // their next check, while a ticket taken after this call stays valid and its write, queued
    // later, runs on the emptied store.
    core_->beginClear(kind);
    core_->enqueue([core = core_.get(), kind, completion = std::move(completion)] {
        std::exception_ptr error;
        try {
            core->clearFiles(kind);
        } catch (...) {
            error = std::current_exception();
        }
        if (completion)
            completion(error);
    });
}

void PrivateStorageQueue::clear(Kind kind, QObject* context, Completion<Done> completion) {
    core_->beginClear(kind);
    core_->runAndReply<Done>(
        [core = core_.get(), kind] {
            core->clearFiles(kind);
            return Done{};
        },
        context, std::move(completion));
}

// Takes effect at the next prune of every queue; images are then dated by modification instead of
// creation.
void PrivateStorageQueue::setCreationDatesHidden(bool hidden) {
    creationDatesHidden.store(hidden);
}

} // namespace zavo

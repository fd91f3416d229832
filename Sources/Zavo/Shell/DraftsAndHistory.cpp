/*
 * Writes drafts of open documents and desktop displays, and records of screenshots, through the
 * private storage queue. A queued draft write captures all content first and then runs as a chain
 * of single jobs, documents before displays, where the callback of one job starts the next.
 * draftGeneration_ ties a chain to the request that began it: a newer request draws a new id, and
 * the older chain stops at its next step. draftJobsQueued_ counts the chain jobs still on the
 * store and holds back a delayed write until it reaches zero. The PNG cache is shared with the
 * storage queue and therefore has its own locks.
 */
#include "Shell/DraftsAndHistory.h"

#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Foundation/CoreError.h"
#include "Foundation/ProgramNames.h"
#include "History/ActionHistoryArchive.h"
#include "Kit/KitClock.h"
#include "Preferences/UserDefaults.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppPrivateStores.h"
#include "Storage/PrivateStorageQueue.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

Q_LOGGING_CATEGORY(draftsLog, "zavo.drafts")

namespace zavo {

namespace {

using Kind = PrivateStorageQueue::Kind;

// Writing and removing a document's draft must use the same key, so both go through here. QUuid
// gives lower case, so an id starting {67c8770b- becomes a key starting 67C8770B-.
std::string draftKey(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace

// The PNGs of each document's images (the base, and the images of the history) between draft writes.
// Drafts are written after every burst of edits and again when a task ends, while those images seldom
// change: encoding a large one took seconds each time, and the base was encoded once for the draft and
// again for its history. A second writer of the same document waits for the write under way instead of
// repeating its encodes.
class DraftsAndHistory::EncodedImages {
public:
    using Png = std::function<QByteArray(const QImage&)>;

    // Any thread. Runs `write` with an encoder that reuses what the document's previous write encoded;
    // what this write did not ask for is then forgotten.
    template <class Write> auto writing(const QUuid& document, Write write) {
        // The copied pointer keeps the entry alive if forget or keepOnly erases it from the map
        // during the write. The map lock covers only this lookup, so a slow encode does not block
        // calls for other documents.
        std::shared_ptr<Entry> entry;
        {
            const std::lock_guard guard(mutex_);
            auto& held = entries_[document];
            if (!held)
                held = std::make_shared<Entry>();
            entry = held;
        }
        // Held until the method returns, because the encoder reads entry->pngs throughout the
        // write. If the write throws, the PNGs of the previous write stay in place.
        const std::lock_guard writing(entry->writing);
        QHash<qint64, QByteArray> used;
        // The key changes whenever the pixels may have: every write access detaches the image.
        const Png png = [&](const QImage& image) {
            const qint64 key = image.cacheKey();
            // An image asked for twice in one write is encoded once: when the history holds the
            // base image under the same key, its request is answered from here.
            if (const auto found = used.constFind(key); found != used.constEnd())
                return *found;
            const auto earlier = entry->pngs.constFind(key);
            return *used.insert(key, earlier != entry->pngs.constEnd() ? *earlier
                                                                       : SceneRenderer::encodeQuickly(image));
        };
        auto result = write(png);
        // Replaced, not merged, so the cache cannot grow with the edits. If the last write used
        // images 1 and 2 and this one asks for 2 and 3, then 2 is reused, 3 is encoded and 1 is
        // dropped.
        entry->pngs = std::move(used);
        return result;
    }

    // Forgets every document that is not in `open`.
    void keepOnly(const std::vector<QUuid>& open) {
        const std::lock_guard guard(mutex_);
        std::erase_if(entries_, [&](const auto& entry) {
            return std::find(open.begin(), open.end(), entry.first) == open.end();
        });
    }

    void forget(const QUuid& document) {
        const std::lock_guard guard(mutex_);
        entries_.erase(document);
    }

private:
    struct Entry {
        // Guards pngs and is held for a whole write, unlike mutex_, which guards only the map.
        std::mutex writing;
        QHash<qint64, QByteArray> pngs;
    };
    std::mutex mutex_;
    std::map<QUuid, std::shared_ptr<Entry>> entries_;
};

namespace {

// Runs on the storage queue: the base image's PNG first, then the history completed by the live scene.
ProjectSnapshot documentSnapshot(const QUuid& id, const DraftDocumentContent& content,
                                 DraftsAndHistory::EncodedImages& images) {
    return images.writing(id, [&](const DraftsAndHistory::EncodedImages::Png& png) {
        ProjectSnapshot snapshot;
        snapshot.base = png(content.base);
        CanvasHistoryPersistence::Recovered recovered = content.persistence.recovered(content.scene);
        snapshot.history = std::make_shared<const ActionHistoryArchive>(
            recovered.persistence.encode(png, CanvasHistoryPersistence::Validation::byTheProjectWriter));
        snapshot.scene = std::move(recovered.scene);
        snapshot.size = content.size;
        snapshot.revision = content.revision;
        snapshot.desktopHistory = content.archive;
        return snapshot;
    });
}

// Runs on the storage queue: no base image, a fresh revision each time, and the session's history.
ProjectSnapshot displaySnapshot(const DesktopDisplayDraft& draft) {
    ProjectSnapshot snapshot;
    CanvasHistoryPersistence::Recovered recovered = draft.persistence.recovered(draft.scene);
    // No encoder is passed here, so display drafts neither use nor fill the cache of encoded
    // images.
    snapshot.history = std::make_shared<const ActionHistoryArchive>(
        recovered.persistence.encode(nullptr, CanvasHistoryPersistence::Validation::byTheProjectWriter));
    snapshot.scene = std::move(recovered.scene);
    snapshot.size = draft.size;
    snapshot.revision = QUuid::createUuid();
    snapshot.desktopHistory = draft.archive;
    return snapshot;
}

} // namespace

DraftsAndHistory::DraftsAndHistory(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), encodedImages_(std::make_shared<EncodedImages>()) {}

// Only the timer needs stopping. The functions that prepare snapshots on the queue own their
// content and share the image cache, so they do not reach into this object.
DraftsAndHistory::~DraftsAndHistory() {
    if (draftTask_)
        draftTask_->cancel();
}

// One document's captured content, waiting for its turn in the chain. If the ticket has gone stale
// by then, the store refuses the write and reports false.
struct DraftsAndHistory::PendingDraft {
    QUuid id;
    PrivateStorageQueue::Ticket ticket;
    DraftDocumentContent content;
};

// Looks the store up on each call and dereferences services_.defaults, which must therefore be
// set.
PrivateStorageQueue& DraftsAndHistory::privateStore() const {
    return AppPrivateStores::store(services_.supportURL, *services_.defaults);
}

void DraftsAndHistory::setDraftDocuments(std::function<std::vector<DraftDocument>()> documents) {
    draftDocuments_ = std::move(documents);
}

void DraftsAndHistory::setDesktopDrafts(std::function<std::vector<DesktopDisplayDraft>()> displays) {
    desktopDrafts_ = std::move(displays);
}

// Asking for the list also prunes the image cache: the PNGs of documents no longer open are
// dropped. While no provider is set the list is empty and the whole cache goes.
std::vector<DraftDocument> DraftsAndHistory::draftDocuments() const {
    std::vector<DraftDocument> documents = draftDocuments_ ? draftDocuments_() : std::vector<DraftDocument>{};
    std::vector<QUuid> open;
    for (const DraftDocument& document : documents)
        open.push_back(document.id);
    encodedImages_->keepOnly(open);
    return documents;
}

// Read afresh at each step of a chain, so turning drafts off or starting a privacy session stops a
// write between two documents.
bool DraftsAndHistory::draftsAllowed() const {
    return services_.defaults->boolForKey(preferenceKeys::enableDrafts) &&
           !services_.defaults->boolForKey(preferenceKeys::privacySession);
}

// Makes the pending timer and any chain under way outdated. A job already on the store is not
// interrupted here; its callback finds the changed id and goes no further.
void DraftsAndHistory::startNewDraftGeneration() {
    if (draftTask_)
        draftTask_->cancel();
    draftGeneration_ = QUuid::createUuid();
}

// Each call restarts the delay: changes at 0, 1 and 1.5 seconds lead to one write at 3.5. The old
// timer and pending writes are dealt with before the check, so this also happens when drafts are
// no longer allowed.
void DraftsAndHistory::scheduleDraftSave() {
    startNewDraftGeneration();
    privateStore().invalidatePending(Kind::drafts);
    if (!draftsAllowed() || (services_.quitting && services_.quitting()))
        return;
    draftTask_ = services_.clock->schedule(
        draftDelaySeconds, [self = QPointer<DraftsAndHistory>(this), generation = draftGeneration_] {
            // The timer may outlive this object or fire for a replaced request, so both are
            // checked before writing.
            if (self && self->draftGeneration_ == generation && self->draftsAllowed())
                self->writeDrafts(generation);
        });
}

void DraftsAndHistory::writeDrafts(const QUuid& generation) {
    if (!draftsAllowed() || draftGeneration_ != generation)
        return;
    // Nothing is captured yet; draftJobFinished calls again with this generation once the count is
    // zero. A later request overwrites the waiting one, so at most one write waits.
    if (draftJobsQueued_ > 0) {
        waitingDraftGeneration_ = generation;
        return;
    }
    PrivateStorageQueue& store = privateStore();
    auto pending = std::make_shared<std::vector<PendingDraft>>();
    auto displays = std::make_shared<std::vector<DesktopDisplayDraft>>();
    try {
        for (const DraftDocument& document : draftDocuments()) {
            // A delayed write passes silently over a document whose history could not be restored,
            // whereas saveDrafts reports it and fails.
            if (!document.eligible || document.historyRestorationError)
                continue;
            // The ticket comes first, so a document that gets none is not captured for nothing.
            const auto ticket = store.ticket(Kind::drafts, draftKey(document.id));
            if (!ticket)
                continue;
            pending->push_back({document.id, *ticket, document.capture()});
        }
        if (desktopDrafts_)
            *displays = desktopDrafts_();
    } catch (...) {
        draftWriteFailed(generation, std::current_exception());
        return;
    }
    // The empty completion marks this as a delayed write, for which a refused document does not
    // end the chain.
    writeNextDraft(generation, std::move(pending), std::move(displays), 0, nullptr);
}

// Unlike a delayed write, this does not wait for jobs already on the store. The completion must be
// callable, since it is called unchecked here and its presence selects the stricter rules in the
// chain. With drafts not allowed there is nothing to write, which counts as success.
void DraftsAndHistory::saveDrafts(Done done) {
    startNewDraftGeneration();
    PrivateStorageQueue& store = privateStore();
    store.invalidatePending(Kind::drafts);
    if (!draftsAllowed())
        return done(true);
    auto pending = std::make_shared<std::vector<PendingDraft>>();
    auto displays = std::make_shared<std::vector<DesktopDisplayDraft>>();
    // Everything is captured before the first job is queued, so an exception here ends the save
    // with no draft written.
    try {
        for (const DraftDocument& document : draftDocuments()) {
            if (!document.eligible)
                continue;
            if (document.historyRestorationError) {
                services_.error(document.historyRestorationError);
                return done(false);
            }
            DraftDocumentContent content = document.capture();
            // A document without a ticket is left out and does not by itself make the save fail.
            const auto ticket = store.ticket(Kind::drafts, draftKey(document.id));
            if (ticket)
                pending->push_back({document.id, *ticket, std::move(content)});
        }
        if (desktopDrafts_)
            *displays = desktopDrafts_();
    } catch (...) {
        services_.error(std::current_exception());
        return done(false);
    }
    writeNextDraft(draftGeneration_, std::move(pending), std::move(displays), 0, std::move(done));
}

// Queues one document and continues with index + 1 from its callback, so a chain has at most one
// job on the store. With two documents, the calls for 0 and 1 write them and the call for 2 moves
// on to the displays.
void DraftsAndHistory::writeNextDraft(const QUuid& generation,
                                      std::shared_ptr<std::vector<PendingDraft>> pending,
                                      std::shared_ptr<std::vector<DesktopDisplayDraft>> displays,
                                      std::size_t index, Done done) {
    // An outdated write stops before its next document, silently: the newer one replaces it.
    if (draftGeneration_ != generation || !draftsAllowed()) {
        if (done)
            done(false);
        return;
    }
    if (index >= pending->size()) {
        writeNextDisplay(generation, std::move(displays), 0, std::move(done));
        return;
    }
    PendingDraft& draft = (*pending)[index];
    // Each increment is matched by one draftJobFinished call in the job's callback; a missed one
    // would hold back delayed writes for good.
    ++draftJobsQueued_;
    // The content is handed over, not copied: nothing else reads it, and a large scene is held once.
    privateStore().writeProject(
        draft.ticket,
        [id = draft.id, content = std::move(draft.content), images = encodedImages_] {
            // Runs on the storage queue, so it works on its own content and the shared cache, not
            // on members of this object.
            return documentSnapshot(id, content, *images);
        },
        this,
        [this, generation, pending, displays, index, done](const AsyncResult<bool>& result) {
            // This may start a waiting write at once. Suppose chain A has a job running when
            // request B comes due and waits: when the job ends, the count drops from 1 to 0, B
            // captures and queues its first job, and A then sees B's id in writeNextDraft and
            // stops.
            draftJobFinished();
            if (done && (result.error() || !result.get())) {
                // A refused write (the ticket went stale) is not shown: the caller only stays where it is.
                if (result.error())
                    services_.error(result.error());
                return done(false);
            }
            // A stale ticket (false) is not an error: the next document still goes.
            if (result.error())
                draftWriteFailed(generation, result.error());
            else
                writeNextDraft(generation, pending, displays, index + 1, done);
        });
}

void DraftsAndHistory::writeNextDisplay(const QUuid& generation,
                                        std::shared_ptr<std::vector<DesktopDisplayDraft>> displays,
                                        std::size_t index, Done done) {
    if (draftGeneration_ != generation || !draftsAllowed()) {
        if (done)
            done(false);
        return;
    }
    if (index >= displays->size()) {
        if (done)
            done(true);
        return;
    }
    const DesktopDisplayDraft& draft = (*displays)[index];
    PrivateStorageQueue& store = privateStore();
    // Shared by the removal and the write below. A failure ends the chain in both modes, so later
    // displays are not visited; the modes differ only in how it is reported.
    const auto next = [this, generation, displays, index, done](const std::exception_ptr& failure) {
        draftJobFinished();
        if (failure && done) {
            services_.error(failure);
            done(false);
        } else if (failure) {
            draftWriteFailed(generation, failure);
        } else {
            writeNextDisplay(generation, displays, index + 1, done);
        }
    };
    // A display that holds nothing keeps no draft.
    if (draft.empty()) {
        // A removal counts as a draft job too, so a waiting write does not start before it has
        // finished.
        ++draftJobsQueued_;
        store.removeDraft(
            draft.key, false, this,
            [next](const AsyncResult<PrivateStorageQueue::Done>& result) { next(result.error()); });
        return;
    }
    // Taken when the display's turn comes, not at capture as for documents. A display without a
    // ticket is passed over, even in a save with a completion.
    const auto ticket = store.ticket(Kind::drafts, draft.key);
    if (!ticket) {
        writeNextDisplay(generation, displays, index + 1, std::move(done));
        return;
    }
    ++draftJobsQueued_;
    store.writeProject(
        *ticket, [draft] { return displaySnapshot(draft); }, this,
        [this, next, done](const AsyncResult<bool>& result) {
            // A refused write ends a requested save without an error message. This path bypasses
            // next and so must count the job off itself. In a delayed write the refusal falls
            // through to next with no failure, and the following display goes ahead.
            if (done && !result.error() && !result.get()) {
                draftJobFinished();
                return done(false);
            }
            next(result.error());
        });
}

void DraftsAndHistory::draftJobFinished() {
    --draftJobsQueued_;
    if (draftJobsQueued_ > 0 || !waitingDraftGeneration_)
        return;
    // Cleared before the call, so that the next job to finish does not start the same write again.
    const QUuid generation = *std::exchange(waitingDraftGeneration_, std::nullopt);
    // A change since it came due scheduled a write of its own; that one is left to its timer.
    writeDrafts(generation);
}

// The failure must not be null, as it is rethrown to get its text. The log gets it in any case,
// but the user is told only while this generation is current, because a newer write is about to
// replace an outdated one.
void DraftsAndHistory::draftWriteFailed(const QUuid& generation, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        qCWarning(draftsLog) << "draft write failed:" << error.what();
    }
    if (draftsAllowed() && draftGeneration_ == generation)
        services_.toast(QStringLiteral("Draft recovery could not be updated. Save your project manually."));
}

// Captures and writes one document at a time instead of capturing all of them first. It stops at
// the first failure or refusal, and drafts written before that point remain. Chains still under
// way become outdated through the new generation.
bool DraftsAndHistory::saveDraftsSynchronously() {
    startNewDraftGeneration();
    PrivateStorageQueue& store = privateStore();
    store.invalidatePending(Kind::drafts);
    if (!draftsAllowed())
        return true;
    for (const DraftDocument& document : draftDocuments()) {
        if (!document.eligible)
            continue;
        if (document.historyRestorationError) {
            services_.error(document.historyRestorationError);
            return false;
        }
        try {
            DraftDocumentContent content = document.capture();
            const auto ticket = store.ticket(Kind::drafts, draftKey(document.id));
            if (!ticket)
                continue;
            // A refused write (the ticket went stale) is not shown: the caller only stays where it is.
            const auto prepare = [&] {
                // The references suffice because the write blocks until it is done, within this
                // pass of the loop.
                return documentSnapshot(document.id, content, *encodedImages_);
            };
            if (!store.writeProjectSynchronously(*ticket, prepare))
                return false;
        } catch (...) {
            services_.error(std::current_exception());
            return false;
        }
    }
    // The displays follow only after every document got through, in the same order as the queued
    // chain. The provider itself may throw, so the call to it is inside the try block too.
    try {
        for (const DesktopDisplayDraft& draft :
             desktopDrafts_ ? desktopDrafts_() : std::vector<DesktopDisplayDraft>{}) {
            if (draft.empty()) {
                store.removeDraftSynchronously(draft.key, false);
                continue;
            }
            const auto ticket = store.ticket(Kind::drafts, draft.key);
            if (!ticket)
                continue;
            if (!store.writeProjectSynchronously(*ticket, [draft] { return displaySnapshot(draft); }))
                return false;
        }
    } catch (...) {
        services_.error(std::current_exception());
        return false;
    }
    return true;
}

void DraftsAndHistory::removeDraft(const QUuid& id, bool permanently) {
    // A write already encoding this document keeps its own hold on the cache entry, so dropping it
    // here does not disturb that write.
    encodedImages_->forget(id);
    privateStore().removeDraft(draftKey(id), permanently, this,
                               [this](const AsyncResult<PrivateStorageQueue::Done>& result) {
                                   if (result.error())
                                       services_.error(result.error());
                               });
}

void DraftsAndHistory::recordHistory(const QImage& image) {
    PrivateStorageQueue& store = privateStore();
    // The key is a fresh id, so recording the same image twice makes two records.
    const auto ticket = store.ticket(Kind::history, draftKey(QUuid::createUuid()));
    if (!ticket)
        return;
    // Keeps both limits in range whatever the preferences hold: 0 MB becomes 10 and 50000 becomes
    // 10000, while 0 days becomes 1. The size needs 64 bits, as 10000 MB is 10,485,760,000 bytes.
    const std::int64_t megabytes = std::clamp<std::int64_t>(
        services_.defaults->integerForKey(QStringLiteral("historyLimitMB")), 10, 10000);
    const std::int64_t days =
        std::clamp<std::int64_t>(services_.defaults->integerForKey(QStringLiteral("historyDays")), 1, 3650);
    // Copying a QImage shares its pixels, so the capture is cheap, and the encoding waits until
    // the store calls the function. A refused record passes without a message.
    store.writeHistory(
        *ticket, megabytes * 1'048'576, days, [image] { return SceneRenderer::encode(image); }, this,
        [this](const AsyncResult<bool>& result) {
            if (result.error())
                services_.toast(QStringLiteral("Screenshot history could not be saved"));
        });
}

// Stops at the first document whose text cannot be finished; edits finished in earlier documents
// stay finished. Documents without a finishText function are skipped.
bool DraftsAndHistory::finishInputsBeforeClearing() {
    // The desktop session and the region overlay finish their text here once they hold any.
    for (const DraftDocument& document : draftDocuments())
        if (document.finishText && !document.finishText())
            return false;
    return true;
}

void DraftsAndHistory::clearPrivateFolder(bool drafts, std::function<void(bool)> completion) {
    const auto finish = [completion](bool cleared) {
        if (completion)
            completion(cleared);
    };
    if (!finishInputsBeforeClearing())
        return finish(false);
    // A scheduled or running draft write would otherwise put drafts back after the clearing. This
    // comes after the text check, so a clearing that is turned down leaves the scheduled write in
    // place. Clearing the history does not touch it.
    if (drafts)
        startNewDraftGeneration();
    privateStore().clear(drafts ? Kind::drafts : Kind::history, this,
                         [this, drafts, finish](const AsyncResult<PrivateStorageQueue::Done>& result) {
                             if (result.error()) {
                                 services_.error(result.error());
                                 return finish(false);
                             }
                             services_.toast(drafts ? QStringLiteral("Drafts cleared")
                                                    : QStringLiteral("History cleared"));
                             finish(true);
                         });
}

void DraftsAndHistory::clearHistory(std::function<void(bool)> completion) {
    clearPrivateFolder(false, std::move(completion));
}

void DraftsAndHistory::clearDrafts(std::function<void(bool)> completion) {
    clearPrivateFolder(true, std::move(completion));
}

void DraftsAndHistory::deleteLibraryDrafts(QStringList keys,
                                           const std::shared_ptr<OperationCancellation>& cancellation,
                                           std::function<void(std::exception_ptr)> completion) {
    try {
        // The text check comes before the commit because it can still fail. An exception from
        // either step goes to the completion, with no draft removed and the scheduled write
        // untouched.
        if (!finishInputsBeforeClearing())
            throw CoreError::invalidProject("finish the current text edit before deleting drafts");
        // From here on the deletion can no longer be called off.
        cancellation->commit([] {});
    } catch (...) {
        return completion(std::current_exception());
    }
    startNewDraftGeneration();
    // Each key is removed once and in a fixed order, which also orders the lines of the error
    // text: B, A, B becomes A, B.
    keys.removeDuplicates();
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
    deleteNextLibraryDraft(std::make_shared<QStringList>(keys), 0, std::make_shared<QStringList>(),
                           std::move(completion));
}

// Works through the keys one by one, each removal's callback starting the next. A failure is noted
// and the rest still go: if B fails among A, B and C, then C is still removed and the completion
// gets one error with a single line for B.
void DraftsAndHistory::deleteNextLibraryDraft(std::shared_ptr<QStringList> keys, qsizetype index,
                                              std::shared_ptr<QStringList> failures,
                                              std::function<void(std::exception_ptr)> completion) {
    if (index >= keys->size()) {
        if (failures->isEmpty())
            return completion(nullptr);
        return completion(std::make_exception_ptr(
            CoreError::invalidProject(failures->join(QLatin1Char('\n')).toStdString())));
    }
    const QString key = keys->at(index);
    privateStore().removeDraft(
        key.toStdString(), false, this,
        [this, keys, index, failures, completion, key](const AsyncResult<PrivateStorageQueue::Done>& result) {
            if (result.error())
                failures->append(key + QStringLiteral(": ") + services_.localizedError(result.error()));
            deleteNextLibraryDraft(keys, index + 1, failures, completion);
        });
}

} // namespace zavo

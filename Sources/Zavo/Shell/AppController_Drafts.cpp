/*
 * Saves recoverable drafts and screenshot history through one private storage queue. Each
 * scheduled save starts a new generation and waits for a delay; then the eligible documents are
 * captured together and written one after another. A later generation makes older timers and write
 * chains stop. The synchronous save does the same work for callers that need the outcome at once.
 * Clearing or deleting drafts first finishes text input and starts a new generation, so that an
 * older save does not write back what was removed.
 */
#include "Foundation/CoreError.h"
#include "Foundation/ProgramNames.h"
#include "History/ActionHistoryArchive.h"
#include "Kit/KitClock.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppController.h"
#include "Shell/AppPrivateStores.h"
#include "Storage/PrivateStorageQueue.h"
#include "UserDefaults.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(draftsLog, "zavo.drafts")

namespace zavo {

namespace {

using Kind = PrivateStorageQueue::Kind;

// Saving and removing must build the key alike or a draft would not be found again: the id without
// braces, in upper case, 36 characters long.
std::string draftKey(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// Runs on the storage queue: the base image's PNG first, then the history completed by the live scene.
ProjectSnapshot documentSnapshot(const DraftDocumentContent& content) {
    ProjectSnapshot snapshot;
    snapshot.base = SceneRenderer::encode(content.base);
    auto history =
        std::make_shared<const ActionHistoryArchive>(content.persistence.recovering(content.scene).encode());
    snapshot.scene = content.scene;
    snapshot.size = content.size;
    snapshot.revision = content.revision;
    snapshot.history = std::move(history);
    return snapshot;
}

} // namespace

// Pairs the content captured at the start of a round with its ticket, so later edits do not mix
// into a draft that is still waiting for its turn.
struct AppController::PendingDraft {
    PrivateStorageQueue::Ticket ticket;
    DraftDocumentContent content;
};

PrivateStorageQueue& AppController::privateStore() const {
    return AppPrivateStores::store(supportURL_, *defaults_);
}

void AppController::setDraftDocuments(std::function<std::vector<DraftDocument>()> documents) {
    draftDocuments_ = std::move(documents);
}

// Before a source has been set there are simply no drafts.
std::vector<DraftDocument> AppController::draftDocuments() const {
    return draftDocuments_ ? draftDocuments_() : std::vector<DraftDocument>{};
}

// A privacy session overrides the drafts preference.
bool AppController::draftsAllowed() const {
    return defaults_->boolForKey(preferenceKeys::enableDrafts) &&
           !defaults_->boolForKey(preferenceKeys::privacySession);
}

void AppController::startNewDraftGeneration() {
    if (draftTask_)
        draftTask_->cancel();
    // Cancelling stops just the timer. A chain already writing holds the old id and stops when it
    // compares it with this one.
    draftGeneration_ = QUuid::createUuid();
}

void AppController::scheduleDraftSave() {
    startNewDraftGeneration();
    // Done before the permission test, so writes still waiting are dropped even when drafts were
    // just turned off or the application is quitting.
    privateStore().invalidatePending(Kind::drafts);
    if (!draftsAllowed() || quitting_)
        return;
    // Each call restarts the delay, so a burst of edits ends in one write after the last of them.
    draftTask_ = clock_->schedule(
        draftDelaySeconds, [self = QPointer<AppController>(this), generation = draftGeneration_] {
            if (self && self->draftGeneration_ == generation && self->draftsAllowed())
                self->writeDrafts(generation);
        });
}

void AppController::writeDrafts(const QUuid& generation) {
    if (!draftsAllowed() || draftGeneration_ != generation)
        return;
    PrivateStorageQueue& store = privateStore();
    auto pending = std::make_shared<std::vector<PendingDraft>>();
    // One failing capture gives up the whole round: nothing is written, as the chain starts after
    // the loop.
    try {
        for (const DraftDocument& document : draftDocuments()) {
            if (!document.eligible || document.historyRestorationError)
                continue;
            const auto ticket = store.ticket(Kind::drafts, draftKey(document.id));
            // Without a ticket the document is left out of this round and the others go on.
            if (!ticket)
                continue;
            pending->push_back({*ticket, document.capture()});
        }
    } catch (...) {
        draftWriteFailed(generation, std::current_exception());
        return;
    }
    writeNextDraft(generation, std::move(pending), 0);
}

// Writes one document and calls itself from the completion, so two are never in the queue at once
// for one chain. With two drafts, indexes 0 and 1 are written and index 2 ends it.
void AppController::writeNextDraft(const QUuid& generation,
                                   std::shared_ptr<std::vector<PendingDraft>> pending, std::size_t index) {
    // An outdated write stops before its next document, silently: the newer one replaces it.
    if (index >= pending->size() || draftGeneration_ != generation || !draftsAllowed())
        return;
    const PendingDraft& draft = (*pending)[index];
    // The closure holds a copy of the content and encodes it on the storage queue, which keeps
    // that work off the calling thread.
    privateStore().writeProject(
        draft.ticket, [content = draft.content] { return documentSnapshot(content); }, this,
        [this, generation, pending, index](const AsyncResult<bool>& result) {
            // A stale ticket (false) is not an error: the next document still goes.
            if (result.error())
                draftWriteFailed(generation, result.error());
            else
                writeNextDraft(generation, pending, index + 1);
        });
}

void AppController::draftWriteFailed(const QUuid& generation, const std::exception_ptr& failure) {
    // Rethrown to get at the message, which an exception_ptr does not give.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        qCWarning(draftsLog) << "draft write failed:" << error.what();
    }
    // The log gets the failure in either case, but a round already replaced does not bother the
    // user.
    if (draftsAllowed() && draftGeneration_ == generation)
        toast(QStringLiteral("Draft recovery could not be updated. Save your project manually."));
}

// Returns true when drafts are off or the loop ran to its end, and false at the first failure.
// Drafts written before that failure stay written.
bool AppController::saveDraftsSynchronously() {
    startNewDraftGeneration();
    PrivateStorageQueue& store = privateStore();
    // This call writes the current content itself, so older writes still waiting are not needed.
    store.invalidatePending(Kind::drafts);
    if (!draftsAllowed())
        return true;
    for (const DraftDocument& document : draftDocuments()) {
        if (!document.eligible)
            continue;
        // Unlike the delayed save, which skips such a document, this one reports it and stops.
        if (document.historyRestorationError) {
            error(document.historyRestorationError);
            return false;
        }
        try {
            DraftDocumentContent content = document.capture();
            const auto ticket = store.ticket(Kind::drafts, draftKey(document.id));
            if (!ticket)
                continue;
            // A refused write (the ticket went stale) is not shown: the caller only stays where it is.
            if (!store.writeProjectSynchronously(*ticket, [content] { return documentSnapshot(content); }))
                return false;
        } catch (...) {
            error(std::current_exception());
            return false;
        }
    }
    return true;
}

// Deletion runs on the queue, so this returns before the draft is gone, and a failure is shown
// later.
void AppController::removeDraft(const QUuid& id, bool permanently) {
    privateStore().removeDraft(draftKey(id), permanently, this,
                               [this](const AsyncResult<PrivateStorageQueue::Done>& result) {
                                   if (result.error())
                                       error(result.error());
                               });
}

void AppController::recordHistory(const QImage& image) {
    PrivateStorageQueue& store = privateStore();
    // Each image gets a new id as its key, so an entry does not overwrite an earlier one.
    const auto ticket = store.ticket(Kind::history, draftKey(QUuid::createUuid()));
    if (!ticket)
        return;
    // Clamped so that a bad setting neither empties the history nor lets it grow without bound: 0
    // becomes 10 and 20000 becomes 10000.
    const std::int64_t megabytes =
        std::clamp<std::int64_t>(defaults_->integerForKey(QStringLiteral("historyLimitMB")), 10, 10000);
    const std::int64_t days =
        std::clamp<std::int64_t>(defaults_->integerForKey(QStringLiteral("historyDays")), 1, 3650);
    // The limit goes over in bytes: 10 MB is 10,485,760. The upper bound of 10,485,760,000 does
    // not fit in 32 bits, hence the 64-bit type.
    store.writeHistory(
        *ticket, megabytes * 1'048'576, days, [image] { return SceneRenderer::encode(image); }, this,
        [this](const AsyncResult<bool>& result) {
            if (result.error())
                toast(QStringLiteral("Screenshot history could not be saved"));
        });
}

// Stops at the first document that cannot finish its text; those before it have already finished
// theirs. Documents without a finishText function are passed over.
bool AppController::finishInputsBeforeClearing() {
    // The desktop session and the region overlay finish their text here once they hold any.
    for (const DraftDocument& document : draftDocuments())
        if (document.finishText && !document.finishText())
            return false;
    return true;
}

void AppController::clearPrivateFolder(bool drafts, std::function<void(bool)> completion) {
    const auto finish = [completion](bool cleared) {
        if (completion)
            completion(cleared);
    };
    // Must come before anything is cleared, so that a refusal leaves the folder as it was.
    if (!finishInputsBeforeClearing())
        return finish(false);
    // Needed for drafts alone: a save still on its timer would otherwise write back what is about
    // to be cleared.
    if (drafts)
        startNewDraftGeneration();
    privateStore().clear(drafts ? Kind::drafts : Kind::history, this,
                         [this, drafts, finish](const AsyncResult<PrivateStorageQueue::Done>& result) {
                             if (result.error()) {
                                 error(result.error());
                                 return finish(false);
                             }
                             toast(drafts ? QStringLiteral("Drafts cleared")
                                          : QStringLiteral("History cleared"));
                             finish(true);
                         });
}

void AppController::clearHistory(std::function<void(bool)> completion) {
    clearPrivateFolder(false, std::move(completion));
}

void AppController::clearDrafts(std::function<void(bool)> completion) {
    clearPrivateFolder(true, std::move(completion));
}

void AppController::deleteLibraryDrafts(QStringList keys,
                                        const std::shared_ptr<OperationCancellation>& cancellation,
                                        std::function<void(std::exception_ptr)> completion) {
    // A refused text edit and a cancellation that makes commit throw both reach the caller through
    // the completion, before any draft is touched.
    try {
        if (!finishInputsBeforeClearing())
            throw CoreError::invalidProject("finish the current text edit before deleting drafts");
        // From here on the deletion can no longer be called off.
        cancellation->commit([] {});
    } catch (...) {
        return completion(std::current_exception());
    }
    startNewDraftGeneration();
    // Duplicates go first so that no draft is removed twice: B, A, B becomes A, B. The sort
    // compares UTF-8 bytes and so does not depend on the locale.
    keys.removeDuplicates();
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
    deleteNextLibraryDraft(std::make_shared<QStringList>(keys), 0, std::make_shared<QStringList>(),
                           std::move(completion));
}

// Removes one key per call and goes on after a failure. If the second of three fails, the third is
// still removed and the completion gets one error naming the second.
void AppController::deleteNextLibraryDraft(std::shared_ptr<QStringList> keys, qsizetype index,
                                           std::shared_ptr<QStringList> failures,
                                           std::function<void(std::exception_ptr)> completion) {
    // The completion is called here, once, after the last key; an empty key list comes here
    // directly and succeeds.
    if (index >= keys->size()) {
        if (failures->isEmpty())
            return completion(nullptr);
        return completion(std::make_exception_ptr(
            CoreError::invalidProject(failures->join(QLatin1Char('\n')).toStdString())));
    }
    const QString key = keys->at(index);
    // The callback holds the shared lists, which keeps them alive from one removal to the next.
    privateStore().removeDraft(
        key.toStdString(), false, this,
        [this, keys, index, failures, completion, key](const AsyncResult<PrivateStorageQueue::Done>& result) {
            if (result.error())
                failures->append(key + QStringLiteral(": ") + localizedError(result.error()));
            deleteNextLibraryDraft(keys, index + 1, failures, completion);
        });
}

} // namespace zavo

/*
 * Turns requests on clipboard history records into work on the store, and reads stored images for
 * previews and editing. A changing request passes run a step; the step gives storeStep the store
 * call and a done callback, which takes an exception pointer on failure. What the step needs is
 * captured by value, because the caller's record may be gone by then. Requests that trash or
 * delete chosen or unprotected records first cancel app copies and renew the generation, and
 * slower work compares the generation it captured with the current one before it goes on. Preview
 * and editing reads go to onStore directly and answer through their own completion.
 */
#include "Clipboard/ClipboardHistoryService.h"
#include "Clipboard/ClipboardHistoryServiceTexts.h"
#include "Foundation/CoreError.h"
#include "Foundation/PlatformError.h"
#include "Output/ImageWorkQueue.h"
#include "Pasteboard/SystemPasteboard.h"
#include "Rendering/DeclaredImageSize.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <algorithm>

namespace zavo {

namespace {

using clipboardServiceTexts::busyMessage;
using clipboardServiceTexts::pausedMessage;
using clipboardServiceTexts::productName;

// Gathers the ids of the records that pass keep. A record listed twice counts once, and an empty
// result tells callers such as setFlag and restore that there is nothing to do.
QSet<QUuid> identifiers(const std::vector<ClipboardHistoryEntry>& records,
                        const std::function<bool(const ClipboardHistoryEntry&)>& keep) {
    QSet<QUuid> ids;
    for (const ClipboardHistoryEntry& record : records)
        if (keep(record))
            ids.insert(record.id);
    return ids;
}

} // namespace

// ---- Record operations

bool ClipboardHistoryService::refusedWhilePaused(const std::function<void(bool)>& completion) {
    // True means the caller must stop: the failure is reported and completion has already been
    // called with false, so it must not be called again. Callers ask before they move completion
    // into run.
    if (!privacyPaused())
        return false;
    fail(QString::fromLatin1(pausedMessage));
    if (completion)
        completion(false);
    return true;
}

// The title and the optional tags go to the store as given, with the product name as the record's
// source.
void ClipboardHistoryService::addText(const std::string& text, const std::string& title,
                                      std::optional<std::vector<std::string>> tags,
                                      std::function<void(bool)> completion) {
    if (refusedWhilePaused(completion))
        return;
    QPointer<ClipboardHistoryService> self(this);
    run(std::move(completion), [self, generation = generation_, text, title, tags](Done done) {
        // Checked again because a pause or a new generation may come between the request and the
        // step. The text is then dropped as a cancellation, not stored.
        if (self->generation_ != generation || self->privacyPaused())
            return done(std::make_exception_ptr(CancellationError()));
        self->storeStep(
            [text, title, tags](ClipboardHistoryStore& store) {
                store.addText(text, title, std::string(productName), tags);
            },
            done);
    });
}

// Only the id is taken from record; the title, text and tags are the new values, and an absent
// text or tag list is passed on as absent for the store to handle.
void ClipboardHistoryService::update(const Entry& record, const std::string& title,
                                     std::optional<std::string> text,
                                     std::optional<std::vector<std::string>> tags,
                                     std::function<void(bool)> completion) {
    if (refusedWhilePaused(completion))
        return;
    QPointer<ClipboardHistoryService> self(this);
    run(std::move(completion),
        [self, generation = generation_, id = record.id, title, text, tags](Done done) {
            if (self->generation_ != generation || self->privacyPaused())
                return done(std::make_exception_ptr(CancellationError()));
            self->storeStep([id, title, text,
                             tags](ClipboardHistoryStore& store) { store.update(id, title, text, tags); },
                            done);
        });
}

// A default entry has a null id, which replaceImage takes as the sign to add a record.
void ClipboardHistoryService::addImage(const QString& path) {
    replaceImage(Entry(), path);
}

// Works in two stages, reading the file and then storing its bytes. There is no completion to
// answer, so a refusal is reported through fail.
void ClipboardHistoryService::replaceImage(const Entry& record, const QString& path) {
    if (privacyPaused())
        return fail(QString::fromLatin1(pausedMessage));
    if (busy_)
        return fail(QString::fromLatin1(busyMessage));
    QPointer<ClipboardHistoryService> self(this);
    // A new record is titled after its file, so "trip.final.png" gives "trip.final"; a replaced
    // image keeps the title in the caller's record.
    const bool adding = record.id.isNull();
    // Everything before the last dot of the file's name.
    const std::string title = adding ? QFileInfo(path).completeBaseName().toStdString() : record.title;
    run(nullptr, [self, generation = generation_, path, adding, id = record.id, title](Done done) {
        self->readImage(path, [self, generation, adding, id, title, done](AsyncResult<QByteArray> png) {
            if (!png.hasValue())
                return done(png.error());
            // Reading the file takes time, so the state is checked after it. Unlike addText, this
            // ends without an error: the image is quietly dropped.
            if (self->generation_ != generation || self->privacyPaused())
                return done(nullptr);
            self->storeStep(
                [bytes = png.get(), adding, id, title](ClipboardHistoryStore& store) {
                    if (adding)
                        store.addImage(bytes, title, std::string(productName));
                    else
                        store.replaceImage(id, bytes, title);
                },
                done);
        });
    });
}

void ClipboardHistoryService::setFavorite(const std::vector<Entry>& records, bool favorite) {
    setFlag(records, &ClipboardHistoryStore::setFavorite, favorite);
}

void ClipboardHistoryService::setPinned(const std::vector<Entry>& records, bool pinned) {
    setFlag(records, &ClipboardHistoryStore::setPinned, pinned);
}

// The setter is a pointer to a store member, so favorites and pins share one path. Records in the
// trash are left out: of three records with one trashed, two are changed.
void ClipboardHistoryService::setFlag(const std::vector<Entry>& records, StoreFlagSetter set, bool value) {
    const QSet<QUuid> ids = identifiers(records, [](const Entry& record) { return !record.isInTrash(); });
    if (ids.isEmpty())
        return;
    QPointer<ClipboardHistoryService> self(this);
    run(nullptr, [self, ids, set, value](Done done) {
        self->storeStep([ids, set, value](ClipboardHistoryStore& store) { (store.*set)(ids, value); }, done);
    });
}

// Moves records to the trash; permanentlyDelete is what removes them for good.
void ClipboardHistoryService::deleteRecords(const std::vector<Entry>& records) {
    if (busy_)
        return;
    // Pending app copies are answered as failed before the generation changes, and both happen
    // before the new step is queued, so work begun for the old state cannot pass its generation
    // check afterwards.
    cancelAppCopies(AppCopyResult::failed);
    renewGeneration();
    const QSet<QUuid> ids = identifiers(records, [](const Entry&) { return true; });
    QPointer<ClipboardHistoryService> self(this);
    // The time is taken once, at the request, so all records of one deletion carry the same trash
    // time.
    run(nullptr, [self, ids, at = now()](Done done) {
        self->storeStep([ids, at](ClipboardHistoryStore& store) { store.moveToTrash(ids, at); }, done);
    });
}

void ClipboardHistoryService::restore(const std::vector<Entry>& records) {
    const QSet<QUuid> ids = identifiers(records, [](const Entry& record) { return record.isInTrash(); });
    if (ids.isEmpty())
        return;
    QPointer<ClipboardHistoryService> self(this);
    run(nullptr, [self, ids](Done done) {
        self->storeStep([ids](ClipboardHistoryStore& store) { store.restore(ids); }, done);
    });
}

// Takes only records already in the trash, judged by the caller's copies. A live record in the
// list is skipped and has to go through deleteRecords first.
void ClipboardHistoryService::permanentlyDelete(const std::vector<Entry>& records) {
    const QSet<QUuid> ids = identifiers(records, [](const Entry& record) { return record.isInTrash(); });
    if (ids.isEmpty() || busy_)
        return;
    cancelAppCopies(AppCopyResult::failed);
    renewGeneration();
    QPointer<ClipboardHistoryService> self(this);
    run(nullptr, [self, ids](Done done) {
        self->storeStep([ids](ClipboardHistoryStore& store) { store.deleteEntries(ids); }, done);
    });
}

void ClipboardHistoryService::clearUnprotected() {
    if (busy_)
        return;
    cancelAppCopies(AppCopyResult::failed);
    renewGeneration();
    QPointer<ClipboardHistoryService> self(this);
    run(nullptr, [self](Done done) {
        self->storeStep([](ClipboardHistoryStore& store) { store.trashUnprotected(); }, done);
    });
}

void ClipboardHistoryService::emptyTrash() {
    QPointer<ClipboardHistoryService> self(this);
    run(nullptr, [self](Done done) {
        self->storeStep([](ClipboardHistoryStore& store) { store.emptyTrash(std::nullopt); }, done);
    });
}

// The change count is noted at the request, before any waiting, so that a copy the user makes
// meanwhile can be noticed.
void ClipboardHistoryService::copy(const Entry& record) {
    const std::int64_t before = pasteboard_.changeCount();
    QPointer<ClipboardHistoryService> self(this);
    run(nullptr, [self, record, before](Done done) {
        const bool image = record.kind == ClipboardContentKind::image;
        // Text needs no read from the store, but takes the same route with empty bytes so that
        // both kinds share the checks and the write below.
        self->onStore<QByteArray>(
            [image, id = record.id](ClipboardHistoryStore& store) {
                return image ? store.imageData(id) : QByteArray();
            },
            [self, record, image, before, done](AsyncResult<QByteArray> png) {
                if (!png.hasValue()) {
                    // An image file that the system cannot read (gone, unreadable) is a copy that could not
                    // be made, said in the user's words rather than the system's.
                    try {
                        // An exception pointer shows its type only when rethrown. Errors other
                        // than PlatformError are passed on unchanged.
                        std::rethrow_exception(png.error());
                    } catch (const PlatformError&) {
                        return done(std::make_exception_ptr(
                            ClipboardServiceError(ClipboardServiceError::Kind::copyFailed)));
                    } catch (...) {
                        return done(png.error());
                    }
                }
                // Another copy arrived while the store was read, for example a count of 41 at the
                // request and 42 now. Writing would overwrite that newer content.
                if (self->pasteboard_.changeCount() != before)
                    return done(
                        std::make_exception_ptr(ClipboardServiceError(ClipboardServiceError::Kind::changed)));
                // The new contents are built whole and handed over in one step: a refused write leaves
                // the user's clipboard as it was instead of emptied.
                const bool written = image ? self->pasteboard_.writePng(png.get())
                                           : self->pasteboard_.writeText(
                                                 QString::fromStdString(record.text.value_or(std::string())));
                // Takes in the change made by this write. Otherwise poll would see a new count and
                // capture the service's own copy as fresh content.
                self->lastChange_ = self->pasteboard_.changeCount();
                if (!written)
                    return done(std::make_exception_ptr(
                        ClipboardServiceError(ClipboardServiceError::Kind::copyFailed)));
                // The use is recorded only after the clipboard accepted the contents, with the
                // time of that moment.
                self->storeStep([id = record.id, at = self->now()](
                                    ClipboardHistoryStore& store) { store.recordCopy(id, at); },
                                done);
            });
    });
}

// ---- Reads for the window

void ClipboardHistoryService::previewImage(const Entry& record,
                                           const std::shared_ptr<OperationCancellation>& cancellation,
                                           Completion<QImage> completion) {
    // A missing token counts as cancelled, and the answer then comes before this call returns.
    if (!cancellation || cancellation->isCancelled())
        return completion(AsyncResult<QImage>::cancelled());
    QPointer<ClipboardHistoryService> self(this);
    onStore<QByteArray>([id = record.id](ClipboardHistoryStore& store) { return store.imageData(id); },
                        [self, cancellation, completion](AsyncResult<QByteArray> data) {
                            // The token is asked before self, since the callback shares ownership
                            // of it and can read it even when the service is gone.
                            if (cancellation->isCancelled())
                                return completion(AsyncResult<QImage>::cancelled());
                            if (!data.hasValue())
                                return completion(AsyncResult<QImage>::failure(data.error()));
                            if (!self)
                                return completion(AsyncResult<QImage>::cancelled());
                            self->imageWorkQueue_.perform<QImage>(
                                cancellation,
                                [bytes = data.get()] {
                                    // Declared before the reader, which keeps a pointer to it, so
                                    // it is destroyed after the reader.
                                    QBuffer buffer;
                                    buffer.setData(bytes);
                                    buffer.open(QIODevice::ReadOnly);
                                    QImageReader reader(&buffer);
                                    reader.setAutoTransform(true);
                                    const QSize size = declaredImageSize(reader);
                                    if (!size.isValid())
                                        throw CoreError::invalidImage();
                                    // Allows four bytes a pixel. The product is taken in 64 bits
                                    // because 50000 by 50000 is 2.5 billion, more than a 32-bit
                                    // int holds.
                                    if (std::int64_t{size.width()} * size.height() > decodedByteLimit / 4)
                                        throw CoreError::tooLarge();
                                    // Scaled while decoding, so the full image is never held.
                                    const bool transposed = reader.transformation().testFlag(
                                        QImageIOHandler::TransformationRotate90);
                                    // The size is fitted as the image will be shown. With a limit
                                    // of 400, a stored 4000 by 3000 image that is turned a quarter
                                    // becomes 3000 by 4000 and then 300 by 400. Images within the
                                    // limit are not enlarged.
                                    QSize upright = transposed ? size.transposed() : size;
                                    if (std::max(upright.width(), upright.height()) > thumbnailPixels)
                                        upright.scale(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio);
                                    // The reader scales before it turns the image, so the size
                                    // goes back to the stored orientation: 300 by 400 is set as
                                    // 400 by 300.
                                    reader.setScaledSize(transposed ? upright.transposed() : upright);
                                    QImage image = reader.read();
                                    if (image.isNull())
                                        throw CoreError::invalidImage();
                                    return image;
                                },
                                self, completion);
                        });
}

// The caller may hold an old copy. It is current only while a live entry has the same id, image
// file and update time, so an edit that changed the time makes it fail.
bool ClipboardHistoryService::isCurrent(const Entry& record) const {
    return std::any_of(entries_.begin(), entries_.end(), [&record](const Entry& entry) {
        return entry.id == record.id && entry.imageFileName == record.imageFileName &&
               entry.updatedAt == record.updatedAt && !entry.isInTrash();
    });
}

// A record that cannot be edited now is refused at once, so completion may run before this call
// returns.
void ClipboardHistoryService::imageDataForEditing(const Entry& record, Completion<QByteArray> completion) {
    if (busy_ || record.kind != ClipboardContentKind::image || record.isInTrash() || !isCurrent(record))
        return completion(AsyncResult<QByteArray>::failure(
            std::make_exception_ptr(ClipboardHistoryError(ClipboardHistoryError::Kind::entryNotFound))));
    QPointer<ClipboardHistoryService> self(this);
    onStore<QByteArray>([id = record.id](ClipboardHistoryStore& store) { return store.imageData(id); },
                        [self, record, generation = generation_, completion](AsyncResult<QByteArray> data) {
                            if (!data.hasValue())
                                return completion(data);
                            // The same conditions are tested again after the read, since the
                            // record may have been replaced or trashed meanwhile. Bytes of an
                            // outdated image are withheld, so an edit does not start from them.
                            if (!self || self->generation_ != generation || self->busy_ ||
                                !self->isCurrent(record))
                                return completion(AsyncResult<QByteArray>::failure(std::make_exception_ptr(
                                    ClipboardHistoryError(ClipboardHistoryError::Kind::changedOnDisk))));
                            completion(data);
                        });
}

} // namespace zavo

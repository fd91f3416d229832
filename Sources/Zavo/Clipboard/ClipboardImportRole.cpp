/*
 * Reads history records for an import, or one image for opening, and reports the outcome to the
 * host. Each of the two has its own id and cancellation token, which the begin method sets and
 * without which the run method does nothing. Callbacks keep copies of both and compare the id with
 * the current one, so a late answer from an ended run cannot disturb a newer one.
 */
#include "Clipboard/ClipboardImportRole.h"

#include "Clipboard/ClipboardPageWidgets.h"
#include "Clipboard/ClipboardRecordText.h"

#include <QPointer>
#include <utility>

namespace zavo {

ClipboardImportRole::ClipboardImportRole(ClipboardHistoryService& service, ClipboardImportHost& host,
                                         QObject* parent)
    : QObject(parent), service_(service), host_(host) {}

void ClipboardImportRole::beginImport() {
    importID_ = QUuid::createUuid();
    importCancellation_ = OperationCancellation::make();
}

void ClipboardImportRole::runImport(std::vector<Entry> records, const QUuid& epoch, ImportHandler handler) {
    if (!importID_ || !importCancellation_)
        return;
    const QUuid id = *importID_;
    const std::shared_ptr<OperationCancellation> token = importCancellation_;
    // Shared by the step and its callbacks. The items keep the order of the records, and next is
    // the index of the record to read next.
    struct Run {
        std::vector<Entry> records;
        std::vector<ClipboardTaskItem> items;
        std::size_t next = 0;
    };
    auto run = std::make_shared<Run>();
    run->records = std::move(records);
    QPointer<ClipboardImportRole> self(this);
    // A cancellation ends the run without a message, and so does an error from a run that is no
    // longer the current one.
    auto fail = [self, id](std::exception_ptr error) {
        if (!self)
            return;
        if (!isCancellation(error) && self->importID_ == id)
            self->host_.setStatus(self->host_.errorText(error), true);
        self->finishImport(id);
    };
    // Reads the records one after another; a pending image read holds the step alive.
    auto step = std::make_shared<std::function<void()>>();
    *step = [self, run, token, id, epoch, handler, fail,
             weakStep = std::weak_ptr<std::function<void()>>(step)] {
        if (!self)
            return;
        // Text is taken at once, while an image leaves the loop until its bytes arrive. For text,
        // image, text, the first call takes one item and starts the read; the callback adds the
        // image and calls the step again, which takes the last text and hands over three items.
        while (run->next < run->records.size()) {
            if (token->isCancelled())
                return fail(std::make_exception_ptr(CancellationError()));
            const Entry& record = run->records[run->next++];
            if (record.kind == ClipboardContentKind::text) {
                // A text record without text adds nothing, so there may be fewer items than
                // records.
                if (record.text)
                    run->items.push_back(ClipboardTaskItem::makeText(QString::fromStdString(*record.text)));
                continue;
            }
            // The step holds itself only weakly, as a strong pointer would form a cycle and never
            // be freed. The lock succeeds because whoever is running the step owns it.
            self->service_.imageDataForEditing(
                record, [run, step = weakStep.lock(), fail](AsyncResult<QByteArray> result) {
                    if (!result.hasValue())
                        return fail(result.error());
                    run->items.push_back(ClipboardTaskItem::makeImage(result.get()));
                    (*step)();
                });
            return;
        }
        // Every record is read: hand them over unless the window moved on meanwhile.
        if (token->isCancelled() || !self->host_.presents(epoch) || self->importID_ != id || !handler)
            return self->finishImport(id);
        handler(std::move(run->items), token, [self, id, fail](AsyncResult<bool> result) {
            if (!self)
                return;
            if (!result.hasValue())
                return fail(result.error());
            // False is not an error: the result was ready but not applied, and the host's state
            // decides which reason is shown.
            if (result.get())
                self->host_.setStatus(QString(), false);
            else
                self->host_.setStatus(
                    self->host_.canCompleteImport()
                        ? QStringLiteral("The document changed. The prepared result was not applied.")
                        : QStringLiteral("Finish composing text first"),
                    true);
            self->finishImport(id);
        });
    };
    (*step)();
}

// Does nothing for an id that is no longer current. Otherwise the host hears importStopped, from
// cancelImport, before importFinished.
void ClipboardImportRole::finishImport(const QUuid& id) {
    if (importID_ != id)
        return;
    cancelImport();
    host_.importFinished();
}

void ClipboardImportRole::cancelImport() {
    if (importCancellation_)
        importCancellation_->cancel();
    importCancellation_.reset();
    // The id is cleared before the host is told, so a repeated or nested call does not report the
    // stop twice.
    if (std::exchange(importID_, std::nullopt))
        host_.importStopped();
}

void ClipboardImportRole::beginImageOpening() {
    imageOpeningID_ = QUuid::createUuid();
    imageOpeningCancellation_ = OperationCancellation::make();
}

void ClipboardImportRole::runImageOpening(Entry record, const QUuid& epoch, ImageHandler open) {
    if (!imageOpeningID_ || !imageOpeningCancellation_)
        return;
    const QUuid id = *imageOpeningID_;
    const std::shared_ptr<OperationCancellation> token = imageOpeningCancellation_;
    QPointer<ClipboardImportRole> self(this);
    service_.imageDataForEditing(
        record, [self, record, token, id, epoch, open](AsyncResult<QByteArray> result) {
            if (!self)
                return;
            const bool stale = token->isCancelled() || !self->host_.presents(epoch);
            if (result.hasValue()) {
                // The image is opened only if this request is still the current one and the host
                // still presents the same epoch.
                if (!stale && self->imageOpeningID_ == id && open)
                    open(result.get(),
                         ClipboardRecordText::displayTitle(record, clipboardPage::interfaceLocalizer()));
            } else if (!stale) {
                self->host_.setStatus(self->host_.errorText(result.error()), true);
            }
            // Asked again after open and the host have run, since either may have begun another
            // opening, whose id and token must stay.
            if (self->imageOpeningID_ == id) {
                self->imageOpeningID_.reset();
                self->imageOpeningCancellation_.reset();
                self->host_.imageOpeningFinished();
            }
        });
}

// Unlike cancelImport, this does not tell the host. A read still under way finds its id gone and
// skips imageOpeningFinished as well.
void ClipboardImportRole::cancelImageOpening() {
    if (imageOpeningCancellation_)
        imageOpeningCancellation_->cancel();
    imageOpeningCancellation_.reset();
    imageOpeningID_.reset();
}

} // namespace zavo

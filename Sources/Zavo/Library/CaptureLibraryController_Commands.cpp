// The library window's commands on its files: favouring a screenshot, deleting the checked files and
// clearing the library.
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Library/CaptureLibraryController.h"
#include "Library/CaptureLibraryHost.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Storage/ScreenshotFavoriteFiles.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>

namespace zavo {

// Writes the opposite favourite value through the work queue and changes the listed item only once
// the write has succeeded, so a failed or cancelled write leaves the old value on show. Nothing
// happens in the drafts library, while other work runs, while the search field is composing, or
// for an item that carries a favoriteError.
void CaptureLibraryController::toggleFavorite(const CaptureLibraryItem& item) {
    if (kind_ != CaptureLibraryKind::screenshots || closed_ || !isIdle() || item.favoriteError ||
        searchComposing())
        return;
    // The progress panel's Cancel reaches the write through the operation's own token.
    auto operation = std::make_shared<OperationScope>(app_.operations().beginOperation(
        app_.localizer().string(QStringLiteral("Saving screenshot favorite…")), item.fileName()));
    // Set before the refresh, so that rows and commands are brought up to date with the change
    // already marked as running. The completion clears it before it refreshes them again.
    mutating_ = true;
    refreshRows();
    ImageWorkQueue::shared().perform<bool>(
        (*operation)->cancellation(),
        [item] {
            // The new value is the opposite of the item as it was passed in, not of whatever
            // items_ holds by the time the job runs.
            ScreenshotFavoriteFiles::setFavorite(!item.favorite, item.path, item.modified, item.byteCount);
            return true;
        },
        this,
        [this, item, operation](const AsyncResult<bool>& result) {
            // Ended and unmarked ahead of every check, so success, failure, cancellation and a
            // closed window all leave no running operation behind.
            operation->finish();
            mutating_ = false;
            if (!result.error()) {
                if (!closed_) {
                    // Looked up again by path, because the list may have changed during the write.
                    // If the path is gone, nothing is marked.
                    for (CaptureLibraryItem& listed : items_)
                        if (listed.path == item.path) {
                            listed.favorite = !item.favorite;
                            break;
                        }
                    refreshRows();
                }
                return;
            }
            if (!closed_) {
                refreshRows();
                showStatusKey(
                    result.isCancelled()
                        ? QStringLiteral("Favorite change cancelled.")
                        : QStringLiteral(
                              "Screenshot favorite could not be saved. The previous value was kept."));
            }
            // A real failure reaches the program even when the window has closed meanwhile; a
            // cancellation is never reported as an error.
            if (!result.isCancelled())
                app_.error(result.error());
        });
}

void CaptureLibraryController::confirmDeleteSelected() {
    if (!isIdle() || selected_.isEmpty() || searchComposing())
        return;
    QList<CaptureLibraryItem> targets;
    // Walks the visible rows instead of selected_, so a checked record that is not among visible_
    // is left out of both the count in the question and the deletion.
    for (const CaptureLibraryItem& item : visible_)
        if (selected_.contains(item.path))
            targets.append(item);
    const Localizer& localizer = app_.localizer();
    // Remembered to tell whether the library is still in the same state when the answer comes. An
    // answer given under another epoch is dropped.
    const QUuid epoch = epoch_;
    QPointer self(this);
    confirm_(localizer.string(QStringLiteral("Delete selected saved records?")),
             localizer.string(
                 QStringLiteral("Only the selected stored records are permanently removed. Open documents, "
                                "projects and exported images remain unchanged.")) +
                 QLatin1Char('\n') + QString::number(targets.size()),
             localizer.string(QStringLiteral("Delete")), [self, epoch, targets](bool confirmed) {
                 // The question may stay open for a while, so the conditions are tested again
                 // here: the controller may be gone or closed, or another change may have started.
                 if (!confirmed || !self || self->closed_ || self->epoch_ != epoch || self->mutating_)
                     return;
                 self->deleteSelected(targets);
             });
}

// Drafts are removed by the host and screenshots by a queued job, but both paths end in the same
// finished handler, which releases the operation and brings the list up to date.
void CaptureLibraryController::deleteSelected(const QList<CaptureLibraryItem>& targets) {
    auto operation = std::make_shared<OperationScope>(app_.operations().beginOperation(
        app_.localizer().string(QStringLiteral("Deleting saved records…")), QString::number(targets.size())));
    const auto token = (*operation)->cancellation();
    mutating_ = true;
    refreshRows();
    QPointer self(this);
    // Holds the operation through a shared pointer, which keeps it alive until the last copy of
    // this handler is gone, and reaches the controller through a guarded pointer because it may be
    // destroyed first.
    const auto finished = [self, operation](const std::exception_ptr& failure) {
        // The operation ends whether or not the window still exists.
        operation->finish();
        if (!self)
            return;
        // Cleared before the reload, which also runs after a failure or cancellation, since some
        // of the records may already have been removed by then.
        self->mutating_ = false;
        if (!self->closed_)
            self->reload();
        if (!failure)
            return;
        const bool cancelled = isCancellation(failure);
        if (!self->closed_)
            self->showStatusKey(cancelled ? QStringLiteral("Deletion cancelled.")
                                          : QStringLiteral("Some saved records could not be deleted. Refresh "
                                                           "to inspect the remaining records."));
        if (!cancelled)
            self->app_.error(failure);
    };
    if (kind_ == CaptureLibraryKind::drafts) {
        // A draft's key is its file name without the folder and the last suffix: "a.b.ext" gives
        // "a.b".
        QStringList keys;
        for (const CaptureLibraryItem& item : targets)
            keys.append(QFileInfo(item.path).completeBaseName());
        app_.deleteLibraryDrafts(keys, token, finished);
        return;
    }
    // Read before the job is queued, so the job works on this folder value and need not ask the
    // controller for it.
    const QString history = folder();
    auto describeError = [this](const std::exception_ptr& failure) {
        return describe(failure);
    };
    ImageWorkQueue::shared().perform<bool>(
        token,
        [history, targets, describeError] {
            CaptureLibrary::deleteScreenshots(history, targets, describeError);
            return true;
        },
        this, [finished](const AsyncResult<bool>& result) { finished(result.error()); });
}

// Asks about the whole library, so it depends on items_ and not on the visible or checked rows.
// Which library is meant is settled before the question and carried along with it.
void CaptureLibraryController::confirmClear() {
    if (!isIdle() || items_.isEmpty())
        return;
    const bool screenshots = kind_ == CaptureLibraryKind::screenshots;
    const Localizer& localizer = app_.localizer();
    const QUuid epoch = epoch_;
    QPointer self(this);
    confirm_(
        localizer.string(screenshots ? QStringLiteral("Clear screenshot history?")
                                     : QStringLiteral("Clear all recoverable drafts?")),
        localizer.string(QStringLiteral(
            "This clears this library only. Open documents, projects and exported images remain unchanged.")),
        localizer.string(QStringLiteral("Clear")), [self, epoch, screenshots](bool confirmed) {
            if (!confirmed || !self || self->closed_ || self->epoch_ != epoch)
                return;
            // Set before the controls refresh, so that they already see the clearing, and before
            // the host is called, so that a completion arriving at once finds it set and can reset
            // it.
            self->clearing_ = true;
            self->refreshControls();
            self->showStatusKey(QStringLiteral("Clearing saved records…"));
            const auto completion = [self](bool cleared) {
                if (!self)
                    return;
                // Reset even when the window has closed. After that a success rebuilds the list
                // through reload(), while a failure keeps the list and only has to bring the
                // controls back.
                self->clearing_ = false;
                if (self->closed_)
                    return;
                if (cleared) {
                    self->reload();
                } else {
                    self->showStatusKey(QStringLiteral(
                        "Saved records could not be cleared. Existing records were kept where possible."));
                    self->refreshControls();
                }
            };
            if (screenshots)
                self->app_.clearHistory(completion);
            else
                self->app_.clearDrafts(completion);
        });
}

} // namespace zavo

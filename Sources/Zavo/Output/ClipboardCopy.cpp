/*
 * Encodes an image as PNG through the work queue and puts it on the pasteboard if the copy still
 * holds its claim by then. A claim pairs an id with the pasteboard's change count; a newer claim
 * or a changed count voids it. It is checked before the work is queued, when the result arrives
 * and before an error is shown, so an outdated copy ends quietly. After a successful write the PNG
 * goes to the history, whose answer may bring a second toast.
 */
#include "Output/ClipboardCopy.h"

#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageWorkQueue.h"

#include <QPointer>

namespace zavo {

// Pasteboard and toasts are held by reference and must outlive the copier.
ClipboardCopier::ClipboardCopier(CopyPasteboard& pasteboard, ToastSink& toasts, HistorySink history,
                                 QObject* parent)
    : QObject(parent), pasteboard_(pasteboard), toasts_(toasts), history_(std::move(history)) {}

ClipboardCopyOwnership ClipboardCopier::beginOwnership() {
    // The new id voids every earlier claim at once: if copy B begins while copy A is still
    // encoding, A's result no longer passes `holds` and is dropped.
    clipboardID_ = QUuid::createUuid();
    return {clipboardID_, pasteboard_.changeCount()};
}

bool ClipboardCopier::holds(const ClipboardCopyOwnership& ownership) const {
    return ownership.id == clipboardID_ && ownership.changeCount == pasteboard_.changeCount();
}

void ClipboardCopier::copyComposite(const QImage& base, const Scene& scene, Size size,
                                    const ImageOutputOptions& options,
                                    std::optional<ClipboardCopyOwnership> ownership, Callbacks callbacks) {
    // The inputs are captured by value, so the work does not depend on the caller's variables. The
    // format is fixed because `commitClipboard` writes PNG.
    prepareClipboard(ownership, std::move(callbacks), [base, scene, size, options] {
        const ImageOutputEncoder encoder(options);
        return ImageOutputEncoder::encode(encoder.render(base, scene, size, false), ImageOutputFormat::png,
                                          options.quality);
    });
}

void ClipboardCopier::prepareClipboard(std::optional<ClipboardCopyOwnership> given, Callbacks callbacks,
                                       std::function<QByteArray()> work) {
    const ClipboardCopyOwnership ownership = given ? *given : beginOwnership();
    // A claim already outdated ends here before any callback, so `onFinish` does not run either.
    if (!holds(ownership))
        return;
    // The progress display is optional; without one the copy gets a token of its own, so the code
    // below can rely on having one.
    const std::shared_ptr<OperationProgress> operation = beginOperation ? beginOperation() : nullptr;
    auto token = operation ? operation->cancellation() : OperationCancellation::make();
    if (callbacks.onBegin)
        callbacks.onBegin(token);
    ImageWorkQueue::shared().perform<QByteArray>(
        token, std::move(work), this,
        [this, ownership, token, operation, callbacks](AsyncResult<QByteArray> result) {
            if (result.hasValue()) {
                if (holds(ownership)) {
                    bool copied = false;
                    try {
                        // False after a refused write, which then skips `onCopied`.
                        copied = token->commit([&] { return commitClipboard(result.get()); });
                    } catch (...) {
                        // A cancellation before the commit began is the user's wish and stays
                        // silent; once the commit has started, a failure is shown even if
                        // cancelled. The branch for failed work below applies the same rule.
                        if (holds(ownership) && (token->hasStartedCommit() || !token->isCancelled()))
                            toasts_.error(std::current_exception());
                    }
                    if (copied && callbacks.onCopied)
                        callbacks.onCopied();
                }
            } else if (holds(ownership) && !(token->isCancelled() && !token->hasStartedCommit())) {
                toasts_.error(result.error());
            }
            // Reached by success, failure and outdated results alike, so `onFinish` means only
            // that the work ended; `onCopied` tells of success.
            if (operation)
                operation->finish();
            if (callbacks.onFinish)
                callbacks.onFinish();
        });
}

bool ClipboardCopier::commitClipboard(const QByteArray& png) {
    // The new contents are complete before anything is replaced: a refused write leaves the user's
    // pasteboard as it was instead of emptying it first.
    if (!pasteboard_.writePng(png)) {
        toasts_.toast(QStringLiteral("Copy failed"));
        return false;
    }
    // Read after the write, which may itself change the count; together they identify this copy
    // for the late history answer.
    const QUuid id = clipboardID_;
    const std::int64_t changeCount = pasteboard_.changeCount();
    toasts_.toast(QStringLiteral("Image copied"));
    if (history_) {
        // The history may answer after the copier is gone, so the pointer is tested before any
        // member is read.
        QPointer<ClipboardCopier> self(this);
        history_(png, [self, id, changeCount](HistoryOutcome outcome) {
            // After a newer copy or another pasteboard change, this message would describe
            // contents no longer there.
            if (!self || self->clipboardID_ != id || self->pasteboard_.changeCount() != changeCount)
                return;
            switch (outcome) {
            case HistoryOutcome::saved:
                self->toasts_.toast(QStringLiteral("Image copied and saved in clipboard history"));
                break;
            case HistoryOutcome::paused:
                self->toasts_.toast(QStringLiteral("Image copied. Clipboard history saving is paused."));
                break;
            case HistoryOutcome::failed:
                self->toasts_.toast(QStringLiteral("Image copied. Clipboard history could not be saved."));
                break;
            }
        });
    }
    // The pasteboard write alone decides the result; the history's outcome does not alter it.
    return true;
}

} // namespace zavo

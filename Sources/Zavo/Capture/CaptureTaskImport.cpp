/*
 * Turns dropped or pasted content into stickers or annotation text on a task's canvas, using only
 * the callbacks the host lends. An import settles open edits, records the canvas and region
 * revisions, and hands copies of its input to the work queue. When the result returns, the
 * revisions are compared again, and the scene is replaced only if they still match and the canvas
 * is idle. Paste sorts the clipboard's content and feeds files and image data into that same
 * import.
 */
#include "Capture/CaptureTaskImport.h"

#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"

#include <QMimeData>

namespace zavo::CaptureTaskImport {

namespace {

const QString importTitle = QStringLiteral("Importing image…");

// Two revisions stand in for the task's whole state, so later checks need not compare scenes.
struct Snapshot {
    QUuid revision;
    std::optional<QUuid> regionRevision;
};

// The task is still live and shows the state the import began on.
bool unchanged(const CaptureTaskImportHost& host, const Snapshot& snapshot) {
    // A host without a region callback yields none both now and in the snapshot, so only the
    // canvas revision decides there.
    return host.canvas && host.isLive() && host.canvas->currentRevision() == snapshot.revision &&
           (host.regionRevision ? host.regionRevision() : std::nullopt) == snapshot.regionRevision;
}

void report(const CaptureTaskImportHost& host, const Snapshot& snapshot,
            const std::shared_ptr<OperationCancellation>& token, const std::exception_ptr& failure) {
    if (!failure || !unchanged(host, snapshot) || !host.context)
        return;
    if (host.beforeAlert && !host.beforeAlert())
        return;
    // A cancelled import ends quietly; a commit that had begun is news whatever the token says.
    if (token->cancelledBeforeCommit())
        return;
    host.error(failure);
}

} // namespace

bool canvasIdle(const CanvasView& canvas) {
    return !canvas.selectionMode() && !canvas.textMark() && !canvas.gestureIsCurrent() &&
           !canvas.hasMarkedFieldText() && !canvas.hasPendingPropertyField();
}

void importImages(const CaptureTaskImportHost& host, QList<CaptureResultImageSource> sources) {
    if (!host.canvas || !host.isLive() || !host.canvas->finishText() || !host.context)
        return;
    const std::optional<CaptureTaskImportHost::Placement> placement = host.placement();
    if (!placement || sources.isEmpty())
        return;
    // The batch is refused whole: 32 sources are imported, 33 import none.
    if (sources.size() > maximumSources) {
        if (host.beforeAlert && !host.beforeAlert())
            return;
        host.error(std::make_exception_ptr(CoreError::tooLarge()));
        return;
    }
    CanvasView& canvas = *host.canvas;
    canvas.cancelGesture();
    if (host.leaveSelection)
        host.leaveSelection();

    // Taken only after the text is finished, the gesture cancelled and the selection left. Changes
    // made by those steps are thus part of the snapshot; taken earlier, it could make the import
    // look stale through its own preparation.
    const Scene scene = canvas.model().scene();
    const Snapshot snapshot{canvas.currentRevision(),
                            host.regionRevision ? host.regionRevision() : std::nullopt};
    const std::shared_ptr<OperationProgress> operation = host.beginOperation(importTitle);
    const std::shared_ptr<OperationCancellation> token = operation->cancellation();
    host.own(operation->id(), token);
    // Holds the operation until the result arrives. Each path through the completion below must
    // call it once, or the host keeps the token and the operation is never finished.
    auto done = [host, operation] {
        host.disown(operation->id());
        operation->finish();
    };
    // The work captures values and the shared token, never the canvas, since it runs away from the
    // main thread while the user may go on editing.
    std::function<PreparedCaptureImages()> work = [sources = std::move(sources), scene,
                                                   placement = *placement, token] {
        return CaptureImagePreparation::prepare(sources, scene, placement.size, placement.rect,
                                                placement.center, *token,
                                                CaptureImagePreparation::Stacking::onTop);
    };
    ImageWorkQueue::shared().perform<PreparedCaptureImages>(
        token, std::move(work), host.context.data(),
        [host, snapshot, token, done](AsyncResult<PreparedCaptureImages> result) {
            if (!result.hasValue()) {
                report(host, snapshot, token, result.error());
                return done();
            }
            // Work the user began meanwhile wins: the prepared images go without a word.
            if (!unchanged(host, snapshot) || !canvasIdle(*host.canvas))
                return done();
            const PreparedCaptureImages& prepared = result.get();
            try {
                // The prepared scene replaces the current one as a whole, which is right only
                // because the check above showed that nothing changed since it was copied. An
                // exception from inside is caught below, so `done` still runs.
                token->commit([&] {
                    CanvasView& canvas = *host.canvas;
                    canvas.model().selectTool(Tool::select);
                    canvas.model().commit(prepared.scene, prepared.stickerIDs);
                    QWidget* window = host.window ? host.window() : nullptr;
                    // Focus moves only within a window that is already active; an import that ends
                    // while the user works elsewhere leaves the focus alone.
                    if (window && window->isActiveWindow())
                        canvas.setFocus(Qt::OtherFocusReason);
                    return true;
                });
            } catch (...) {
                report(host, snapshot, token, std::current_exception());
            }
            done();
        });
}

// The first kind found wins: a clipboard with both a local file and PNG data imports just the
// file.
void paste(const CaptureTaskImportHost& host, const QMimeData* mime) {
    if (!host.canvas || !host.isLive())
        return;
    // URLs that are not local files are skipped, so a copied web link that also carries text falls
    // through to the text branch.
    QList<CaptureResultImageSource> files;
    if (mime)
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files.append(CaptureResultImageSource::file(url));
    if (!files.isEmpty())
        return importImages(host, std::move(files));
    // An image offered with no bytes is imported all the same, and fails as the damaged image it is.
    for (const QString& type : {QStringLiteral("image/png"), QStringLiteral("image/tiff")})
        if (mime && mime->hasFormat(type))
            return importImages(host, {CaptureResultImageSource{mime->data(type), std::nullopt}});
    const QString text = mime && mime->hasText() ? mime->text() : QString();
    if (!text.isEmpty()) {
        // A refused text: the canvas has beeped.
        if (!host.canvas->insertAnnotationText(text))
            return;
        // The selection is left only once the text has gone in; a refused text returns before
        // this.
        if (host.leaveSelection)
            host.leaveSelection();
        return;
    }
    if (host.toast)
        host.toast(QStringLiteral("No image on clipboard"));
}

} // namespace zavo::CaptureTaskImport

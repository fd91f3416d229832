/*
 * Brings images into the document as stickers in two background stages. The first decodes, scales
 * and places each source against a captured scene; the second validates a candidate scene holding
 * them all, which the main thread then commits as a whole. Each stage remembers the revision it
 * started from, and its result is dropped with a toast if that no longer applies. The progress
 * operation of an import spans both stages, because its cleanup is passed on as the second stage's
 * completion callback.
 */
#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Document/ProjectValidation.h"
#include "Document/Sticker.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Output/ImageImportFormats.h"
#include "Output/ImageWorkQueue.h"
#include "Rendering/SceneRenderer.h"

#include <QFileDialog>
#include <algorithm>

namespace zavo {

// Images placed on the document as stickers. Decoding and re-encoding run on the image work queue; the
// stickers enter the document together, as one action, and only while it still shows the state they were
// prepared for.

QList<Sticker> ImageDocument::prepareStickers(const Scene& scene, const QList<EditorStickerSource>& sources,
                                              const OperationCancellation& cancellation, Size size,
                                              Point centre) {
    // Stickers accumulate in this private copy, so each validation below sees the new one together
    // with the scene and those before it. The document itself is not touched.
    Scene working = scene;
    QList<Sticker> prepared;
    for (qsizetype index = 0; index < sources.size(); ++index) {
        cancellation.check();
        const EditorStickerSource& source = sources[index];
        QByteArray png;
        double imageWidth = 0;
        double imageHeight = 0;
        {
            // Only one decoded image is held at a time: it goes before the next source is read.
            QImage image;
            // A source without a path carries its bytes in memory. Both branches pass the same
            // decoded size limit, and a failure in either throws away the whole batch.
            if (!source.path) {
                // Checked before decoding, so oversized data costs no decoder work.
                if (source.data.size() > maximumStickerDataBytes)
                    throw CoreError::tooLarge();
                image = SceneRenderer::decodeImage(source.data, stickerDecodedByteLimit);
            } else {
                if (source.path->isEmpty())
                    throw CoreError::invalidImage();
                image = SceneRenderer::loadImage(QUrl::fromLocalFile(*source.path), stickerDecodedByteLimit);
            }
            // The sticker keeps these newly encoded bytes, not the source's own, whatever format
            // the image came in.
            png = SceneRenderer::encode(image);
            imageWidth = image.width();
            imageHeight = image.height();
        }
        // At most a share of the document on each axis, never enlarged.
        const double scale =
            std::min({stickerShare * size.width / imageWidth, stickerShare * size.height / imageHeight, 1.0});
        // One scale serves both axes, which keeps the proportions. If the share were 0.5, a 2000
        // by 500 image on a 1000 by 800 document would get min(0.25, 0.8, 1) = 0.25 and measure
        // 500 by 125.
        const double width = scale * imageWidth;
        const double height = scale * imageHeight;
        // Each next sticker a little further right and down, so none hides another; all inside the image.
        const double step = stickerCascade * double(index);
        // The inner limit holds the far edge inside the image and the outer one the near edge. In
        // a document 1000 wide, a sticker 500 wide centred at 900 would start at 650 and is moved
        // back to 500.
        const double x = std::max(std::min(centre.x - width / 2 + step, size.width - width), 0.0);
        const double y = std::max(std::min(centre.y - height / 2 + step, size.height - height), 0.0);
        Sticker sticker(png, Rect(x, y, width, height), 1, false, true, true);
        working.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
        ProjectStore::validateScene(working, size, false);
        prepared.append(sticker);
    }
    // Catches a cancellation that arrived while the last sticker was being prepared.
    cancellation.check();
    return prepared;
}

void ImageDocument::insertImageAsSticker() {
    // Text being edited is settled before the panel opens; if that is refused, the user is not
    // asked for a file at all.
    if (!canvas_->finishText())
        return;
    std::optional<QString> chosen;
    const QString title = localized(QStringLiteral("Insert image as sticker…"));
    if (prompts_.openImagePanel) {
        chosen = prompts_.openImagePanel(title);
    } else {
        chosen = ProductNativeModalPresentation::withModal(nullptr, [&]() -> std::optional<QString> {
            QFileDialog panel(nullptr, title);
            panel.setFileMode(QFileDialog::ExistingFile);
            // A bare list of patterns needs no translation.
            panel.setNameFilter(ImageImportFormats::nameFilter());
            if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
                return std::nullopt;
            return panel.selectedFiles().constFirst();
        });
    }
    // A dismissed panel and an empty path both end here without a message.
    if (chosen && !chosen->isEmpty())
        insertImageStickers({EditorStickerSource::url(*chosen)});
}

void ImageDocument::insertImageStickers(const QList<EditorStickerSource>& sources) {
    if (!isOpen() || sources.isEmpty() || !canvas_->finishText())
        return;
    // Too many sources refuse the whole import before an operation exists; the list is not cut
    // short.
    if (sources.size() > maximumImportedImages) {
        host_.error(std::make_exception_ptr(CoreError::tooLarge()));
        return;
    }
    // Crop and gesture end before the scene and revision are read, so that both describe the state
    // after any change this makes.
    cancelCrop();
    canvas_->cancelGesture();
    const Scene capturedScene = shownScene();
    const QUuid revision = currentRevision();
    const Size documentSize = size();
    const QRect visible = canvas_->visibleRegion().boundingRect();
    const double zoom = canvas_->zoom();
    // The visible region is in view coordinates, so dividing by the zoom gives document
    // coordinates: a region starting at 200 and 800 wide at zoom 2 has its middle at (200 + 400) /
    // 2 = 300. With nothing visible the document's own middle is used.
    const Point centre = visible.isEmpty() ? Point{documentSize.width / 2, documentSize.height / 2}
                                           : Point{(visible.x() + visible.width() / 2.0) / zoom,
                                                   (visible.y() + visible.height() / 2.0) / zoom};

    const std::shared_ptr<OperationProgress> operation =
        host_.operations().beginOperation(QStringLiteral("Importing image…"), name_);
    const std::shared_ptr<OperationCancellation> token = operation->cancellation();
    registerOperation(operation->id(), token);

    // Captures values only, so the work does not depend on the document staying alive.
    std::function<QList<Sticker>()> work = [capturedScene, sources, token, documentSize, centre] {
        return prepareStickers(capturedScene, sources, *token, documentSize, centre);
    };
    const QPointer<ImageDocument> self(this);
    auto cleanup = [self, operation] {
        if (self)
            self->finishOperation(operation->id());
        operation->finish();
    };
    // A failure is news only while the document still shows what the import started from.
    auto report = [self, token, revision](const std::exception_ptr& error) {
        if (self && error && self->currentRevision() == revision)
            self->reportOperationError(error, token);
    };
    ImageWorkQueue::shared().perform<QList<Sticker>>(
        token, std::move(work), &host_.context(),
        [self, token, revision, cleanup, report](AsyncResult<QList<Sticker>> result) {
            if (!self || !self->isOpen()) {
                cleanup();
                return;
            }
            if (result.error()) {
                report(result.error());
                cleanup();
                return;
            }
            // The stickers were validated and placed for the captured scene and size, so they are
            // not carried over to a different state.
            if (!self->preparedResultApplies(revision)) {
                self->host_.toast(staleResultMessage, TransientToastContent::Kind::warning);
                cleanup();
                return;
            }
            self->insertPreparedStickers(result.get(), token, nullptr,
                                         [cleanup, report](std::exception_ptr error) {
                                             report(error);
                                             cleanup();
                                         });
        });
}

// Calls done once on each path. A null error does not prove that the stickers were inserted: a
// closed or busy document, an empty list and a stale result report null as well.
void ImageDocument::insertPreparedStickers(QList<Sticker> stickers,
                                           std::shared_ptr<OperationCancellation> cancellation,
                                           SceneValidation validate,
                                           std::function<void(std::exception_ptr)> done) {
    auto finish = [done](std::exception_ptr error) {
        if (done)
            done(error);
    };
    if (!isOpen()) {
        finish(nullptr);
        return;
    }
    if (canvasBusy() || canvas_->hasMarkedFieldText() || canvas_->hasPendingPropertyField()) {
        host_.toast(staleResultMessage, TransientToastContent::Kind::warning);
        finish(nullptr);
        return;
    }
    if (stickers.isEmpty()) {
        finish(nullptr);
        return;
    }
    // Read together with the candidate's scene, so the check after validation compares against
    // exactly what the candidate was built from.
    const QUuid revision = currentRevision();
    Scene candidate = shownScene();
    QSet<QUuid> ids;
    candidate.updateStickers([&](QList<Sticker>& list) {
        for (const Sticker& sticker : stickers) {
            list.append(sticker);
            ids.insert(sticker.id);
        }
    });
    // The validator runs on the work queue and reports a refusal by throwing; a caller's own
    // replaces this default entirely.
    if (!validate)
        validate = [](const Scene& scene, Size size) {
            ProjectStore::validateScene(scene, size, true);
        };
    if (!cancellation)
        cancellation = OperationCancellation::make();
    // The true carries no meaning beyond completion, as failures arrive as the result's error.
    std::function<bool()> work = [validate, candidate, size = size()] {
        validate(candidate, size);
        return true;
    };
    const QPointer<ImageDocument> self(this);
    ImageWorkQueue::shared().perform<bool>(
        cancellation, std::move(work), &host_.context(),
        [self, cancellation, revision, candidate, ids, finish](AsyncResult<bool> result) {
            // Errors go out before the document is examined, so the callback must cope with one
            // that is closed or gone.
            if (result.error()) {
                finish(result.error());
                return;
            }
            if (!self || !self->isOpen()) {
                finish(nullptr);
                return;
            }
            // Checked again because edits can happen during validation. The candidate is a
            // complete scene, and committing it over a newer one would discard those edits.
            if (!self->preparedResultApplies(revision)) {
                self->host_.toast(staleResultMessage, TransientToastContent::Kind::warning);
                finish(nullptr);
                return;
            }
            try {
                cancellation->commit([&] {
                    ImageDocument& document = *self;
                    // If the model does not take the candidate, tool and selection stay as they
                    // were. The selection follows the commit because its ids belong to stickers
                    // that are new to the model.
                    if (!document.model_->commit(candidate))
                        return;
                    document.model_->selectTool(Tool::select);
                    document.model_->setSelected(ids);
                    if (document.model_->changed)
                        document.model_->changed();
                    // An import may finish while the user works in another window, so focus moves
                    // only within an active one.
                    if (document.window_->isActiveWindow())
                        document.canvas_->setFocus();
                });
            } catch (...) {
                finish(std::current_exception());
                return;
            }
            finish(nullptr);
        });
}

} // namespace zavo

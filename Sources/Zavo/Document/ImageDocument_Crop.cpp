/*
 * Turns a finished selection or a rotate command into a new history state of the document.
 * finishCrop() and rotate() end open text and gestures, then hand transformImage() a title, the
 * matching history edit and a function that makes the new content. transformImage() runs that
 * function on the queue, and its reply checks the result and appends it. transforming_ holds off a
 * second change from the start until the reply's cleanup.
 */
#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Document/ProjectValidation.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "Rendering/SceneRenderer.h"

namespace zavo {

// Crop and rotation change the base image itself. The new image and scene are made on the image work
// queue from copies, and recorded as one history action only if the document still shows what they were
// made from; anything else the user did meanwhile wins.

std::optional<Rect> ImageDocument::cropPixels(const Rect& selection, Size imageSize) {
    if (!selection.isFinite())
        return std::nullopt;
    // Whole pixels first, then clipped to the image: a selection at (-10, 20) of 50 × 40 on a 100
    // × 50 image becomes (0, 20) of 40 × 30.
    const Rect pixels = selection.integral().intersection(Rect(0, 0, imageSize.width, imageSize.height));
    if (pixels.isNull() || pixels.isEmpty())
        return std::nullopt;
    return pixels;
}

ImageDocument::TransformedContent ImageDocument::croppedContent(const QImage& base, const Scene& scene,
                                                                const Rect& pixels) {
    // The scene's origin moves to the corner of the kept area, so objects stay over the same
    // pixels: with a crop starting at (100, 50), an object at (120, 80) ends up at (20, 30).
    TransformedContent content{SceneRenderer::crop(base, pixels), scene};
    // Objects outside the kept area stay in the scene; they are only moved with it.
    content.scene.translate(-pixels.minX(), -pixels.minY());
    return content;
}

ImageDocument::TransformedContent ImageDocument::rotatedContent(const QImage& base, const Scene& scene,
                                                                Size size) {
    TransformedContent content{SceneRenderer::rotateClockwise(base), scene};
    // The size here is the one from before the turn, which rotate() reads up front; the turned
    // image has width and height swapped.
    content.scene.rotateClockwise(size);
    return content;
}

Scene ImageDocument::shownScene() const {
    return history().currentScene();
}

// The revision reveals a state recorded since the work began. The other tests cover input not yet
// in the history, such as a composition or a pending field, which a new base image would disturb.
bool ImageDocument::preparedResultApplies(const QUuid& revision) const {
    return currentRevision() == revision && !canvasBusy() && !canvas_->hasMarkedFieldText() &&
           !canvas_->hasPendingPropertyField();
}

void ImageDocument::finishCrop(const Rect& selection) {
    if (!cropActive_ || !canvas_->finishText() || transforming_)
        return;
    // Nothing of the image selected: the selection stays on for another try.
    const std::optional<Rect> pixels = cropPixels(selection, size());
    if (!pixels)
        return;
    cancelCrop();
    canvas_->cancelGesture();
    // Captured by value, because the function may run after finishCrop() has returned.
    const Rect rect = *pixels;
    transformImage(
        QStringLiteral("Cropping image…"), HistoryImageEdit::crop(rect),
        [rect](const QImage& base, const Scene& scene) { return croppedContent(base, scene, rect); });
}

void ImageDocument::rotate() {
    // Every display of an archived desktop keeps the canvas it was captured with.
    if (archivedHistoryContext_ || !canvas_->finishText() || transforming_)
        return;
    cancelCrop();
    canvas_->cancelGesture();
    const Size before = size();
    transformImage(
        QStringLiteral("Rotating image…"), HistoryImageEdit::rotateClockwise(),
        [before](const QImage& base, const Scene& scene) { return rotatedContent(base, scene, before); });
}

void ImageDocument::transformImage(const QString& title, const std::optional<HistoryImageEdit>& imageEdit,
                                   TransformPreparation prepare) {
    // Callers must have tested this flag already; it is not tested again here.
    transforming_ = true;
    updateStatus();
    const std::shared_ptr<OperationProgress> operation = host_.operations().beginOperation(title, name_);
    const std::shared_ptr<OperationCancellation> token = operation->cancellation();
    // Registered so that windowWillClose() can cancel the work along with the document's other
    // operations.
    registerOperation(operation->id(), token);

    // Base, scene and revision are read together, so the revision stands for exactly the content
    // the work receives.
    const QImage capturedBase = base();
    const Scene capturedScene = shownScene();
    const QUuid revision = currentRevision();

    std::function<TransformedContent()> work = [prepare = std::move(prepare), capturedBase, capturedScene] {
        TransformedContent content = prepare(capturedBase, capturedScene);
        // Checked against the new image's dimensions, since the scene has just been moved or
        // turned to fit them.
        ProjectStore::validateScene(
            content.scene, Size{double(content.image.width()), double(content.image.height())}, false);
        return content;
    };
    const QPointer<ImageDocument> self(this);
    // The application object carries the reply, so the operation ends even when the document is gone.
    ImageWorkQueue::shared().perform<TransformedContent>(
        token, std::move(work), &host_.context(),
        [self, operation, token, revision, title, imageEdit](AsyncResult<TransformedContent> result) {
            auto cleanup = [&] {
                if (self) {
                    self->transforming_ = false;
                    self->finishOperation(operation->id());
                }
                operation->finish();
                // The pointer is tested again because finish() runs between the two uses.
                if (self)
                    self->updateStatus();
            };
            if (!self) {
                operation->finish();
                return;
            }
            if (result.error()) {
                self->reportOperationError(result.error(), token);
                cleanup();
                return;
            }
            // A closed document can still exist here, since windowWillClose() leaves its deletion
            // to deleteLater().
            if (!self->isOpen()) {
                cleanup();
                return;
            }
            if (!self->preparedResultApplies(revision)) {
                self->host_.toast(staleResultMessage, TransientToastContent::Kind::warning);
                cleanup();
                return;
            }
            try {
                token->commit([&] {
                    const TransformedContent& content = result.get();
                    ImageDocument& document = *self;
                    document.model_->setSelected({});
                    CanvasState state;
                    state.scene = content.scene;
                    state.base = content.image;
                    // Taken from the new image, so a rotated 800 × 600 base gives 600 × 800.
                    state.size = Size{double(content.image.width()), double(content.image.height())};
                    // A fresh id sets this state apart from the revisions captured before it.
                    state.revision = QUuid::createUuid();
                    state.actionName = title.toStdString();
                    state.date = Date::now();
                    state.imageEdit = imageEdit;
                    // If the history does not take the state, the change callback and the refit
                    // are skipped, but cleanup() below still runs.
                    if (!document.history().append(state))
                        return;
                    if (document.model_->changed)
                        document.model_->changed();
                    document.fit();
                });
            } catch (...) {
                self->reportOperationError(std::current_exception(), token);
            }
            cleanup();
        });
}

} // namespace zavo

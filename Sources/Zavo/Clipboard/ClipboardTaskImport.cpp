/*
 * Turns the chosen records into one joined text and a list of images, then takes one of two paths.
 * Text alone is inserted at once. Images need a slow build, so run copies the canvas state into a
 * Start, lets the queue work on that copy, and compares it with the live canvas before replacing
 * the scene. State that has moved on gives false, while exceptions travel to `completion` as
 * errors.
 */
#include "Clipboard/ClipboardTaskImport.h"

#include "Canvas/CanvasView.h"
#include "Capture/CaptureImagePreparation.h"
#include "ClipboardStore/ClipboardHistoryError.h"
#include "Document/ProjectValidation.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "Output/ImageWorkQueue.h"

#include <QPointer>
#include <algorithm>

namespace zavo {
namespace {

// A history of any other type counts as having no past action open.
bool editingPastAction(CanvasView& canvas) {
    const auto* history = dynamic_cast<const CanvasSceneHistory*>(&canvas.model().history());
    return history && history->canvas().isEditingHistoryAction();
}

// Covers both places where input-method text can be unfinished, the text session and a property
// field. It is asked before the import starts and again before the commit, since a composition may
// begin during the build.
bool composing(const CanvasView& canvas) {
    const TextEditingSession* session = canvas.textSession();
    return (session && session->hasMarkedText()) || canvas.hasMarkedFieldText();
}

// What the build starts from, taken on the main thread.
struct Start {
    // The build reads scene, size, textStyle and target; scene, revision, selectionMode,
    // selectionRect and textEditor are compared with the canvas afterwards.
    Scene scene;
    QUuid revision;
    Size size;
    bool selectionMode = false;
    std::optional<Rect> selectionRect;
    bool textEditor = false;
    std::optional<InkStyle> textStyle;
    Rect target;
};

} // namespace

void ClipboardTaskImport::run(std::vector<ClipboardTaskItem> items, CanvasView& canvas,
                              std::shared_ptr<OperationCancellation> cancellation,
                              std::function<bool()> isCurrent, ImageWorkQueue& queue,
                              Completion<bool> completion) {
    // Holds `completion` by reference, so it may be used only until that is moved into the queue's
    // callback below.
    auto refuse = [&] {
        completion(AsyncResult<bool>::success(false));
    };
    if (!isCurrent() || items.empty() || items.size() > maximumItems)
        return refuse();
    if (composing(canvas))
        return refuse();
    QStringList texts;
    QList<CaptureResultImageSource> images;
    // Texts keep their order among themselves, and so do images, but how the two were interleaved
    // is lost.
    for (ClipboardTaskItem& item : items) {
        if (item.kind == ClipboardTaskItem::Kind::text)
            texts << std::move(item.text);
        else
            images.append({std::move(item.image)});
    }
    // The limit counts UTF-8 bytes, separators included: "a" and "é" join to four bytes, one for
    // the letter, one for the line break and two for the accented letter.
    const QString joined = texts.join(QLatin1Char('\n'));
    try {
        if (std::size_t(joined.toUtf8().size()) > maximumTextBytes)
            throw ClipboardHistoryError(ClipboardHistoryError::Kind::textTooLarge);
        cancellation->check();
    } catch (...) {
        return completion(AsyncResult<bool>::failure(std::current_exception()));
    }

    // This path never reaches the queue, so `completion` runs before run returns.
    if (images.isEmpty()) {
        if (canvas.regionCaptureMode())
            canvas.setSelectionMode(false);
        return completion(AsyncResult<bool>::success(canvas.insertAnnotationText(joined)));
    }

    // The property field is finished before the snapshot, because finishing it may change the
    // scene the build starts from.
    if (!canvas.finishPropertyFieldEditing() || canvas.gestureInProgress() || editingPastAction(canvas))
        return refuse();
    Start start;
    start.scene = canvas.recoveryScene();
    start.revision = canvas.currentRevision();
    start.size = canvas.logicalSize();
    start.selectionMode = canvas.selectionMode();
    start.selectionRect = canvas.selectionRect();
    start.textEditor = canvas.textSession() != nullptr;
    start.textStyle = canvas.model().rememberedStyle(Tool::text);
    start.target = canvas.regionCaptureMode() && start.selectionRect
                       ? *start.selectionRect
                       : Rect(0, 0, start.size.width, start.size.height);

    // Captures values and the shared token, never the canvas, which belongs to the main thread.
    auto build = [start, images, joined, cancellation]() -> PreparedCaptureImages {
        const Rect& target = start.target;
        const Point centre(target.minX() + target.width() / 2, target.minY() + target.height() / 2);
        PreparedCaptureImages prepared =
            CaptureImagePreparation::prepare(images, start.scene, start.size, target, centre, *cancellation);
        if (!joined.isEmpty()) {
            // The insets shrink with a small target. At 800 by 600 the anchor lies 24 in from each
            // edge and the text is 752 wide; at 60 by 40 it lies 15 and 10 in, with a width of 30.
            // The width never falls below 8.
            const Point anchor(target.minX() + std::min(target.width() * 0.25, 24.0),
                               target.minY() + std::min(target.height() * 0.25, 24.0));
            Mark mark(Tool::text, {anchor}, joined, *start.textStyle, 1);
            mark.textContainerWidth = std::max(target.width() - std::min(target.width() * 0.5, 48.0), 8.0);
            // Copied now because the mark is moved away on the next line.
            const QUuid id = mark.id;
            prepared.scene.updateMarks([&](MarkList& marks) { marks.append(std::move(mark)); });
            // Behind the new stickers and every other object.
            prepared.scene.moveObjects({id}, false);
            // Joins the stickers' ids so that the text is selected along with the images after the
            // commit.
            prepared.stickerIDs.insert(id);
        }
        ProjectStore::validateScene(prepared.scene, start.size, true);
        return prepared;
    };

    // The canvas may be destroyed while the queue works; the pointer is then null and the import
    // ends with false.
    QPointer<CanvasView> target(&canvas);
    queue.perform<PreparedCaptureImages>(
        cancellation, std::move(build), &canvas,
        [target, start, cancellation, isCurrent = std::move(isCurrent),
         completion = std::move(completion)](AsyncResult<PreparedCaptureImages> result) {
            if (!result.hasValue())
                return completion(AsyncResult<bool>::failure(result.error()));
            CanvasView* canvas = target.data();
            // The prepared scene replaces the whole scene, so an edit made during the build would
            // be overwritten without this comparison. The null test has to stay first, as the
            // later terms use the canvas.
            const bool unchanged =
                canvas && isCurrent() && canvas->currentRevision() == start.revision &&
                canvas->selectionRect() == start.selectionRect && canvas->recoveryScene() == start.scene &&
                (canvas->textSession() != nullptr) == start.textEditor &&
                canvas->selectionMode() == start.selectionMode && !canvas->gestureInProgress() &&
                !composing(*canvas) && !canvas->hasPendingPropertyField();
            if (!unchanged)
                return completion(AsyncResult<bool>::success(false));
            const PreparedCaptureImages& prepared = result.get();
            try {
                const bool inserted = cancellation->commit([&] {
                    // Comes first so that a text editor that cannot be finished stops the import
                    // before the mode or the scene changes.
                    if (!canvas->finishText())
                        return false;
                    if (canvas->regionCaptureMode())
                        canvas->setSelectionMode(false);
                    if (!canvas->model().commit(prepared.scene))
                        return false;
                    // Selection follows the commit because the new ids exist only in the prepared
                    // scene.
                    canvas->model().selectTool(Tool::select);
                    canvas->model().setSelected(prepared.stickerIDs);
                    canvas->update();
                    if (canvas->onToolChanged)
                        canvas->onToolChanged();
                    return true;
                });
                completion(AsyncResult<bool>::success(inserted));
            } catch (...) {
                completion(AsyncResult<bool>::failure(std::current_exception()));
            }
        });
}

} // namespace zavo

#include "Shell/TaskInspectors.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Desktop/DesktopControl.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Inspectors/ImageInspectorController.h"
#include "Inspectors/InspectionComposite.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppHost.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"

namespace zavo {

TaskInspectors::TaskInspectors(QObject& context, AppHost& host, DocumentRegistry& documents,
                               AppSessions& sessions, NotificationCenter& center,
                               Peer<AppPresentation> presentation, Peer<AppMenus> menus,
                               Peer<TaskHistories> histories, Peer<TaskAuxiliaries> auxiliaries,
                               Peer<CaptureResults> results)
    : QObject(nullptr), context_(context), host_(host), documents_(documents), sessions_(sessions),
      center_(center), presentation_(presentation), menus_(menus), histories_(histories),
      auxiliaries_(auxiliaries), results_(results) {}

TaskInspectors::~TaskInspectors() = default;

ImageInspectorController& TaskInspectors::inspector() {
    if (!inspector_) {
        inspector_ = new ImageInspectorController(center_, &context_);
        // Over a display the magnifier stays above the desktop toolbar, as the task's other windows do.
        const QPointer<TaskInspectors> self(this);
        inspector_->companions = [self](CanvasView* canvas) {
            return self ? self->auxiliaries_->taskAuxiliaryCompanions(canvas) : QList<QWidget*>();
        };
    }
    return *inspector_;
}

CanvasView* TaskInspectors::inspectorCanvas() const {
    if (CaptureResultEditingView* result = results_->resultView())
        return &result->canvas();
    // While the desktop session runs, the document behind it is not what the user looks at.
    const DesktopControl& desktop = *sessions_.desktop;
    if (desktop.active() && !desktop.suspended())
        return !desktop.paused() && desktop.visible() ? desktop.currentCanvas() : nullptr;
    ImageDocument* document = documents_.active();
    if (document && documents_.imageDocuments().contains(document) && document->isOpen())
        return &document->canvas();
    return nullptr;
}

void TaskInspectors::inspectCurrentCanvasPixels() {
    CanvasView* canvas = inspectorCanvas();
    // Nothing to inspect is a different story from input that cannot be finished: say which it is.
    if (!canvas) {
        presentation_->toast(QStringLiteral("No image open"));
        return;
    }
    // A field still being typed in is committed first; one that refuses to let go stops the command.
    if (!canvas->finishPropertyFieldEditing() || !canvas->finishText()) {
        presentation_->toast(QStringLiteral("Finish composing text first"));
        return;
    }
    const QPointer<CanvasView> weakCanvas(canvas);
    const std::optional<QImage> base = canvas->base();
    const Scene scene = canvas->model().scene();
    const Size size = canvas->logicalSize();
    const QUuid revision = canvas->currentRevision();
    // The task that owns the canvas now: the picture stands for it and goes with it.
    const QPointer<CaptureResultEditingView> result(results_->resultView());
    const bool forResult = result && &result->canvas() == canvas;
    const QPointer<ImageDocument> document(forResult ? nullptr : histories_->documentOf(*canvas));
    const QUuid desktopEpoch = sessions_.desktop->asyncInsertionEpoch();
    const QUuid suspensionEpoch = sessions_.desktop->suspensionEpoch();
    const auto ownerUnchanged = [self = QPointer<TaskInspectors>(this), forResult, result, document,
                                 desktopEpoch, suspensionEpoch](CanvasView& canvas) {
        if (!self)
            return false;
        if (forResult)
            return result && self->results_->resultView() == result && &result->canvas() == &canvas;
        if (document)
            return document->isOpen() && self->histories_->documentOf(canvas) == document;
        const DesktopControl& desktop = *self->sessions_.desktop;
        return desktop.active() && !desktop.suspended() && !desktop.paused() && desktop.visible() &&
               desktop.asyncInsertionEpoch() == desktopEpoch &&
               desktop.suspensionEpoch() == suspensionEpoch && desktop.currentCanvas() == &canvas;
    };
    const std::shared_ptr<OperationProgress> operation =
        host_.operations().beginOperation(QStringLiteral("Preparing image…"), QString());
    const std::shared_ptr<OperationCancellation> cancellation = operation->cancellation();
    const QPointer<TaskInspectors> self(this);

    const auto report = [self, weakCanvas](const std::exception_ptr& failure) {
        if (isCancellation(failure) || !self || !weakCanvas || self->inspectorCanvas() != weakCanvas)
            return;
        self->presentation_->error(failure);
    };
    ImageWorkQueue::shared().perform<QImage>(
        cancellation, [base, scene, size] { return inspectionComposite(base, scene, size); }, &context_,
        [self, weakCanvas, revision, ownerUnchanged, operation, cancellation,
         report](AsyncResult<QImage> result) {
            OperationScope scope(operation);
            if (!result.hasValue()) {
                report(result.error());
                return;
            }
            CanvasView* canvas = weakCanvas;
            // The picture stands for one state of one task; anything else drops it silently.
            if (!self || !canvas || canvas->currentRevision() != revision || canvas->selectionMode() ||
                canvas->textSession() || canvas->draft() || canvas->dragScene() ||
                canvas->hasMarkedFieldText() || canvas->hasPendingPropertyField() || !ownerUnchanged(*canvas))
                return;
            try {
                cancellation->commit([&] {
                    self->inspector().show(result.get(), canvas,
                                           self->auxiliaries_->taskSourceWindow(*canvas));
                });
            } catch (...) {
                report(std::current_exception());
            }
        });
}

void TaskInspectors::showLayers(CanvasView& canvas) {
    // Every live task has its layers: a document's, a capture panel's, the long screenshot's, a display's.
    if (!histories_->isTaskCanvasCurrent(canvas))
        return;
    // A window opened before is only brought forward; a new one starts from committed text, with no
    // composition open and no gesture under way.
    if (!layersWindow(&canvas)) {
        if (!canvas.finishText() || canvas.hasMarkedFieldText())
            return;
        canvas.cancelGesture();
    }
    const QPointer<TaskInspectors> self(this);
    LayerInspectorHost host;
    host.toast = [self](const QString& message) {
        if (self)
            self->presentation_->toast(message);
    };
    host.isTaskCanvasCurrent = [self](CanvasView& candidate) {
        return self && self->histories_->isTaskCanvasCurrent(candidate);
    };
    const QPointer<CanvasView> task(&canvas);
    // "Custom color and outline…" opens the style panel of the task, the one its own property bar opens.
    host.showStyle = [task](SceneModel&, bool focusTextBackground) {
        if (task)
            showCanvasStyle(*task, focusTextBackground);
    };
    host.present = [self, task](QWidget* window) {
        return self && task && self->auxiliaries_->presentTaskAuxiliary(window, task, nullptr, true);
    };
    showLayersWindow(canvas, auxiliaries_->taskSourceWindow(canvas), host, center_);
}

void TaskInspectors::installCommands() {
    const QPointer<TaskInspectors> self(this);
    menus_->commandHandlers[QStringLiteral("layers")] = [self] {
        if (!self)
            return;
        if (auto* canvas = qobject_cast<CanvasView*>(self->menus_->currentCanvas()))
            self->showLayers(*canvas);
    };
    menus_->commandHandlers[QStringLiteral("pixel-inspector")] = [self] {
        if (self)
            self->inspectCurrentCanvasPixels();
    };
}

} // namespace zavo

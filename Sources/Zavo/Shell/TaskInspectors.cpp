#include "Shell/TaskInspectors.h"

#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Inspectors/ImageInspectorController.h"
#include "Inspectors/InspectionComposite.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/AppMenus.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"

namespace zavo {

TaskInspectors::TaskInspectors(AppController& app) : QObject(nullptr), app_(app) {}

TaskInspectors::~TaskInspectors() = default;

ImageInspectorController& TaskInspectors::inspector() {
    if (!inspector_)
        inspector_ = new ImageInspectorController(app_.notifications(), &app_);
    return *inspector_;
}

CanvasView* TaskInspectors::inspectorCanvas() const {
    ImageDocument* document = app_.documentRegistry().active();
    if (document && app_.documentRegistry().imageDocuments().contains(document) && document->isOpen())
        return &document->canvas();
    return nullptr;
}

void TaskInspectors::inspectCurrentCanvasPixels() {
    CanvasView* canvas = inspectorCanvas();
    // Nothing to inspect is a different story from input that cannot be finished: say which it is.
    if (!canvas) {
        app_.toast(QStringLiteral("No image open"));
        return;
    }
    // A field still being typed in is committed first; one that refuses to let go stops the command.
    if (!canvas->finishPropertyFieldEditing() || !canvas->finishText()) {
        app_.toast(QStringLiteral("Finish composing text first"));
        return;
    }
    const QPointer<CanvasView> weakCanvas(canvas);
    const std::optional<QImage> base = canvas->base();
    const Scene scene = canvas->model().scene();
    const Size size = canvas->logicalSize();
    const QUuid revision = canvas->currentRevision();
    const QPointer<ImageDocument> document(app_.documentOf(*canvas));
    const std::shared_ptr<OperationProgress> operation =
        app_.operations().beginOperation(QStringLiteral("Preparing image…"), QString());
    const std::shared_ptr<OperationCancellation> cancellation = operation->cancellation();
    const QPointer<TaskInspectors> self(this);

    const auto report = [self, weakCanvas](const std::exception_ptr& failure) {
        if (isCancellation(failure) || !self || !weakCanvas || self->inspectorCanvas() != weakCanvas)
            return;
        self->app_.error(failure);
    };
    ImageWorkQueue::shared().perform<QImage>(
        cancellation, [base, scene, size] { return inspectionComposite(base, scene, size); }, &app_,
        [self, weakCanvas, revision, document, operation, cancellation, report](AsyncResult<QImage> result) {
            OperationScope scope(operation);
            if (!result.hasValue()) {
                report(result.error());
                return;
            }
            CanvasView* canvas = weakCanvas;
            // The picture stands for one state of one open document; anything else drops it silently.
            if (!self || !canvas || canvas->currentRevision() != revision || canvas->selectionMode() ||
                canvas->textSession() || canvas->draft() || canvas->dragScene() ||
                canvas->hasMarkedFieldText() || canvas->hasPendingPropertyField() || !document ||
                !document->isOpen() || self->app_.documentOf(*canvas) != document)
                return;
            try {
                cancellation->commit(
                    [&] { self->inspector().show(result.get(), canvas, document->window()); });
            } catch (...) {
                report(std::current_exception());
            }
        });
}

void TaskInspectors::showLayers(CanvasView& canvas) {
    // Every live task has its layers: a document's, a capture panel's, the long screenshot's, a display's.
    if (!app_.histories().isTaskCanvasCurrent(canvas))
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
            self->app_.toast(message);
    };
    host.isTaskCanvasCurrent = [self](CanvasView& candidate) {
        return self && self->app_.histories().isTaskCanvasCurrent(candidate);
    };
    const QPointer<CanvasView> task(&canvas);
    host.present = [self, task](QWidget* window) {
        return self && task && self->app_.auxiliaries().presentTaskAuxiliary(window, task, nullptr, true);
    };
    showLayersWindow(canvas, app_.auxiliaries().taskSourceWindow(canvas), host, app_.notifications());
}

void AppCaptureHost::showRegionLayers(RegionCaptureOverlay& overlay) {
    app_.inspectors().showLayers(overlay.canvas());
}

void AppCaptureHost::showRegionInspector(RegionCaptureOverlay& overlay, const QImage& image) {
    app_.inspectors().inspector().show(image, &overlay.canvas(), overlay.window());
}

void TaskInspectors::installCommands() {
    const QPointer<TaskInspectors> self(this);
    app_.menus().commandHandlers[QStringLiteral("layers")] = [self] {
        if (!self)
            return;
        if (auto* canvas = qobject_cast<CanvasView*>(self->app_.menus().currentCanvas()))
            self->showLayers(*canvas);
    };
    app_.menus().commandHandlers[QStringLiteral("pixel-inspector")] = [self] {
        if (self)
            self->inspectCurrentCanvasPixels();
    };
}

} // namespace zavo

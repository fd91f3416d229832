/*
 * Opens the general settings window for the task that holds a canvas, or presents the one already
 * open for it. An open window is kept unless its history mode no longer matches the canvas.
 * Otherwise the canvas finishes its text, the task's kind and owner window are noted for a later
 * validity check, and a new window is built and handed to the task auxiliaries.
 */
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Output/OutputPreferences.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/SettingsControls.h"
#include "Settings/TaskGeneralSettingsController.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/AppDocumentHost.h"
#include "Shell/CaptureSaves.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"

namespace zavo {

namespace {

bool editingPastAction(CanvasView& canvas) {
    // The cast goes through a pointer, so a history of another type gives null, and with it false,
    // instead of throwing.
    auto* history = dynamic_cast<CanvasSceneHistory*>(&canvas.model().history());
    return history && history->canvas().isEditingHistoryAction();
}

bool windowComposing(const QWidget* window) {
    const auto* field = window ? qobject_cast<const SettingsTextField*>(window->focusWidget()) : nullptr;
    return field && field->isComposing();
}

} // namespace

void AppController::showTaskSettings(CanvasView& canvas, std::optional<int> selectedTab) {
    // A window in the wrong history mode is replaced once; a window that stays open after being asked to
    // close is then shown as it is rather than asked again.
    for (bool startedOver = false;;) {
        QWidget* existing = TaskGeneralSettingsController::windowOf(&canvas);
        if (!existing)
            break;
        TaskGeneralSettingsController* controller = TaskGeneralSettingsController::of(existing);
        // A field still composing text holds off the replacement. The window is then presented in
        // its old mode, and the tab request below is dropped because the modes still differ.
        if (controller->historicalEditing() != editingPastAction(canvas) && !startedOver &&
            !windowComposing(existing)) {
            startedOver = true;
            existing->close();
            continue;
        }
        if (controller->historicalEditing() == editingPastAction(canvas) && selectedTab)
            controller->selectTab(*selectedTab);
        auxiliaries().presentTaskAuxiliary(existing, &canvas, nullptr, true);
        return;
    }
    // Text that cannot be finished, or a field still holding marked text, ends the request before
    // any gesture is cancelled.
    if (!canvas.finishText() || canvas.hasMarkedFieldText())
        return;
    canvas.cancelGesture();

    // The task as it is now: its kind and the window that owns it. The window stays valid only while the
    // same task still holds the canvas.
    std::optional<TaskRegistry::Kind> kind;
    for (const TaskRegistry::Task& task : tasks_.tasks())
        if (task.canvas == &canvas) {
            kind = task.kind;
            break;
        }
    if (!kind)
        return;
    const QPointer<QWidget> owner = tasks_.window(canvas);
    const QPointer<CanvasView> weakCanvas(&canvas);
    const QPointer<AppController> app(this);
    const TaskRegistry::Kind taskKind = *kind;
    // Asked after this call has returned, so app and canvas are held weakly and read as null once
    // destroyed. A canvas that has left the registry, or passed to a task of another kind or
    // window, gives false.
    auto valid = [app, weakCanvas, owner, taskKind] {
        if (!app || !weakCanvas)
            return false;
        for (const TaskRegistry::Task& task : app->tasks_.tasks())
            if (task.canvas == weakCanvas)
                return task.kind == taskKind && app->tasks_.window(*weakCanvas) == owner.data();
        return false;
    };

    // The region overlay's own canvas takes the overlay's initial selection; other canvases take
    // the capture region of their journal's first scene, or none without such a history.
    std::optional<Rect> initialRegion;
    RegionCaptureOverlay* overlay = captureFlow().selectionPanel();
    if (overlay && &overlay->canvas() == &canvas)
        initialRegion = overlay->initialSelection();
    else if (auto* history = dynamic_cast<CanvasSceneHistory*>(&canvas.model().history()))
        initialRegion = history->canvas().journal().initialScene().captureRegion;

    TaskSettingsServices services;
    services.general = generalCaptureServices();
    services.output = &captureSaves_->captureOutput();
    // Runs when the window asks, so the app and the target canvas are checked again here.
    services.beginCrop = [app](CanvasView& target) {
        if (!app || !app->histories().isTaskCanvasCurrent(target) || !target.finishText())
            return;
        if (ImageDocument* document = app->histories().documentOf(target)) {
            document->beginCrop();
            return;
        }
        // A capture panel or the desktop has no document to run a crop: the canvas selects the area itself.
        target.setSelectionMode(true);
        if (target.onToolChanged)
            target.onToolChanged();
        if (target.window())
            target.setFocus(Qt::OtherFocusReason);
    };
    QWidget* window = TaskGeneralSettingsController::makeWindow(std::move(services), canvas, initialRegion,
                                                                selectedTab, std::move(valid));
    if (!window)
        return;
    // A window that could not be presented is closed rather than left behind.
    if (!auxiliaries().presentTaskAuxiliary(window, &canvas, nullptr, true))
        window->close();
}

} // namespace zavo

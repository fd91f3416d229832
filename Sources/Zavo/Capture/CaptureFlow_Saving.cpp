// The region bar's Save: the selected region with its annotations, written where the output
// preferences say, while the overlay stays open.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Region/RegionCaptureOverlay.h"

namespace zavo {

void CaptureFlow::saveRegion() {
    RegionCaptureOverlay* overlay = selectionPanel_;
    if (!isLive(overlay) || overlay->isPreparingSave || host_.isModalUp())
        return;
    CanvasView& canvas = overlay->canvas();
    if (!canvas.finishText() || !canvas.finishPropertyFieldEditing())
        return;
    const auto region = overlay->validRegion();
    if (!region)
        return;
    canvas.cancelGesture();
    canvas.setSelectionMode(false);
    overlay->isPreparingSave = true;
    overlay->rebuildCommands(true);

    // The task's own output options, and the settings of the moment of the command for the rest, decide;
    // not those of when the file is written.
    const ImageOutputOptions options = overlay->scene().outputOptions.value_or(canvas.initialOutputOptions);
    std::optional<OutputPreferences::Snapshot> snapshot = host_.outputSnapshot(options);

    QPointer<CaptureFlow> self(this);
    QPointer<RegionCaptureOverlay> guard(overlay);
    const auto canAct = [self, guard] {
        return self && self->isLive(guard);
    };
    // The save's end gives the command back, however the save ended.
    const auto saveEnded = [guard, canAct] {
        if (!guard)
            return;
        guard->isPreparingSave = false;
        if (canAct())
            guard->rebuildCommands(true);
    };
    prepareRegion(
        *region,
        [self, guard, options, snapshot, canAct, saveEnded](const CaptureResult& result) {
            if (!self || !guard)
                return;
            self->recordOnce(*guard, result.image);
            CaptureSaveRequest request;
            request.image = result.base;
            request.scene = result.scene;
            request.size = result.size;
            request.options = options;
            request.snapshot = snapshot;
            // The overlay is the task's window: the save panel opens over it, and the save is its own
            // even while another window of the program is the active one.
            request.sourceWindow = guard.data();
            request.onBegin = [guard, canAct](const std::shared_ptr<OperationProgress>& operation) {
                if (!operation)
                    return;
                if (guard && canAct()) {
                    guard->ownedOperations[operation->id()] = operation->cancellation();
                    guard->saveOperation = operation->id();
                } else {
                    operation->cancellation()->cancel();
                }
            };
            request.onFinish = [guard, saveEnded](const QUuid& id) {
                if (!guard)
                    return;
                guard->ownedOperations.erase(id);
                if (guard->saveOperation == id) {
                    guard->saveOperation.reset();
                    saveEnded();
                }
            };
            self->host_.saveCapture(std::move(request));
        },
        [guard, saveEnded] {
            // A save that never began (the preparation failed or the save was refused) ends here.
            if (guard && !guard->saveOperation)
                saveEnded();
        });
}

} // namespace zavo

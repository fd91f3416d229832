// The region bar's "Open in image editor" and "Pin to desktop": the region leaves the overlay for an
// image document of its own, or for the desktop as a sticker.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Region/RegionCaptureOverlay.h"

namespace zavo {

void CaptureFlow::openRegionInEditor() {
    RegionCaptureOverlay* overlay = selectionPanel_;
    if (!isLive(overlay) || host_.isModalUp())
        return;
    CanvasView& canvas = overlay->canvas();
    if (!canvas.finishPropertyFieldEditing() || !canvas.finishText())
        return;
    const auto region = overlay->validRegion();
    if (!region)
        return;
    canvas.cancelGesture();
    canvas.setSelectionMode(false);
    overlay->rebuildCommands();
    QPointer<CaptureFlow> self(this);
    QPointer<RegionCaptureOverlay> guard(overlay);
    prepareRegion(*region, [self, guard](const CaptureResult& result) {
        if (!self || !guard)
            return;
        // The document starts with the tool the user had in the overlay.
        if (!self->host_.openCaptureDocument(result, guard->canvas().model().tool()))
            return;
        self->cancelCapture();
    });
}

void CaptureFlow::pinRegion() {
    RegionCaptureOverlay* overlay = selectionPanel_;
    if (!isLive(overlay))
        return;
    CaptureFlowHost::PinStep pin = host_.beginPin();
    if (!pin)
        return;
    // The region is prepared from finished input, as for every output of the overlay: typed text and
    // property values go into the sticker, and nothing is prepared while a dialog is up.
    CanvasView& canvas = overlay->canvas();
    if (host_.isModalUp() || !canvas.finishPropertyFieldEditing() || !canvas.finishText())
        return;
    const auto region = overlay->validRegion();
    if (!region)
        return;
    const ImageOutputOptions options = overlay->scene().outputOptions.value_or(canvas.initialOutputOptions);
    // The sticker is made of what the user sees now: no gesture or selection mode carries on.
    canvas.cancelGesture();
    canvas.setSelectionMode(false);
    overlay->rebuildCommands();
    const QUuid id = overlay->captureID();
    QPointer<CaptureFlow> self(this);
    QPointer<RegionCaptureOverlay> guard(overlay);
    prepareRegion(*region, [self, guard, pin, options, id](const CaptureResult& result) {
        if (!self || !guard)
            return;
        // Drawing, moving the region or any end of the task while the sticker is made drops it.
        const QUuid stateRevision = guard->canvas().currentRevision();
        const QUuid regionRevision = guard->regionRevision();
        CaptureFlowHost::PinRequest request;
        request.result = result;
        request.options = options;
        request.captureID = id;
        request.onBegin = [guard](const std::shared_ptr<OperationProgress>& operation) {
            if (guard)
                guard->ownedOperations[operation->id()] = operation->cancellation();
        };
        request.stillValid = [self, guard, stateRevision, regionRevision] {
            if (!self || !self->isLive(guard))
                return false;
            CanvasView& canvas = guard->canvas();
            return canvas.currentRevision() == stateRevision && guard->regionRevision() == regionRevision &&
                   !canvas.selectionMode() && !canvas.textMark() && !canvas.gestureIsCurrent() &&
                   !canvas.hasMarkedFieldText() && !canvas.hasPendingPropertyField();
        };
        // A failure is the user's to hear about while the overlay can still act, whatever was drawn since.
        request.canReport = [self, guard] {
            return self && self->isLive(guard);
        };
        request.done = [self, guard, id](const QUuid& operation, bool pinned) {
            if (guard)
                guard->ownedOperations.erase(operation);
            if (pinned && self && self->isLive(guard) && self->captureID_ == id)
                self->cancelCapture();
        };
        pin(std::move(request));
    });
}

} // namespace zavo

// The region bar's "Open in image editor": the region moves into an image document of its own.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Editing/SceneModel.h"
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

} // namespace zavo

// A region task put aside while the user works in another program, and brought back.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Region/RegionCaptureOverlay.h"

namespace zavo {

bool CaptureFlow::pauseForExternalApplication(RegionCaptureOverlay& overlay) {
    if (!isLive(&overlay))
        return false;
    CanvasView& canvas = overlay.canvas();
    if (!canvas.finishPropertyFieldEditing() || !canvas.finishText() || !overlay.canvasIdle())
        return false;
    std::optional<DesktopSuspensionLease> lease;
    if (!host_.suspendDesktopForPause(lease))
        return false;
    overlay.pausedDesktopLease = lease;
    overlay.setPaused(true);
    // The entries stay: their completions find the overlay paused and drop what they made.
    for (const auto& [id, token] : overlay.ownedOperations)
        token->cancel();
    dropOwnedClipboard();
    host_.hideWorkspace();
    host_.hideToast();
    host_.setupStatus();
    host_.hideAfterKeepingCapture(overlay);
    return true;
}

bool CaptureFlow::resume(RegionCaptureOverlay& overlay) {
    if (host_.isModalUp() || !ownsCapture(&overlay) || !host_.canSwitchWorkspace())
        return false;
    if (!service_.isCurrent(overlay.target())) {
        // The region was drawn on a display that is no longer there as it was.
        cancelCapture();
        toasts_.toast(QStringLiteral("Select a region again after the display configuration changes"));
        return false;
    }
    host_.hideWorkspace();
    overlay.setPaused(false);
    if (!host_.capturePauseHidePending()) {
        restorePausedDesktop(overlay);
        host_.hideDesktopToolbar();
    }
    // While the program is still being hidden this only asks for the overlay once the hide is over.
    host_.presentRegionAfterCapturePauseHide(overlay);
    host_.setupStatus();
    return true;
}

void CaptureFlow::restorePausedDesktop(RegionCaptureOverlay& overlay) {
    if (const auto lease = std::exchange(overlay.pausedDesktopLease, std::nullopt))
        host_.resumeDesktopSuspension(*lease);
}

} // namespace zavo

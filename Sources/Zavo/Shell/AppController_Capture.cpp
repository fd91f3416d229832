/*
 * Forwards capture requests to the capture flow and clipboard imports to the import routine,
 * keeping no state of its own here.
 */
#include "Capture/CaptureFlow.h"
#include "Clipboard/ClipboardTaskImport.h"
#include "Output/ImageWorkQueue.h"
#include "Shell/AppCapture.h"
#include "Shell/AppController.h"

namespace zavo {

void AppController::capture(CaptureKind kind, std::optional<std::uint32_t> screenID,
                            std::optional<CaptureConfiguration> configuration) {
    capture_->flow().capture(kind, screenID, configuration);
}

void AppController::cancelCapture() {
    capture_->flow().cancelCapture();
}

CaptureFlow& AppController::captureFlow() const {
    return capture_->flow();
}

ClipboardCopier& AppController::clipboardCopier() const {
    return capture_->clipboardCopier();
}

// The import gets the shared image work queue, the one pinning uses too. The canvas goes by
// reference while the other arguments are moved, so the caller must not use those afterwards.
void AppController::importClipboardItems(std::vector<ClipboardTaskItem> items, CanvasView& canvas,
                                         std::shared_ptr<OperationCancellation> cancellation,
                                         std::function<bool()> isCurrent, Completion<bool> completion) {
    ClipboardTaskImport::run(std::move(items), canvas, std::move(cancellation), std::move(isCurrent),
                             ImageWorkQueue::shared(), std::move(completion));
}
} // namespace zavo

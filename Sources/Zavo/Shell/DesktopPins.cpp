/*
 * Hands prepared PNGs to a desktop pinning session, guarded by a snapshot of the desktop. The
 * caller takes the snapshot before it prepares the image and gives it back with the finished PNG.
 * pinEncodedImage() then supplies the pinning code with hooks that compare the snapshot with the
 * present state. Without a session no snapshot is taken and a pin reports false.
 */
#include "Shell/DesktopPins.h"

#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Capture/CaptureFlow.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Pinning/DesktopPinning.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCapture.h"
#include "Shell/AppPresentation.h"

namespace zavo {
namespace {

std::optional<std::int64_t> windowNumber(const QWidget* window) {
    if (!window)
        return std::nullopt;
    // The window's address serves as its number, so it identifies the window only while that
    // window exists; a later window may get the same address.
    return std::int64_t(reinterpret_cast<quintptr>(window));
}

} // namespace

DesktopPins::DesktopPins(DocumentRegistry& documents, Peer<AppPresentation> presentation,
                         Peer<AppCapture> capture)
    : QObject(nullptr), documents_(documents), presentation_(presentation), capture_(capture) {}

DesktopPins::~DesktopPins() = default;

void DesktopPins::setPinningDesktop(std::shared_ptr<DesktopPinningSession> desktop) {
    pinningDesktop_ = std::move(desktop);
}

std::optional<DesktopInsertionTarget> DesktopPins::captureDesktopInsertionTarget() {
    if (!pinningDesktop_)
        return std::nullopt;
    // isInsertionTargetCurrent() derives the main window's number in the same way. The two must
    // stay alike, or a snapshot could not be compared with the present window.
    return DesktopInsertionTarget::capture(*pinningDesktop_, windowNumber(presentation_->mainWindow()));
}

bool DesktopPins::isInsertionTargetCurrent(const DesktopInsertionTarget& target) const {
    if (!pinningDesktop_)
        return false;
    // An open document holding unfinished input would lose it to the focus change of the insertion.
    bool documentsBusy = false;
    for (const ImageDocument* document : documents_.imageDocuments()) {
        const CanvasView& canvas = document->canvas();
        // One such document is enough, whichever it is: the flag is only raised in this loop, so
        // an idle document that comes later cannot clear it.
        if (canvas.selectionMode() || propertyCanvas::hasTextEditor(&canvas) || canvas.gestureIsCurrent() ||
            canvas.hasMarkedFieldText() || canvas.hasPendingPropertyField())
            documentsBusy = true;
    }
    return target.isCurrent(*pinningDesktop_, windowNumber(presentation_->mainWindow()), documentsBusy);
}

void DesktopPins::pinEncodedImage(QByteArray png, double width, double height,
                                  const DesktopInsertionTarget& target,
                                  std::shared_ptr<OperationCancellation> cancellation,
                                  std::optional<QUuid> regionCaptureID,
                                  std::function<void(bool, std::exception_ptr)> completion) {
    if (!pinningDesktop_) {
        // A missing session is reported as a refusal, not an error: false with a null exception.
        // The completion runs here before the method returns, so a caller must be ready for it at
        // once.
        if (completion)
            completion(false, nullptr);
        return;
    }
    // The hooks are handed away and hold this object weakly. Once it is gone the target counts as
    // no longer current, and toasts and the validation callback are dropped.
    const QPointer<DesktopPins> self(this);
    desktopPinning::Hooks hooks;
    hooks.targetCurrent = [self, target] {
        return self && self->isInsertionTargetCurrent(target);
    };
    if (regionCaptureID)
        // The pinning region capture is live while its overlay still owns the capture in flight, on
        // screen: a pause for another program, a display that changed or a hidden overlay all mean the
        // user has left the task the sticker was made for.
        hooks.regionCaptureCurrent = [self, id = *regionCaptureID] {
            if (!self)
                return false;
            const RegionCaptureOverlay* overlay = self->capture_->flow().liveSelectionPanel();
            // An overlay with another ID does not count, so a newer capture cannot stand in for
            // the one this image came from.
            return overlay && overlay->captureID() == id && overlay->isVisible();
        };
    hooks.toast = [self](const QString& key) {
        if (self)
            self->presentation_->toast(key);
    };
    hooks.afterValidation = [self] {
        if (self && self->pinValidated)
            self->pinValidated();
    };
    desktopPinning::Request request{std::move(png), Size{width, height}, target, std::move(cancellation),
                                    regionCaptureID};
    desktopPinning::pinEncodedImage(pinningDesktop_, std::move(request), std::move(hooks), this,
                                    [completion](AsyncResult<bool> result) {
                                        // The two arguments tell three outcomes apart: true with
                                        // null, false with null when the pinning ended without an
                                        // error, and false with the exception when it failed.
                                        if (!completion)
                                            return;
                                        if (result.hasValue())
                                            completion(result.get(), nullptr);
                                        else
                                            completion(false, result.error());
                                    });
}

} // namespace zavo

// Pinning a capture task's region to the desktop annotation session.
#include "Capture/CaptureFlow.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageWorkQueue.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Pinning/PreparedPin.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/DesktopPins.h"

namespace zavo {

// Works in two stages: the desktop target is taken now, and the returned step prepares and pins
// the sticker later. Without a target the step is empty, so the caller must test it before running
// it.
CaptureFlowHost::PinStep AppCaptureHost::beginPin() {
    const std::optional<DesktopInsertionTarget> target = app_.pins().captureDesktopInsertionTarget();
    if (!target)
        return {};
    // The step may outlive the application object, so it holds a guarded pointer rather than this.
    QPointer<AppController> app(&app_);
    return [app, target = *target](CaptureFlowHost::PinRequest request) {
        if (!app) {
            // No operation has begun yet, so the caller gets a null id and false.
            if (request.done)
                request.done(QUuid(), false);
            return;
        }
        const std::shared_ptr<OperationProgress> operation =
            app->operations().beginOperation(QStringLiteral("Preparing sticker…"), QString());
        const std::shared_ptr<OperationCancellation> token = operation->cancellation();
        if (request.onBegin)
            request.onBegin(operation);
        // The paths below finish through this one closure, which closes the operation before
        // telling the caller. Its shared pointer keeps the operation alive until then.
        const auto end = [operation, done = request.done](bool pinned) {
            operation->finish();
            if (done)
                done(operation->id(), pinned);
        };
        // Errors reach the user only while the task can still act and the user did not cancel first.
        const auto report = [app, token, canReport = request.canReport](const std::exception_ptr& error) {
            if (!app || (canReport && !canReport()))
                return;
            // Before the commit has started, a cancelled token makes check throw and the error is
            // dropped. Once it has started the check is skipped, so a failure is shown even if the
            // user cancels late.
            if (!token->hasStartedCommit()) {
                try {
                    token->check();
                } catch (...) {
                    return;
                }
            }
            app->error(error);
        };
        // The worker gets its own copies, since the request is gone once this step returns. QImage
        // shares its pixels, so copying it is cheap.
        const QImage base = request.result.base;
        const Scene scene = request.result.scene;
        const Size size = request.result.size;
        const ImageOutputOptions options = request.options;
        ImageWorkQueue::shared().perform<PreparedPin>(
            token,
            [token, base, scene, size, options] { return preparePin(base, scene, size, options, *token); },
            app.data(),
            [app, token, target, captureID = request.captureID, stillValid = request.stillValid, end,
             report](AsyncResult<PreparedPin> prepared) {
                if (!prepared.hasValue()) {
                    report(prepared.error());
                    return end(false);
                }
                // A task changed while the sticker was made drops it without a word.
                if (!app || (stillValid && !stillValid()))
                    return end(false);
                const PreparedPin& pin = prepared.get();
                // The same token goes on to the pinning, so cancelling the operation covers both
                // stages.
                app->pins().pinEncodedImage(pin.png, pin.width, pin.height, target, token, captureID,
                                            [end, report](bool pinned, std::exception_ptr error) {
                                                if (error)
                                                    report(error);
                                                // Success needs both: pinned with an error still
                                                // ends as false.
                                                end(pinned && !error);
                                            });
            });
    };
}

} // namespace zavo

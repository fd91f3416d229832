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

namespace zavo {

// Returns an empty step when there is no desktop insertion target; otherwise returns a callable
// that turns a capture result into a pin. The target is fixed here, before the step runs, so the
// later work uses that one. The step prepares the sticker through the shared work queue, checks
// that the task still stands, then hands the encoded image to the application, with one
// cancellation token shared by both stages.
CaptureFlowHost::PinStep AppCaptureHost::beginPin() {
    const std::optional<DesktopInsertionTarget> target = app_.captureDesktopInsertionTarget();
    if (!target)
        return {};
    // The step can outlive the application object, so it holds a QPointer, which turns null on
    // destruction, instead of capturing this.
    QPointer<AppController> app(&app_);
    return [app, target = *target](const CaptureResult& result, const ImageOutputOptions& options,
                                   QUuid captureID, std::function<bool()> stillValid,
                                   std::function<void(bool)> done) {
        if (!app)
            return done(false);
        const std::shared_ptr<OperationProgress> operation =
            app->operations().beginOperation(QStringLiteral("Preparing sticker…"), QString());
        const std::shared_ptr<OperationCancellation> token = operation->cancellation();
        // Progress ends before done runs, so the caller never reacts while the operation is still
        // open.
        const auto end = [operation, done](bool pinned) {
            operation->finish();
            done(pinned);
        };
        // Errors reach the user only while the task is unchanged and the user did not cancel first.
        const auto report = [app, token, stillValid](const std::exception_ptr& error) {
            if (!app || !stillValid())
                return;
            // Once the commit has started, a later cancel no longer silences a failure. Before
            // that, check() throws if the user cancelled, and the error is dropped.
            if (!token->hasStartedCommit()) {
                try {
                    token->check();
                } catch (...) {
                    return;
                }
            }
            app->error(error);
        };
        // The worker needs its own copies, since result is only a reference.
        const QImage base = result.base;
        const Scene scene = result.scene;
        const Size size = result.size;
        ImageWorkQueue::shared().perform<PreparedPin>(
            token,
            [token, base, scene, size, options] { return preparePin(base, scene, size, options, *token); },
            app.data(),
            [app, token, target, captureID, stillValid, end, report](AsyncResult<PreparedPin> prepared) {
                if (!prepared.hasValue()) {
                    report(prepared.error());
                    return end(false);
                }
                // A task changed while the sticker was made drops it without a word.
                if (!app || !stillValid())
                    return end(false);
                const PreparedPin& pin = prepared.get();
                app->pinEncodedImage(pin.png, pin.width, pin.height, target, token, captureID,
                                     [end, report](bool pinned, std::exception_ptr error) {
                                         if (error)
                                             report(error);
                                         // An error overrides the flag: pinned true with an error
                                         // still gives done(false).
                                         end(pinned && !error);
                                     });
            });
    };
}

} // namespace zavo

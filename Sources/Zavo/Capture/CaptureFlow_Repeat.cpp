// "Repeat last region": the remembered region, captured again without the overlay.
#include "Capture/CaptureFlow.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"

#include <QTimer>

namespace zavo {

void CaptureFlow::repeatRegion() {
    if (host_.isModalUp())
        return;
    if (host_.longScreenshotActive()) {
        toasts_.toast(QStringLiteral("Finish or cancel the long screenshot first"));
        return;
    }
    // Only the very display the region was taken on will do: same number, frame and scale.
    std::optional<CaptureDisplayState> display;
    if (lastRegion_)
        for (const auto& each : service_.backend().displays())
            if (!display && each.screenID == lastRegion_->screenID && each.frame == lastRegion_->frame &&
                each.scale == lastRegion_->scale)
                display = each;
    if (!display) {
        toasts_.toast(QStringLiteral("Select a region again after the display configuration changes"));
        return;
    }
    if (captureID_)
        return;
    if (!host_.finishWorkflowInputs())
        return;
    const CaptureDisplayTarget target = CaptureDisplayTarget::from(*display);
    host_.putAwayWorkspace();
    const QUuid id = QUuid::createUuid();
    setCaptureID(id);
    beginCaptureProgress();
    captureTask_ = OperationCancellation::make();
    const auto task = captureTask_;
    const Rect rect = lastRegion_->rect;
    // The preferences of now decide, never those of the capture that produced the region: each is read
    // when its step comes, so one changed during the countdown counts.
    QTimer::singleShot(0, this, [this, target, rect, id, task] {
        if (captureID_ != id || task->isCancelled())
            return;
        countdown(id, CaptureConfiguration::defaults(defaults_).delay, [this, target, rect, id, task] {
            if (!service_.isCurrent(target))
                return captureFailed(std::make_exception_ptr(CaptureError::targetChanged()), id);
            if (captureID_ != id || task->isCancelled() || !host_.finishWorkflowInputs())
                return captureFailed(std::make_exception_ptr(CancellationError()), id);
            Scene scene;
            for (const auto& each : service_.backend().displays())
                if (each.screenID == target.screenID)
                    scene = host_.captureScene(each,
                                               CaptureConfiguration::defaults(defaults_).includeAnnotations);
            if (captureProgress_)
                captureProgress_->schedulePresentation();
            service_.capture(target, CaptureConfiguration::defaults(defaults_).includeCursor, task,
                             [this, scene, rect, id](AsyncResult<CapturedFrame> result) {
                                 if (captureID_ != id)
                                     return;
                                 if (!result.hasValue())
                                     return captureFailed(result.error(), id);
                                 finishCapture(result.get(), scene, rect, id);
                             });
        });
    });
}

} // namespace zavo

// Window captures: the picker over the window list, a window's own contents, and the part of the
// screen a window covers.
#include "Capture/CaptureFlow.h"
#include "Capture/WindowPicker.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"

#include <QTimer>

namespace zavo {

void CaptureFlow::pickWindow(std::optional<CaptureConfiguration> given) {
    if (host_.isModalUp())
        return;
    const bool workspaceShown = host_.workspaceAwaitsPresentation();
    host_.putAwayWorkspace();
    const CaptureConfiguration configuration = given ? *given : CaptureConfiguration::defaults(defaults_);
    const QUuid id = QUuid::createUuid();
    setCaptureID(id);
    pickerHidWorkspace_ = workspaceShown;
    beginCaptureProgress();
    if (captureProgress_)
        captureProgress_->schedulePresentation();
    const auto task = OperationCancellation::make();
    captureTask_ = task;
    // The list is read on a later turn, as any other capture step that waits: a cancel in between wins.
    QTimer::singleShot(0, this, [this, configuration, id, task] {
        if (captureID_ != id || task->isCancelled())
            return;
        std::vector<CaptureWindow> windows;
        try {
            windows = service_.windows();
        } catch (...) {
            return captureFailed(std::current_exception(), id);
        }
        presentWindowPicker(windows, configuration, id);
    });
}

void CaptureFlow::presentWindowPicker(const std::vector<CaptureWindow>& windows,
                                      CaptureConfiguration configuration, QUuid id) {
    if (captureID_ != id)
        return;
    if (host_.isModalUp()) {
        QPointer<CaptureFlow> self(this);
        host_.deferUntilModalEnds([self, windows, configuration, id] {
            if (self)
                self->presentWindowPicker(windows, configuration, id);
        });
        return;
    }
    finishCaptureProgress();
    if (windows.empty()) {
        cancelCapture();
        toasts_.toast(QStringLiteral("No capture windows available"));
        return;
    }
    if (!windowPicker_)
        windowPicker_ = modalWindowPicker(localizer_);
    QPointer<CaptureFlow> self(this);
    // A copy: the picker may be replaced while it runs.
    const WindowPicker picker = windowPicker_;
    const std::optional<WindowPickerChoice> choice = picker(windows);
    if (!self || captureID_ != id)
        return; // cancelled while the picker was open: the choice starts nothing
    if (!choice || choice->index >= windows.size()) {
        cancelCapture();
        return;
    }
    // The chosen window is captured as any other: the workspace window stays away.
    pickerHidWorkspace_ = false;
    setCaptureID(std::nullopt);
    captureTask_.reset();
    captureWindow(windows[choice->index], choice->visible, configuration);
    // A capture refused at its start brings back what the picker put away.
    if (self && !captureID_)
        host_.bringBackWorkspace();
}

void CaptureFlow::captureWindow(const CaptureWindow& window, bool visible,
                                std::optional<CaptureConfiguration> given) {
    if (host_.isModalUp())
        return;
    const CaptureConfiguration configuration = given ? *given : CaptureConfiguration::defaults(defaults_);
    if (host_.longScreenshotActive()) {
        toasts_.toast(QStringLiteral("Finish or cancel the long screenshot first"));
        return;
    }
    if (captureID_)
        return;
    if (!host_.finishWorkflowInputs())
        return;
    host_.putAwayWorkspace();
    const QUuid id = QUuid::createUuid();
    setCaptureID(id);
    beginCaptureProgress();
    // Remembered before the capture runs, and kept when it fails: "Repeat last window" retries it.
    lastWindow_ = window;
    lastWindowIsVisible_ = visible;
    captureTask_ = OperationCancellation::make();
    const auto task = captureTask_;
    QTimer::singleShot(0, this, [this, window, visible, configuration, id, task] {
        if (captureID_ != id || task->isCancelled())
            return;
        if (visible)
            runVisibleWindowTask(window, configuration, id);
        else
            runWindowContentTask(window, configuration, id);
    });
}

void CaptureFlow::runWindowContentTask(const CaptureWindow& window, CaptureConfiguration configuration,
                                       QUuid id) {
    const auto task = captureTask_;
    countdown(id, configuration.delay, [this, window, configuration, id, task] {
        if (captureID_ != id || task->isCancelled() || !host_.finishWorkflowInputs())
            return captureFailed(std::make_exception_ptr(CancellationError()), id);
        if (captureProgress_)
            captureProgress_->schedulePresentation();
        // The window's own pixels: desktop annotations play no part here.
        service_.captureWindow(
            window, configuration.includeCursor, task, [this, id](AsyncResult<QImage> result) {
                if (captureID_ != id)
                    return;
                if (!result.hasValue())
                    return captureFailed(result.error(), id);
                const QImage& image = result.get();
                if (image.isNull())
                    return captureFailed(std::make_exception_ptr(CaptureError::invalidImage()), id);
                CaptureResult captured;
                captured.base = image;
                captured.size = Size{static_cast<double>(image.width()), static_cast<double>(image.height())};
                captured.image = image;
                presentCompletedCapture(captured, id);
            });
    });
}

void CaptureFlow::runVisibleWindowTask(const CaptureWindow& window, CaptureConfiguration configuration,
                                       QUuid id) {
    VisibleWindowTarget target;
    try {
        target = service_.freezeVisibleWindow(window);
    } catch (...) {
        return captureFailed(std::current_exception(), id);
    }
    const auto task = captureTask_;
    countdown(id, configuration.delay, [this, target, configuration, id, task] {
        if (captureID_ != id || task->isCancelled() || !host_.finishWorkflowInputs())
            return captureFailed(std::make_exception_ptr(CancellationError()), id);
        if (captureProgress_)
            captureProgress_->schedulePresentation();
        std::optional<CaptureDisplayState> display;
        for (const auto& each : service_.backend().displays())
            if (!display && each.screenID == target.display.screenID)
                display = each;
        if (!display)
            return captureFailed(std::make_exception_ptr(CaptureError::targetChanged()), id);
        const Scene scene = host_.captureScene(*display, configuration.includeAnnotations);
        try {
            service_.validateVisibleWindow(target);
        } catch (...) {
            return captureFailed(std::current_exception(), id);
        }
        service_.capture(target.display, configuration.includeCursor, task,
                         [this, target, scene, id](AsyncResult<CapturedFrame> result) {
                             if (captureID_ != id)
                                 return;
                             if (!result.hasValue())
                                 return captureFailed(result.error(), id);
                             // The window must not have moved, resized or closed while the display was taken.
                             try {
                                 service_.validateVisibleWindow(target);
                             } catch (...) {
                                 return captureFailed(std::current_exception(), id);
                             }
                             finishCapture(result.get(), scene, target.localRect, id);
                         });
    });
}

void CaptureFlow::presentCompletedCapture(const CaptureResult& result, QUuid id) {
    if (captureID_ != id)
        return;
    if (host_.isModalUp()) {
        // The panel would appear over the dialog: the capture stays in flight until the dialog ends.
        QPointer<CaptureFlow> self(this);
        host_.deferUntilModalEnds([self, result, id] {
            if (self)
                self->presentCompletedCapture(result, id);
        });
        return;
    }
    finishCaptureProgress();
    setCaptureID(std::nullopt);
    // Released, not cancelled: the task is at its end.
    captureTask_.reset();
    host_.bringBackWorkspace();
    host_.presentCompletedCapture(result);
}

} // namespace zavo

#pragma once

#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResult.h"
#include "Capture/CaptureResultHost.h"
#include "Desktop/PutAwayWindow.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"

#include <functional>
#include <optional>
#include <vector>

namespace zavo {

class AppController;

// The application object as the capture flow, its copies and its progress panels see it. A separate
// object because the flow's one-argument toast would be ambiguous beside AppController::toast.
class AppCaptureHost : public CaptureFlowHost,
                       public ToastSink,
                       public ModalPresentationState,
                       public CaptureResultHost {
public:
    explicit AppCaptureHost(AppController& app) : app_(app) {}

    // CaptureFlowHost
    bool isModalUp() const override;
    bool longScreenshotActive() const override;
    bool finishWorkflowInputs() override;
    void hideWorkspace() override;
    void putAwayWorkspace() override;
    void bringBackWorkspace() override;
    void showAuthorizationGuide() override;
    Scene captureScene(const CaptureDisplayState& display, bool includeAnnotations) override;
    void presentCompletedCapture(const CaptureResult& result) override;
    void recordHistory(const QImage& image) override;
    std::shared_ptr<OperationProgress> beginOperation(const QString& title) override;
    void deferUntilModalEnds(std::function<void()> step) override;
    void saveCapture(CaptureSaveRequest request) override;
    bool openCaptureDocument(const CaptureResult& result, Tool tool) override;
    PinStep beginPin() override;
    std::optional<OutputPreferences::Snapshot>
    outputSnapshot(std::optional<ImageOutputOptions> options) override;
    void captureIDChanged(const std::optional<QUuid>& previous, const std::optional<QUuid>& current) override;
    bool suspendDesktopForPause(std::optional<DesktopSuspensionLease>& lease) override;
    void resumeDesktopSuspension(const DesktopSuspensionLease& lease) override;
    void hideDesktopToolbar() override;
    void restoreDesktopToolbarAfterCapture() override;
    // The workspace window that the desktop session put away, handed over as the session ends during a
    // capture: it comes back when the capture does, where it stood before the session began, and
    // `bringBackTaskWindows` shows the windows the session put away above their tasks after it.
    void adoptPutAwayWorkspace(platform::PutAwayWindow away, std::function<void()> bringBackTaskWindows);
    void hideToast() override;
    void setupStatus() override;
    bool canSwitchWorkspace() override;
    void hideAfterKeepingCapture(RegionCaptureOverlay& overlay) override;
    // The program stays hidden for the capture `captureID`: while it is still kept, something on screen
    // must lead back to it.
    void leaveWayBackToKeptCapture(QUuid captureID);
    bool capturePauseHidePending() const override;
    void presentRegionAfterCapturePauseHide(RegionCaptureOverlay& overlay) override;
    void cancelCapturePausePresentation(QUuid captureID) override;
    bool workspaceAwaitsPresentation() const override;
    void presentWorkspaceAfterCapture() override;
    // TaskInspectors.cpp
    void showRegionLayers(RegionCaptureOverlay& overlay) override;
    void showRegionInspector(RegionCaptureOverlay& overlay, const QImage& image) override;
    OCRController* textRecognition() override;
    OCRController* ocr() override { return textRecognition(); }

    // ToastSink
    void toast(const QString& message) override;
    void error(const std::exception_ptr& error) override;

    // ModalPresentationState
    bool isModalRunning() const override;
    void deferUntilFinished(std::function<void()> action) override;

    // CaptureResultHost (AppController_CaptureResult.cpp); toast, error, finishWorkflowInputs and
    // saveCapture are the ones above.
    QObject& context() override;
    const Localizer& localizer() override;
    UserDefaults& defaults() override;
    NotificationCenter& notifications() override;
    OperationRegistry& operations() override;
    ClipboardCopier& clipboardCopier() override;
    OutputPreferences& captureOutput() override;
    QWidget* resultPanel() const override;
    void showLayers(CanvasView& canvas) override;
    void showClipboardImport(CanvasView& canvas) override;
    void showTaskSettings(CanvasView& canvas) override;
    void showEditingHistory(CanvasView& canvas) override;
    void showImageInspector(const QImage& image, CanvasView& canvas, QWidget* sourceWindow) override;
    TaskCommandHooks taskCommandHooks() override;
    void dismissResult(QWidget* panel) override;
    bool openCaptureDocument(const QImage& image, const Scene& scene,
                             const std::optional<CanvasHistoryPersistence>& history, Tool tool) override;
    std::optional<DesktopInsertionTarget> captureDesktopInsertionTarget() override;
    void pinEncodedImage(QByteArray png, double width, double height, const DesktopInsertionTarget& target,
                         std::shared_ptr<OperationCancellation> cancellation,
                         std::optional<QUuid> regionCaptureID,
                         std::function<void(bool, std::exception_ptr)> completion) override;

    // The last completed capture; the result panel takes it over once it exists.
    const std::optional<CaptureResult>& lastResult() const { return lastResult_; }

private:
    AppController& app_;
    std::optional<CaptureResult> lastResult_;
    // The workspace window the running capture put away, to be brought back when it ends.
    platform::PutAwayWindow workspaceAway_;
    // Windows shown above tasks that an ended desktop session put away, shown once the capture ends.
    std::vector<std::function<void()>> taskWindowsAway_;
    // The window of ours that had the keyboard when the capture began, noted once per capture.
    platform::KeyboardHolder keyboardHolder_;
    bool keyboardNoted_ = false;
};

} // namespace zavo

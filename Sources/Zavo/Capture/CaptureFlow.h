#pragma once

#include "Capture/CaptureResult.h"
#include "Capture/CaptureSaving.h"
#include "Capture/CaptureService.h"
#include "Capture/CaptureTaskImport.h"
#include "Foundation/DefaultsStore.h"
#include "Output/ClipboardCopy.h"
#include "Region/RegionCaptureOverlay.h"
#include "Region/RegionOverlayWindow.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zavo {

class Localizer;
class OCRController;
class OperationProgress;
class RegionCaptureOverlay;

// What the capture flow needs of the application object. Every member has a harmless default, so a
// test or an early shell overrides only what it has.
class CaptureFlowHost {
public:
    virtual ~CaptureFlowHost() = default;
    virtual bool isModalUp() const { return false; }
    virtual bool longScreenshotActive() const { return false; }
    // False while an input-method composition is still open somewhere.
    virtual bool finishWorkflowInputs() { return true; }
    virtual void showAuthorizationGuide() {}
    virtual void hideWorkspace() {}
    // A capture that begins puts the workspace window away, and every end of it brings back what it put
    // away, where it stood: the user may have no other way back to the program.
    virtual void putAwayWorkspace() { hideWorkspace(); }
    virtual void bringBackWorkspace() {}
    // The initial scene of a capture of `display` (the desktop annotations shown on it, if any).
    virtual Scene captureScene(const CaptureDisplayState&, bool /*includeAnnotations*/) { return Scene(); }
    // A full-screen result or a confirmed region, ready for the result panel.
    virtual void presentCompletedCapture(const CaptureResult&) {}
    // A finished screenshot that went somewhere other than the result panel (a copied region).
    virtual void recordHistory(const QImage&) {}
    virtual void overlayShown(RegionCaptureOverlay&) {}
    // The windows the region bar opens for the overlay's canvas, above the overlay: its layers, and the
    // magnifier over the prepared region's image. A host without them opens nothing.
    virtual void showRegionLayers(RegionCaptureOverlay&) {}
    // Opens the clipboard picker to import into the task of `canvas`.
    virtual void showClipboardImport(CanvasView&) {}
    // Opens the shared "General settings" of the task of `canvas`.
    virtual void showTaskSettings(CanvasView&) {}
    // The editing history of the capture's canvas, above the overlay.
    virtual void showEditingHistory(CanvasView&) {}
    virtual void showRegionInspector(RegionCaptureOverlay&, const QImage& /*image*/) {}
    // The program's text recognition; none where it has no recognition window.
    virtual OCRController* textRecognition() { return nullptr; }
    // The application's running operation titled "Capturing…", which shows no panel until the capture
    // schedules it; none where the host keeps no operations.
    virtual std::shared_ptr<OperationProgress> beginOperation(const QString& /*title*/) { return nullptr; }
    // Runs `step` once no modal dialog is up (at once when none is).
    virtual void deferUntilModalEnds(std::function<void()> step) { step(); }
    // Writes a task's image through the application's capture saving; a host without one saves nothing.
    virtual void saveCapture(CaptureSaveRequest /*request*/) {}
    // Opens a delivered region in an image document with its scene and undo history, `tool` current.
    // False, with nothing opened, while pending text input cannot be finished (the overlay then stays).
    virtual bool openCaptureDocument(const CaptureResult& /*result*/, Tool /*tool*/) { return false; }
    // A pin's second half: renders and encodes the prepared result off the main thread and adds it to
    // the desktop while `stillValid` holds; `done(true)` once the sticker is there.
    struct PinRequest {
        CaptureResult result;
        ImageOutputOptions options;
        QUuid captureID;
        // Once, as soon as the sticker's operation exists: the task holds it, so that the task's end
        // cancels the sticker still being made.
        std::function<void(const std::shared_ptr<OperationProgress>&)> onBegin;
        std::function<bool()> stillValid;
        // Whether a failure still concerns the user (the task can still act).
        std::function<bool()> canReport;
        // Once, after the operation finished.
        std::function<void(const QUuid& operation, bool pinned)> done;
    };
    using PinStep = std::function<void(PinRequest request)>;
    // Takes the desktop's insertion point for a pin now; empty while the desktop cannot take a sticker.
    virtual PinStep beginPin() { return {}; }
    // The output settings a save keeps from the moment of its command; `options` none takes the
    // preferences' own. None where the host has no output preferences.
    virtual std::optional<OutputPreferences::Snapshot>
    outputSnapshot(std::optional<ImageOutputOptions> /*options*/) {
        return std::nullopt;
    }

    // Runs after every assignment of the running capture's identifier, the same value included.
    virtual void captureIDChanged(const std::optional<QUuid>& /*previous*/,
                                  const std::optional<QUuid>& /*current*/) {}

    // ---- A region task put aside while the user works in another program (CaptureFlow_Pause.cpp)
    // Suspends the desktop session when it runs, neither suspended nor paused, and hands out the lease
    // to give back; false when the session refused (nothing is then paused).
    virtual bool suspendDesktopForPause(std::optional<DesktopSuspensionLease>& /*lease*/) { return true; }
    virtual void resumeDesktopSuspension(const DesktopSuspensionLease& /*lease*/) {}
    virtual void hideDesktopToolbar() {}
    // After a capture: the desktop session's toolbar shows again when the session still does.
    virtual void restoreDesktopToolbarAfterCapture() {}
    virtual void hideToast() {}
    // Rebuilds the status item's menu ("Continue current screenshot" follows the capture's state).
    virtual void setupStatus() {}
    virtual bool canSwitchWorkspace() { return true; }
    // Hides the program's windows, keeping `overlay` (paused) to bring back later.
    virtual void hideAfterKeepingCapture(RegionCaptureOverlay& /*overlay*/) {}
    // The program is still being hidden for a pause: windows asked for now come back once it has.
    virtual bool capturePauseHidePending() const { return false; }
    // Brings the overlay forward now, or once a pending hide has completed.
    virtual void presentRegionAfterCapturePauseHide(RegionCaptureOverlay& overlay) { overlay.present(); }
    // The capture `captureID` ended: a re-presentation of its overlay must not come back.
    virtual void cancelCapturePausePresentation(QUuid /*captureID*/) {}
    // The workspace window shows, or is waiting to come back after a pause.
    virtual bool workspaceAwaitsPresentation() const { return false; }
    // Brings the workspace window back after a paused region capture was cancelled (above the desktop
    // session's overlays while that session shows).
    virtual void presentWorkspaceAfterCapture() {}
};

// What the user chose in the window picker: the row of the list and the mode ("Visible window
// region" when `visible`, else "Window content").
struct WindowPickerChoice {
    std::size_t index = 0;
    bool visible = false;
};
// Shows the picker over `windows` (titles in list order) and waits for the answer; none is "Cancel".
using WindowPicker =
    std::function<std::optional<WindowPickerChoice>(const std::vector<CaptureWindow>& windows)>;

// The region the overlay last delivered, with the display it was taken on as it was then.
struct RememberedRegion {
    std::uint32_t screenID = 0;
    Rect frame;
    double scale = 1;
    Rect rect; // logical points of that display's image

    bool operator==(const RememberedRegion&) const = default;
};

// One-second steps of the countdown; tests step it by hand.
class CaptureTicker {
public:
    virtual ~CaptureTicker() = default;
    virtual void after(int milliseconds, QObject* context, std::function<void()> step) = 0;
};

// Turns a capture request into a frozen display image and hands it on: a region goes to the region
// overlay, a full screen to the host's result presentation. One capture at a time, identified by
// `captureID`; every step that resumes after a wait compares its identifier with the current one, and
// `cancelCapture()` is the single end of every capture.
class CaptureFlow : public QObject {
    Q_OBJECT
public:
    CaptureFlow(CaptureService& service, ClipboardCopier& copier, ToastSink& toasts,
                const DefaultsStore& defaults, CaptureFlowHost& host, CaptureTicker* ticker = nullptr,
                QObject* parent = nullptr);
    ~CaptureFlow() override;

    // `screenID`: the display to capture; none means the one under the pointer.
    void capture(CaptureKind kind, std::optional<std::uint32_t> screenID = std::nullopt,
                 std::optional<CaptureConfiguration> configuration = std::nullopt);
    void cancelCapture();

    // Lists the windows of other programs and lets the user pick one (CaptureFlow_Window.cpp). The
    // listing and the open picker are one capture; the chosen window is captured as another.
    void pickWindow(std::optional<CaptureConfiguration> configuration = std::nullopt);
    // Captures `window` on its own, or (`visible`) the part of its display it covers as the user sees it.
    void captureWindow(const CaptureWindow& window, bool visible,
                       std::optional<CaptureConfiguration> configuration = std::nullopt);
    // The window and mode of the latest window capture that started, for "Repeat last window".
    const std::optional<CaptureWindow>& lastWindow() const { return lastWindow_; }
    bool lastWindowIsVisible() const { return lastWindowIsVisible_; }
    // Captures the remembered region again on its display, with the current capture preferences, and
    // hands it to the result presentation (CaptureFlow_Repeat.cpp).
    void repeatRegion();
    const std::optional<RememberedRegion>& lastRegion() const { return lastRegion_; }

    // Replaces the modal picker dialog (tests answer it directly).
    void setWindowPicker(WindowPicker picker) { windowPicker_ = std::move(picker); }

    // Translates the countdown's texts; without one the English texts show.
    void setLocalizer(const Localizer* localizer) { localizer_ = localizer; }
    // What the region overlay's canvas is built over.
    void setOverlayServices(RegionCaptureOverlay::Services services) { overlayServices_ = services; }

    const std::optional<QUuid>& captureID() const { return captureID_; }
    const std::shared_ptr<OperationProgress>& captureProgress() const { return captureProgress_; }
    RegionCaptureOverlay* selectionPanel() const { return selectionPanel_; }
    // The open overlay while it owns the capture in flight on an unchanged display, else null.
    RegionCaptureOverlay* liveSelectionPanel() const {
        return isLive(selectionPanel_) ? selectionPanel_.data() : nullptr;
    }
    // Makes the overlay window of every display now, so that the first capture shows as fast as the
    // next ones. Called once after launch.
    void prepareOverlayWindows();
    QWidget* countdownPanel() const { return countdownPanel_; }

    // The screens changed: an overlay whose display is no longer current ends.
    void screensChanged();

    // Puts the open region task aside for the user's work in another program (CaptureFlow_Pause.cpp):
    // its window and the program's go off the screen, its pending work and copy are dropped, the desktop
    // session is suspended. False, changing nothing, unless the overlay is live and nothing is half done.
    bool pauseForExternalApplication(RegionCaptureOverlay& overlay);
    // Brings a paused (or hidden) region task back. False while a modal runs, the page cannot switch or
    // the overlay no longer owns the capture; a display that changed meanwhile ends the capture.
    bool resume(RegionCaptureOverlay& overlay);
    // The overlay is still the open one of the capture in flight (paused or not).
    bool ownsCapture(const RegionCaptureOverlay* overlay) const;
    // What the overlay lends the import of images dropped or pasted onto its canvas.
    CaptureTaskImportHost importHost(RegionCaptureOverlay& overlay);

signals:
    // The region overlay went away: its capture ended, or a newer capture's overlay replaced it.
    void selectionPanelClosed();

private:
    // Every change of the capture in flight goes through here, so the host hears of each assignment.
    void setCaptureID(std::optional<QUuid> id);
    void restorePausedDesktop(RegionCaptureOverlay& overlay);
    // A copy the overlay started no longer commits.
    void dropOwnedClipboard();
    void beginCaptureProgress();
    void finishCaptureProgress();
    QString localized(const QString& key) const;
    void countdown(QUuid id, std::int64_t delay, std::function<void()> then);
    void countdownStep(QUuid id, std::int64_t n, std::function<void()> then);
    void runTask(CaptureKind kind, CaptureConfiguration configuration, CaptureDisplayTarget target, QUuid id);
    void selectRegion(const CapturedFrame& frame, const Scene& scene, const CaptureDisplayTarget& target,
                      QUuid id);
    void finishCapture(const CapturedFrame& frame, const Scene& scene, const Rect& rect, QUuid id);
    void captureFailed(const std::exception_ptr& error, QUuid id);
    void presentWindowPicker(const std::vector<CaptureWindow>& windows, CaptureConfiguration configuration,
                             QUuid id);
    void runWindowContentTask(const CaptureWindow& window, CaptureConfiguration configuration, QUuid id);
    void runVisibleWindowTask(const CaptureWindow& window, CaptureConfiguration configuration, QUuid id);
    // Ends the capture `id` with `result` in the host's result presentation, if it is still current.
    void presentCompletedCapture(const CaptureResult& result, QUuid id);
    // The overlay owns the capture in flight, is not paused and its display is unchanged.
    bool isLive(const RegionCaptureOverlay* overlay) const;
    // `onFinish` runs after the delivery, or alone when the preparation is refused, dropped or failed.
    // `ocr`: the preparation is the recognition's new request; its result is delivered only while the
    // request is still the recognition's current one.
    void prepareRegion(const Rect& region, std::function<void(const CaptureResult&)> deliver,
                       std::function<void()> onFinish = {}, bool ocr = false);
    // "OCR" and the images dropped or pasted onto the overlay's canvas (CaptureFlow_Imports.cpp).
    void recognizeText();
    // Whether the recognition window still reads the overlay's task as it was when it was handed over.
    bool recognitionOwnerValid(const RegionCaptureOverlay* overlay, const QUuid& state,
                               const QUuid& region) const;
    void connectRegionImports(RegionCaptureOverlay& overlay);
    // The region bar's Save (CaptureFlow_Saving.cpp): the region with its annotations goes to the
    // output preferences' destination; the overlay stays open.
    void saveRegion();
    // "Open in image editor" of the region bar (CaptureFlow_Editor.cpp): the region goes to an image
    // document with its annotations and history, and the capture ends.
    void openRegionInEditor();
    // "Pin to desktop" of the region bar (CaptureFlow_Editor.cpp): the region becomes a sticker on the
    // desktop and the capture ends.
    void pinRegion();
    // Records a delivered region's image once per overlay.
    void recordOnce(RegionCaptureOverlay& overlay, const QImage& image);
    // `keepTask`: the overlay stays open after the copy ("Copy and keep task").
    void copyRegion(const Rect& region, bool keepTask = false);
    // The task commands of the overlay's command bar (CaptureFlow_Commands.cpp).
    void connectRegionCommands(RegionCaptureOverlay& overlay);

    CaptureService& service_;
    ClipboardCopier& copier_;
    ToastSink& toasts_;
    const DefaultsStore& defaults_;
    CaptureFlowHost& host_;
    std::unique_ptr<CaptureTicker> ownTicker_;
    CaptureTicker* ticker_;

    std::optional<QUuid> captureID_;
    bool hostGone_ = false;
    std::shared_ptr<OperationCancellation> captureTask_;
    QPointer<RegionCaptureOverlay> selectionPanel_;
    QPointer<QWidget> countdownPanel_;
    QPointer<QLabel> countdownLabel_;
    std::optional<QUuid> ownedClipboard_;
    std::shared_ptr<OperationProgress> captureProgress_;
    const Localizer* localizer_ = nullptr;
    RegionCaptureOverlay::Services overlayServices_;
    std::optional<RememberedRegion> lastRegion_;
    std::optional<CaptureWindow> lastWindow_;
    bool lastWindowIsVisible_ = false;
    WindowPicker windowPicker_;
    // The window picker put the workspace window away: it comes back unless a window is captured.
    bool pickerHidWorkspace_ = false;
    // One window per display (by its number) that region overlays are shown in, kept between captures.
    std::map<std::uint32_t, std::unique_ptr<RegionOverlayWindow>> overlayWindows_;
};

} // namespace zavo

/*
 * Answers the capture flow, the region overlay and the result panel on behalf of the application,
 * mostly by forwarding to the part that owns the matter, looked up afresh on each call. Its own
 * state is what a capture has put aside: the workspace window, the keyboard holder and the task
 * windows' bring-back actions, beside the last result. `putAwayWorkspace` and
 * `adoptPutAwayWorkspace` fill that state and `bringBackWorkspace` empties it. Pinning goes in
 * stages: `beginPin` fixes the target, the step it returns has the sticker prepared on the work
 * queue, and `pinEncodedImage` places it.
 */
#include "Shell/AppCaptureHost.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultLayout.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/CaptureSaving.h"
#include "Capture/CaptureService.h"
#include "Capture/SystemCopyPasteboard.h"
#include "Clipboard/ClipboardTaskImport.h"
#include "Desktop/WindowLevel.h"
#include "Document/DocumentRegistry.h"
#include "Document/HideOnDeactivate.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "History/CanvasHistory.h"
#include "Inspectors/ImageInspectorController.h"
#include "Inspectors/InspectionComposite.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Kit/KitClock.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageWorkQueue.h"
#include "Output/OutputPreferences.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Pinning/PreparedPin.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Rendering/SceneRenderer.h"
#include "Settings/ProductPreferences.h"
#include "Settings/SettingsControls.h"
#include "Settings/TaskGeneralSettingsController.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppCapture.h"
#include "Shell/AppController.h"
#include "Shell/AppDocumentHost.h"
#include "Shell/AppLongCapture.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/CaptureSaves.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/ClipboardTaskHosting.h"
#include "Shell/DesktopPins.h"
#include "Shell/DocumentOpenings.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/OCRSession.h"
#include "Shell/SavedImageNotices.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/CapturePause.h"
#include "Workspace/StatusItem.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(captureLog, "zavo.capture")

namespace zavo {

// As the capture result panel sees it.
QObject& AppCaptureHost::context() {
    return app_;
}
const Localizer& AppCaptureHost::localizer() {
    return app_.localizer();
}
UserDefaults& AppCaptureHost::defaults() {
    return app_.defaults();
}
NotificationCenter& AppCaptureHost::notifications() {
    return app_.notifications();
}
OperationRegistry& AppCaptureHost::operations() {
    return app_.operations();
}
ClipboardCopier& AppCaptureHost::clipboardCopier() {
    return app_.clipboardCopier();
}
OutputPreferences& AppCaptureHost::captureOutput() {
    return app_.captureSaves().captureOutput();
}
QWidget* AppCaptureHost::resultPanel() const {
    return app_.results().resultPanel();
}
void AppCaptureHost::showLayers(CanvasView& canvas) {
    app_.inspectors().showLayers(canvas);
}
void AppCaptureHost::showClipboardImport(CanvasView& canvas) {
    app_.sessions().clipboardHistory->showImport(canvas);
}
void AppCaptureHost::showImageInspector(const QImage& image, CanvasView& canvas, QWidget* sourceWindow) {
    app_.inspectors().inspector().show(image, &canvas, sourceWindow);
}
TaskCommandHooks AppCaptureHost::taskCommandHooks() {
    return app_.histories().taskCommandHooks();
}
void AppCaptureHost::dismissResult(QWidget* panel) {
    app_.results().dismissResult(panel);
}
// The caller learns whether a document was opened and not which one: a null document becomes
// false.
bool AppCaptureHost::openCaptureDocument(const QImage& image, const Scene& scene,
                                         const std::optional<CanvasHistoryPersistence>& history, Tool tool) {
    return app_.openings().openCaptureDocument(image, scene, history, tool) != nullptr;
}
std::optional<DesktopInsertionTarget> AppCaptureHost::captureDesktopInsertionTarget() {
    return app_.pins().captureDesktopInsertionTarget();
}
void AppCaptureHost::pinEncodedImage(QByteArray png, double width, double height,
                                     const DesktopInsertionTarget& target,
                                     std::shared_ptr<OperationCancellation> cancellation,
                                     std::optional<QUuid> regionCaptureID,
                                     std::function<void(bool, std::exception_ptr)> completion) {
    app_.pins().pinEncodedImage(std::move(png), width, height, target, std::move(cancellation),
                                regionCaptureID, std::move(completion));
}

// Either sign is enough: a native presentation counted by its depth, or a modal widget known to
// Qt. Testing one alone would miss the other kind.
bool AppCaptureHost::isModalUp() const {
    return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
}

bool AppCaptureHost::longScreenshotActive() const {
    return app_.sessions().longCapture->active();
}

// A capture takes the user away from the current edit: pending input is committed first.
bool AppCaptureHost::finishWorkflowInputs() {
    return app_.finishWorkflowInputs();
}

// The application may have no workspace window, and then there is nothing to hide.
void AppCaptureHost::hideWorkspace() {
    if (WorkspaceWindow* home = app_.home())
        home->hide();
}

// May be called more than once in a capture. The first call notes the keyboard holder and puts the
// window away; a second one finds both remembered and hides the window again if it has come back
// meanwhile. `bringBackWorkspace` clears both for the next capture.
void AppCaptureHost::putAwayWorkspace() {
    WorkspaceWindow* home = app_.home();
    if (!keyboardNoted_) {
        // Noted before the window is hidden, because hiding it can move the keyboard focus
        // elsewhere. The flag is separate from the holder, so that a later call does not replace
        // the first note, whatever that note contains.
        keyboardNoted_ = true;
        keyboardHolder_ = platform::KeyboardHolder::note(home);
    }
    // Asked again while the capture runs, the window stays remembered as it stood when it began.
    if (workspaceAway_.holds())
        hideWorkspace();
    else
        workspaceAway_ = platform::PutAwayWindow::hide(home);
}

// Undoes the putting away: first the window, then the keyboard, then the task windows. The
// exchanges leave the members empty, so a second call has no old holder to give back and runs no
// action twice.
void AppCaptureHost::bringBackWorkspace() {
    workspaceAway_.bringBack();
    keyboardNoted_ = false;
    std::exchange(keyboardHolder_, {}).giveBack();
    // On the next turn, as the desktop session does: whatever the capture brings forward as it ends would
    // hide a window shown before it.
    if (!taskWindowsAway_.empty())
        QTimer::singleShot(0, qApp, [actions = std::exchange(taskWindowsAway_, {})] {
            // Actions run in the order they were adopted. The timer's context is the application
            // and the lambda owns the list, so it touches nothing of this host. An action adopted
            // after the timer was set waits for the next `bringBackWorkspace`.
            for (const auto& action : actions)
                action();
        });
}

void AppCaptureHost::showAuthorizationGuide() {
    app_.authorization().showAuthorizationGuide();
}

// The result is stored before anything is shown, and the signal comes last, so a listener finds
// both the new `lastResult_` and the presentation already asked for.
void AppCaptureHost::presentCompletedCapture(const CaptureResult& result) {
    lastResult_ = result;
    qCInfo(captureLog) << "capture completed:" << result.image.size();
    // The result panel records the screenshot history when it shows the result.
    app_.results().presentResult(result);
    emit app_.captureCompleted();
}

void AppCaptureHost::recordHistory(const QImage& image) {
    app_.drafts().recordHistory(image);
}

OCRController* AppCaptureHost::textRecognition() {
    // Tests may hold a recognition session of their own, which has no window.
    auto* session = dynamic_cast<OCRSession*>(app_.sessions().ocr.get());
    // A null answer tells the caller there is no recognition window to use. It also covers an
    // unset session, since dynamic_cast passes a null pointer through.
    return session ? &session->controller() : nullptr;
}

std::shared_ptr<OperationProgress> AppCaptureHost::beginOperation(const QString& title) {
    return app_.operations().beginOperation(title, QString());
}

void AppCaptureHost::deferUntilModalEnds(std::function<void()> step) {
    ProductNativeModalPresentation::deferUntilFinished(std::move(step));
}

void AppCaptureHost::toast(const QString& message) {
    app_.presentation().toast(message);
}

void AppCaptureHost::error(const std::exception_ptr& error) {
    app_.presentation().error(error);
}

// Uses the same test as `isModalUp`, so the two questions cannot come to different answers.
bool AppCaptureHost::isModalRunning() const {
    return isModalUp();
}

void AppCaptureHost::deferUntilFinished(std::function<void()> action) {
    ProductNativeModalPresentation::deferUntilFinished(std::move(action));
}

// The reminder is interrupted when a capture begins, not when it ends: from none to A or from A to
// B it is, from A to A or from A to none it is not. The workspace hears of all of these.
void AppCaptureHost::captureIDChanged(const std::optional<QUuid>& previous,
                                      const std::optional<QUuid>& current) {
    if (current && current != previous)
        app_.sessions().readingReminder->interruptForCapture();
    app_.workspace().captureIDChanged(previous, current);
}

// There are three outcomes. True with `lease` untouched means the desktop needed no suspending,
// true with `lease` filled means it was suspended here and must be resumed with that lease, and
// false means it refused. The caller should pass an empty lease, or the first two cannot be told
// apart.
bool AppCaptureHost::suspendDesktopForPause(std::optional<DesktopSuspensionLease>& lease) {
    DesktopControl& desktop = *app_.sessions().desktop;
    if (!desktop.active() || desktop.suspended() || desktop.paused())
        return true;
    if (!desktop.suspend())
        return false;
    // Both epochs are read after `suspend()` has succeeded, and `resumeDesktopSuspension` hands
    // them back unchanged to name the suspension it wants to end.
    lease = DesktopSuspensionLease{desktop.suspensionEpoch(), desktop.asyncInsertionEpoch()};
    return true;
}

void AppCaptureHost::resumeDesktopSuspension(const DesktopSuspensionLease& lease) {
    app_.sessions().desktop->resumeTemporarySuspension(lease.epoch, lease.session);
}

// The desktop session may have no toolbar panel, and then nothing is hidden.
void AppCaptureHost::hideDesktopToolbar() {
    if (QWidget* toolbar = app_.sessions().desktop->toolbarPanel())
        toolbar->hide();
}

void AppCaptureHost::restoreDesktopToolbarAfterCapture() {
    app_.sessions().desktop->restoreToolbarAfterCapture();
}

void AppCaptureHost::adoptPutAwayWorkspace(platform::PutAwayWindow away,
                                           std::function<void()> bringBackTaskWindows) {
    // A capture that put the workspace away itself (begun before the session) keeps its own place.
    if (away.holds() && !workspaceAway_.holds())
        workspaceAway_ = std::move(away);
    // Kept even when the window's place was not adopted above: the task windows still need their
    // way back, and several sessions may each add one.
    if (bringBackTaskWindows)
        taskWindowsAway_.push_back(std::move(bringBackTaskWindows));
}

void AppCaptureHost::hideToast() {
    if (QWidget* panel = app_.presentation().toastPanel())
        panel->hide();
}

void AppCaptureHost::setupStatus() {
    app_.workspace().statusItem().setupStatus();
}

bool AppCaptureHost::canSwitchWorkspace() {
    return app_.canSwitchWorkspace();
}

void AppCaptureHost::hideAfterKeepingCapture(RegionCaptureOverlay& overlay) {
    const CaptureFlow& flow = app_.captureFlow();
    // Acts when the overlay is still the flow's own panel for the current capture and is paused. A
    // late call for a replaced or resumed overlay would otherwise hide the program with no kept
    // capture to return to.
    if (flow.captureID() != overlay.captureID() || flow.selectionPanel() != &overlay || !overlay.isPaused())
        return;
    // The program hides itself: a reading prompt steps aside like for any capture.
    app_.sessions().readingReminder->interruptForCapture();
    app_.workspace().capturePause().hideAfterKeepingCapture(overlay.captureID());
}

// Takes an ID, not an overlay, because the overlay may be gone by the time this is called. The
// flow is asked for its panel again, and a missing, different or resumed capture ends it here.
void AppCaptureHost::leaveWayBackToKeptCapture(QUuid captureID) {
    const CaptureFlow& flow = app_.captureFlow();
    const RegionCaptureOverlay* overlay = flow.selectionPanel();
    if (flow.captureID() != captureID || !overlay || !overlay->isPaused())
        return;
    // False means no window was left behind, so there is nothing to log or to register with the
    // menus.
    if (!app_.workspace().leaveWayBackToCapture())
        return;
    qCInfo(captureLog) << "no tray shows the status menu: the workspace window stays behind as the way back "
                          "to the kept screenshot";
    app_.menus().registerTaskWindow(app_.home());
}

bool AppCaptureHost::capturePauseHidePending() const {
    return app_.workspace().capturePause().pending().has_value();
}

// Shows a region overlay through the capture pause, which decides when `present()` runs, so that
// the overlay does not come up while the program is still hiding. Everything handed over holds
// guarded pointers, because the overlay or the application may go during the wait.
void AppCaptureHost::presentRegionAfterCapturePauseHide(RegionCaptureOverlay& overlay) {
    const QUuid id = overlay.captureID();
    // Tests both the ID and the panel, so neither a new capture nor another overlay of the same
    // capture passes. It is asked once here, to avoid queueing a stale overlay, and goes along
    // with the presentation to be asked again later.
    const auto matches = [owner = QPointer<AppController>(&app_),
                          view = QPointer<RegionCaptureOverlay>(&overlay), id] {
        return owner && view && owner->captureFlow().captureID() == id &&
               owner->captureFlow().selectionPanel() == view;
    };
    if (!matches())
        return;
    QPointer<AppController> owner(&app_);
    QPointer<RegionCaptureOverlay> view(&overlay);
    CapturePause::Presentation presentation{CapturePause::PresentationKind::region, matches, [owner, view] {
                                                // Brought back by its own road, which now finds no hide under
                                                // way and shows it.
                                                if (owner && view && !view->isPaused() &&
                                                    owner->captureService().isCurrent(view->target()))
                                                    owner->captureFlow().resume(*view);
                                            }};
    // The overlay is checked once more at the moment of showing, since it may have been destroyed
    // while the presentation waited.
    app_.workspace().capturePause().present(std::move(presentation), [view] {
        if (view)
            view->present();
    });
}

void AppCaptureHost::cancelCapturePausePresentation(QUuid captureID) {
    app_.workspace().capturePause().cancelRegionPresentation(captureID);
}

// A workspace whose showing is still queued counts as well as a visible one. By visibility alone,
// a window about to come back would be taken for one that stays away.
bool AppCaptureHost::workspaceAwaitsPresentation() const {
    const WorkspaceWindow* home = app_.home();
    return (home && home->isVisible()) ||
           app_.workspace().capturePause().hasPendingPresentation(CapturePause::PresentationKind::workspace);
}

void AppCaptureHost::presentWorkspaceAfterCapture() {
    WorkspaceWindow* home = app_.home();
    if (!home)
        return;
    const DesktopControl& desktop = *app_.sessions().desktop;
    // All four conditions must hold. A desktop session that is active but paused, for example,
    // gives the normal window level and an empty list of overlay panels below.
    const bool overDesktop =
        desktop.active() && !desktop.suspended() && !desktop.paused() && desktop.visible();
    platform::WindowLevel::set(home, overDesktop ? platform::WindowLevel::aboveCapturePanel
                                                 : platform::WindowLevel::normal);
    // Above the desktop session's overlays it must not cover the program the user turns to next; once
    // the session has gone it is an ordinary window again.
    HideOnDeactivate::whileShown(home, overDesktop ? desktop.overlayPanels() : QList<QWidget*>());
    // Shown last, so that the window already has its level and its hiding rule when it appears.
    app_.workspace().presentWorkspaceAfterCapturePauseHide();
}

// Works in two stages. The insertion target is taken now, while the desktop is as the user sees
// it, and the returned step does the rest when the caller runs it. Without a target the step is
// empty, and the caller must test for that before calling it.
CaptureFlowHost::PinStep AppCaptureHost::beginPin() {
    const std::optional<DesktopInsertionTarget> target = app_.pins().captureDesktopInsertionTarget();
    if (!target)
        return {};
    QPointer<AppController> app(&app_);
    return [app, target = *target](CaptureFlowHost::PinRequest request) {
        // With the application gone there is no operation to name, so `done` gets a null ID and
        // false. The caller still hears that the request has ended.
        if (!app) {
            if (request.done)
                request.done(QUuid(), false);
            return;
        }
        const std::shared_ptr<OperationProgress> operation =
            app->operations().beginOperation(QStringLiteral("Preparing sticker…"), QString());
        // One token serves the whole request: the work queue, the preparing of the sticker and the
        // final pinning all see the same cancellation.
        const std::shared_ptr<OperationCancellation> token = operation->cancellation();
        if (request.onBegin)
            request.onBegin(operation);
        // The common end of the request: the progress is finished first, then the caller is told.
        // The paths below, whether failed, dropped or pinned, all lead here, so the progress does
        // not stay open.
        const auto end = [operation, done = request.done](bool pinned) {
            operation->finish();
            if (done)
                done(operation->id(), pinned);
        };
        // Errors reach the user only while the task can still act and the user did not cancel first.
        const auto report = [app, token, canReport = request.canReport](const std::exception_ptr& error) {
            if (!app || (canReport && !canReport()))
                return;
            if (token->cancelledBeforeCommit())
                return;
            app->presentation().error(error);
        };
        // Copied out of the request so that the work holds its own values and touches no object of
        // the application. For the image this is cheap, since QImage shares its pixels until one
        // side writes.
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
                // The error is reported before the end is announced, so `canReport` is asked while
                // the task has not yet been told that its request is over.
                if (!prepared.hasValue()) {
                    report(prepared.error());
                    return end(false);
                }
                // A task changed while the sticker was made drops it without a word.
                if (!app || (stillValid && !stillValid()))
                    return end(false);
                const PreparedPin& pin = prepared.get();
                // Uses the target taken in `beginPin`, not the desktop's present one, so the
                // sticker goes where the user began it even if preparing it took a while.
                app->pins().pinEncodedImage(pin.png, pin.width, pin.height, target, token, captureID,
                                            [end, report](bool pinned, std::exception_ptr error) {
                                                if (error)
                                                    report(error);
                                                // An error outweighs the flag: true together with an
                                                // error still ends as not pinned.
                                                end(pinned && !error);
                                            });
            });
    };
}

void AppCaptureHost::showTaskSettings(CanvasView& canvas) {
    app_.showTaskSettings(canvas);
}

void AppCaptureHost::showEditingHistory(CanvasView& canvas) {
    app_.histories().showEditingHistory(canvas);
}

void AppCaptureHost::saveCapture(CaptureSaveRequest request) {
    app_.captureSaves().saveCapture(std::move(request));
}

// The program's own windows never reach a capture's pixels, so what the user drew over the live screen
// would be lost: it comes in as the capture's editable scene instead, taken from the display's canvas as
// it shows now (an edit of a past step included).
Scene AppCaptureHost::captureScene(const CaptureDisplayState& display, bool includeAnnotations) {
    // Every capture starts with the default image frame and the output settings of now, with or without
    // what the desktop shows.
    const auto prepared = [this](Scene scene) {
        scene.imageFrame = ProductPreferences::defaultImageFrame(app_.defaults());
        // Without a snapshot the scene keeps the output options it came with.
        if (const auto output = outputSnapshot(std::nullopt))
            scene.outputOptions = output->options;
        return scene;
    };
    const DesktopControl& desktop = *app_.sessions().desktop;
    // A desktop session that is suspended, paused or hidden shows the user nothing, so its
    // drawings are left out and the capture starts with an empty scene.
    if (!desktop.active() || desktop.suspended() || desktop.paused() || !desktop.visible())
        return prepared(Scene());
    for (CanvasView* canvas : desktop.canvases()) {
        // Each display has a canvas of its own, and the first one that belongs to the captured
        // display is used. `prepared` takes the scene by value, so the removals below leave the
        // live canvas as it is.
        if (desktop.displayOf(*canvas) != display.screenID)
            continue;
        Scene scene = prepared(canvas->model().scene());
        // "Include annotations" decides for the marks; each sticker keeps its own choice.
        if (!includeAnnotations)
            scene.updateMarks([](MarkList& marks) { marks.clear(); });
        // The stickers are filtered whatever `includeAnnotations` says. With annotations off,
        // three marks and two stickers, one of them excluded from captures, leave no marks and one
        // sticker.
        scene.updateStickers([](QList<Sticker>& stickers) {
            stickers.removeIf([](const Sticker& s) { return !s.includedInCapture; });
        });
        return scene;
    }
    // No canvas belongs to the captured display, so the capture gets the prepared empty scene.
    return prepared(Scene());
}

std::optional<OutputPreferences::Snapshot>
AppCaptureHost::outputSnapshot(std::optional<ImageOutputOptions> options) {
    return app_.captureSaves().captureOutput().snapshot(options);
}

bool AppCaptureHost::openCaptureDocument(const CaptureResult& result, Tool tool) {
    // Text typed on the desktop is finished first; while an input method still composes there (the
    // desktop says so), nothing opens and the overlay stays.
    if (!app_.sessions().desktop->finishInputs(false))
        return false;
    // Passes the base image with the scene and its history, not the finished picture, so the marks
    // stay editable in the document. A false answer here means, as above, that nothing was opened.
    return app_.openings().openCaptureDocument(result.base, result.scene, result.history, tool) != nullptr;
}

void AppCaptureHost::showRegionLayers(RegionCaptureOverlay& overlay) {
    app_.inspectors().showLayers(overlay.canvas());
}

void AppCaptureHost::showRegionInspector(RegionCaptureOverlay& overlay, const QImage& image) {
    // `window()` gives the top-level window that holds the overlay, or the overlay itself when it
    // has no parent, so the inspector gets a real window as its source.
    app_.inspectors().inspector().show(image, &overlay.canvas(), overlay.window());
}

} // namespace zavo

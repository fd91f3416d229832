// The desktop session's state machine: start, toggle, end, pause, resume, mode switch, suspension and
// its temporary resumption, tool choice, committing pending text and giving the keyboard back.
#include "Desktop/DesktopController.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Desktop/DesktopHost.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/DesktopTextRecovery.h"
#include "Editing/SceneModel.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/ProgramNames.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QWindow>

namespace zavo {

namespace {
Q_LOGGING_CATEGORY(desktopLog, "zavo.desktop")

const QString defaultModeKey = QStringLiteral("defaultMode");
const QString lastModeKey = QStringLiteral("lastMode");
} // namespace

DesktopController::DesktopController(DesktopHost& host, std::unique_ptr<DesktopPlatform> platform)
    : host_(host), platform_(std::move(platform)) {
    // The last other program the user worked in gets the keyboard back when the session lets go.
    connect(platform_.get(), &DesktopPlatform::foreignWindowActivated, this,
            [this](std::uint32_t window) { previousApp_ = window; });
    connect(platform_.get(), &DesktopPlatform::compositingChanged, this, [this] { compositingChanged(); });
    recordSceneChange = [this] {
        recordHistoryChange();
    };
    // The history's own refusals (a version too many, an arrow number twice) reach the user the way the
    // canvases' do; copies the controller keeps to roll back carry the same poster.
    sceneHistory_.setNoticePoster([&host = host_](const QString& name, const QVariantMap& info) {
        host.notifications().post(name, nullptr, info);
    });
}

DesktopController::~DesktopController() {
    for (DesktopPoll* poll : {&modeCheck_, &visibilityCheck_, &pauseCheck_, &displayRefresh_})
        poll->cancel();
    // A canvas in a recovery window goes back to its panel first.
    disconnectedInputs_.clear();
    // The canvases go with their panels before the models they edit.
    for (auto& [number, screen] : screens_)
        screen->panel.reset();
}

DesktopScreen* DesktopController::screen(std::uint32_t display) const {
    const auto found = screens_.find(display);
    return found == screens_.end() ? nullptr : found->second.get();
}

bool DesktopController::modalUp() const {
    return host_.modalUp();
}

bool DesktopController::canvasTracking() const {
    for (const auto& [number, screen] : screens_)
        if (screen->canvas->mouseTracking())
            return true;
    return false;
}

void DesktopController::post() {
    host_.notifications().post(notices::desktopSessionDidChange, static_cast<const DesktopControl*>(this));
}

void DesktopController::setToolbar(std::unique_ptr<DesktopToolbar> toolbar) {
    toolbar_ = std::move(toolbar);
}

void DesktopController::orderToolbarFront() {
    if (!toolbar_ || !toolbar_->panel())
        return;
    // A toolbar that comes up while the displays are being taken would have to leave the screen again
    // for the picture, and the picture would then wait for what it uncovered to be repainted: it comes
    // up with the overlays instead.
    if (!toolbar_->panel()->isVisible() && awaitingBackdrop()) {
        toolbarAwaitsBackdrop_ = true;
        return;
    }
    toolbarAwaitsBackdrop_ = false;
    toolbar_->panel()->show();
}

void DesktopController::restoreToolbarAfterCapture() {
    if (host_.captureRunning() || !active_ || suspended_)
        return;
    if (!modalUp()) {
        orderToolbarFront();
        return;
    }
    const QPointer<DesktopController> self(this);
    host_.deferUntilModalsFinish([self, insertions = asyncInsertionEpoch_, suspension = suspensionEpoch_] {
        if (self && self->asyncInsertionEpoch_ == insertions && self->suspensionEpoch_ == suspension)
            self->restoreToolbarAfterCapture();
    });
}

void DesktopController::orderToolbarOut() {
    toolbarAwaitsBackdrop_ = false;
    toolbarRefreshAwaitsGrab_ = false;
    if (toolbar_ && toolbar_->panel())
        toolbar_->panel()->hide();
}

void DesktopController::refreshToolbar() {
    if (!toolbar_ && makeToolbar && active_)
        toolbar_ = makeToolbar();
    if (toolbar_)
        toolbar_->refresh();
}

void DesktopController::refreshToolbarBesideGrab() {
    // Rebuilding the toolbar's controls takes milliseconds that the pictures of the displays would wait
    // for: while one is being taken, a toolbar that is not on screen is rebuilt once it has come, as the
    // server puts the overlays up. One on screen (a paused session's) shows the running session at once.
    const QWidget* panel = toolbar_ ? toolbar_->panel() : nullptr;
    if (toolbar_ && grabPending() && !(panel && panel->isVisible()))
        toolbarRefreshAwaitsGrab_ = true;
    else
        refreshToolbar();
}

void DesktopController::refreshToolbarAfterGrab() {
    if (!toolbarRefreshAwaitsGrab_)
        return;
    toolbarRefreshAwaitsGrab_ = false;
    refreshToolbar();
}

void DesktopController::refreshToolbarStatus() {
    if (toolbar_)
        toolbar_->refreshStatus();
}

void DesktopController::cancelPendingPause() {
    pendingPause_ = false;
    pauseCheck_.cancel();
}

void DesktopController::cancelModeCheck() {
    modeCheck_.cancel();
}

void DesktopController::closeInspectors() {
    // The style panels, layers and other editing windows opened for the displays' canvases would
    // otherwise stay on screen over a session that is gone; the toolbar, which counts among those
    // windows for its fields, comes and goes with the session itself. Each leaves the canvas's windows
    // before it closes, so that nothing it does while closing edits the canvas, and none hands the
    // keyboard back to an overlay on its way out.
    QWidget* toolbarWindow = toolbarPanel();
    for (const auto& [number, screen] : screens_)
        for (QWidget* window : EditingAuxiliaryPresentation::inputWindows(screen->canvas)) {
            if (window == toolbarWindow)
                continue;
            EditingAuxiliaryPresentation::removeInputWindow(screen->canvas, window);
            if (EditingAuxiliaryPresentation* presentation = EditingAuxiliaryPresentation::binding(window))
                presentation->ownerClosed();
            else
                window->close();
        }
}

void DesktopController::rememberPreviousApp() {
    if (const auto window = platform_->foreignActiveWindow())
        previousApp_ = window;
}

void DesktopController::readStartMode() {
    const auto stored = host_.defaults().object(defaultModeKey);
    const QString mode = stored && stored->string() ? *stored->string() : QStringLiteral("annotate");
    if (mode == QStringLiteral("remember")) {
        const auto last = host_.defaults().object(lastModeKey);
        annotating_ = last && last->boolean() ? *last->boolean() : true;
    } else {
        annotating_ = mode != QStringLiteral("operate");
    }
}

// ---- committing pending input

bool DesktopController::commitPropertyFields(bool withToasts, bool blockedInput) {
    const auto refuse = [&](bool beep) {
        if (beep)
            host_.beep();
        if (withToasts)
            host_.toast(composingMessage);
        if (blockedInput)
            showBlockedDisconnectedInput();
        return false;
    };
    for (const auto& [number, screen] : screens_) {
        CanvasView& canvas = *screen->canvas;
        if (canvas.hasMarkedFieldText())
            return refuse(true);
        // Finishing a field beeps itself when the field refuses.
        if (canvas.hasPendingPropertyField() && !canvas.finishPropertyFieldEditing())
            return refuse(false);
        if (canvas.hasMarkedFieldText() || canvas.hasPendingPropertyField())
            return refuse(false);
    }
    return true;
}

bool DesktopController::finishInputs(bool commitComposition) {
    if (!commitComposition)
        for (const auto& [number, screen] : screens_)
            if (screen->canvas->hasMarkedText()) {
                host_.toast(composingMessage);
                showBlockedDisconnectedInput();
                return false;
            }
    if (!commitPropertyFields(true, true))
        return false;
    for (const auto& [number, screen] : screens_) {
        CanvasView& canvas = *screen->canvas;
        if (commitComposition)
            canvas.acceptComposition();
        if (!canvas.finishText()) {
            showBlockedDisconnectedInput();
            return false;
        }
        canvas.cancelGesture();
    }
    dismissResolvedDisconnectedInputs();
    return true;
}

// ---- start, toggle

bool DesktopController::show(const std::optional<QUuid>& allowingCaptureID) {
    if (modalUp())
        return false;
    if (host_.frozenRegionOwnsPresentation(allowingCaptureID)) {
        host_.toast(busyMessage);
        return false;
    }
    if (paused_)
        return resume(allowingCaptureID);
    if (!finishInputs(false))
        return false;
    if (!host_.finishDocumentTexts()) {
        host_.toast(composingMessage);
        return false;
    }
    if (!active_ || suspended_)
        suspensionEpoch_ = QUuid::createUuid();
    pendingMode_.reset();
    pendingEnd_ = false;
    cancelModeCheck();
    cancelPendingPause();
    if (!active_) {
        rememberPreviousApp();
        readStartMode();
        // Each session tells a failing display grab once.
        grabFailureTold_ = false;
    }
    suspended_ = false;
    syncScreens(false);
    active_ = true;
    visible_ = true;
    applyVisibility();
    refreshToolbarBesideGrab();
    orderToolbarFront();
    host_.putAwayWindows();
    restoreInputFocus(allowingCaptureID);
    qCInfo(desktopLog) << "session shown," << (annotating_ ? "annotate" : "operate") << "mode over"
                       << synchronizedDisplayIDs_.size() << "displays";
    return true;
}

void DesktopController::toggle() {
    if (paused_)
        resume(std::nullopt);
    else if (active_ && !suspended_)
        setMode(!pendingMode_.value_or(annotating_));
    else
        show(std::nullopt);
}

void DesktopController::toggleVisibility() {
    if (!finishInputs(false))
        return;
    visible_ = !visible_;
    applyVisibility();
    refreshToolbarStatus();
    restoreInputFocus(std::nullopt);
}

void DesktopController::findToolbar() {
    if (show(std::nullopt) && toolbar_)
        toolbar_->rescue();
}

// ---- resume, pause

bool DesktopController::resume(const std::optional<QUuid>& allowingCaptureID) {
    if (modalUp() || !active_ || !paused_)
        return false;
    const bool allowed = allowingCaptureID && host_.regionCaptureAllows(*allowingCaptureID);
    if ((host_.captureRunning() && !allowed) || host_.longScreenshotActive()) {
        host_.toast(busyMessage);
        return false;
    }
    if (!finishInputs(false))
        return false;
    if (!host_.finishDocumentTexts())
        return false;
    cancelPendingPause();
    paused_ = false;
    suspended_ = false;
    suspensionEpoch_ = QUuid::createUuid();
    syncScreens(false);
    applyVisibility();
    refreshToolbarBesideGrab();
    orderToolbarFront();
    host_.putAwayWindows();
    restoreInputFocus(allowingCaptureID);
    return true;
}

bool DesktopController::pauseSession() {
    if (!active_ || suspended_)
        return false;
    if (paused_)
        return true;
    if (pointerHeld()) {
        if (!pendingPause_)
            host_.toast(releaseBeforePauseMessage);
        pendingPause_ = true;
        pauseCheck_.cancel();
        const QPointer<DesktopController> self(this);
        pauseCheck_ = platform_->schedule(pollMilliseconds, [self] {
            if (self && self->pendingPause_ && self->active_ && !self->paused_)
                self->pauseSession();
        });
        return false;
    }
    if (editingHistoryGroup_) {
        cancelPendingPause();
        host_.toast(historyEditOpenMessage);
        return false;
    }
    const bool committed = finishInputs(false);
    cancelPendingPause();
    if (!committed)
        return false;
    pendingMode_.reset();
    pendingEnd_ = false;
    cancelModeCheck();
    closeInspectors();
    paused_ = true;
    suspensionEpoch_ = QUuid::createUuid();
    displayRefresh_.cancel();
    applyVisibility();
    refreshToolbar();
    if (!suspended_ && !modalUp())
        orderToolbarFront();
    restoreInputFocus(std::nullopt);
    host_.scheduleDraftSave();
    return true;
}

// ---- mode

void DesktopController::setMode(bool annotate) {
    if (modalUp())
        return;
    if (host_.frozenRegionOwnsPresentation(std::nullopt)) {
        host_.toast(busyMessage);
        return;
    }
    if (paused_ && !resume(std::nullopt))
        return;
    cancelPendingPause();
    // Leaving for Operate takes an open composition as typed; coming back never forces one.
    if (!finishInputs(!annotate))
        return;
    if (editingHistoryGroup_ && annotate != annotating_)
        cancelHistoryEditingAction();
    pendingEnd_ = false;
    if (annotate && !annotating_ && !platform_->thisProgramActive())
        rememberPreviousApp();
    cancelModeCheck();
    if (canvasTracking() && pointerHeld()) {
        pendingMode_ = annotate;
        waitForPointerRelease();
        return;
    }
    pendingMode_.reset();
    if (active_ && !suspended_ && annotate == annotating_) {
        restoreInputFocus(std::nullopt);
        return;
    }
    annotating_ = annotate;
    host_.defaults().set(lastModeKey, annotate);
    applyVisibility();
    refreshToolbar();
    restoreInputFocus(std::nullopt);
}

void DesktopController::waitForPointerRelease() {
    const QPointer<DesktopController> self(this);
    modeCheck_ = platform_->schedule(pollMilliseconds, [self] {
        if (!self || !self->pendingMode_)
            return;
        if (self->pointerHeld())
            self->waitForPointerRelease();
        else
            self->setMode(*self->pendingMode_);
    });
}

// ---- end

bool DesktopController::endSession(bool invalidateInsertions) {
    cancelPendingPause();
    displayRefresh_.cancel();
    if (!commitPropertyFields(true, false))
        return false;
    pendingMode_.reset();
    cancelModeCheck();
    if (canvasTracking() && pointerHeld()) {
        pendingEnd_ = true;
        pendingEndInvalidates_ = invalidateInsertions;
        for (const auto& [number, screen] : screens_)
            screen->canvas->cancelGesture();
        const QPointer<DesktopController> self(this);
        modeCheck_ = platform_->schedule(pollMilliseconds, [self, invalidateInsertions] {
            if (self && self->pendingEnd_)
                self->endSession(invalidateInsertions);
        });
        return false;
    }
    pendingEnd_ = false;
    for (const auto& [number, screen] : screens_) {
        CanvasView& canvas = *screen->canvas;
        canvas.acceptComposition();
        if (!canvas.finishText()) {
            showBlockedDisconnectedInput();
            restoreInputFocus(std::nullopt);
            return false;
        }
    }
    dismissResolvedDisconnectedInputs();
    if (editingHistoryGroup_)
        cancelHistoryEditingAction();
    closeInspectors();
    suspensionEpoch_ = QUuid::createUuid();
    if (invalidateInsertions)
        asyncInsertionEpoch_ = QUuid::createUuid();
    for (const auto& [number, screen] : screens_) {
        screen->canvas->cancelGesture();
        screen->panel->setIgnoresMouseEvents(true);
        screen->panel->hide();
        screen->frozen = false;
    }
    keyboardGrab_.release();
    orderToolbarOut();
    active_ = false;
    suspended_ = false;
    paused_ = false;
    post();
    host_.bringBackWindows();
    host_.scheduleDraftSave();
    qCInfo(desktopLog) << "session ended";
    return true;
}

// ---- suspension

bool DesktopController::suspend() {
    if (!finishInputs(false))
        return false;
    if (editingHistoryGroup_)
        cancelHistoryEditingAction();
    cancelPendingPause();
    closeInspectors();
    suspensionEpoch_ = QUuid::createUuid();
    pendingMode_.reset();
    pendingEnd_ = false;
    cancelModeCheck();
    suspended_ = true;
    keyboardGrab_.release();
    applyVisibility();
    orderToolbarOut();
    return true;
}

void DesktopController::resumeTemporarySuspension(const QUuid& epoch, const QUuid& session) {
    if (modalUp()) {
        // After the dialogs the call is made again from the start, with the same lease.
        const QPointer<DesktopController> self(this);
        host_.deferUntilModalsFinish([self, epoch, session] {
            if (self)
                self->resumeTemporarySuspension(epoch, session);
        });
        return;
    }
    if (!active_ || !suspended_ || paused_ || suspensionEpoch_ != epoch || asyncInsertionEpoch_ != session)
        return;
    if (host_.homeShowsImagesAndIsKey())
        return;
    suspended_ = false;
    suspensionEpoch_ = QUuid::createUuid();
    syncScreens(false);
    applyVisibility();
    orderToolbarFront();
    refreshToolbar();
    restoreInputFocus(std::nullopt);
}

// ---- tools and focus

void DesktopController::choose(Tool tool) {
    if (modalUp())
        return;
    if (host_.frozenRegionOwnsPresentation(std::nullopt)) {
        host_.toast(busyMessage);
        return;
    }
    if (tool == Tool::mosaic) {
        host_.toast(mosaicMessage);
        return;
    }
    if (!finishInputs(false))
        return;
    setMode(true);
    if (paused_)
        return;
    selectedTool_ = tool == selectedTool_ ? Tool::select : tool;
    for (const auto& [number, screen] : screens_) {
        screen->model->selectTool(selectedTool_);
        screen->canvas->update();
    }
    refreshToolbar();
}

void DesktopController::restoreInputFocus(const std::optional<QUuid>& allowingCaptureID) {
    if (modalUp())
        return;
    if (host_.frozenRegionOwnsPresentation(allowingCaptureID)) {
        keyboardGrab_.release();
        return;
    }
    // Text rescued from a display that went away is the user's to finish first: the keyboard stays in
    // its window rather than going to an overlay, and no overlay holds the keys away from it.
    for (const auto& [number, input] : disconnectedInputs_) {
        DesktopScreen* rescued = screen(number);
        if (!input->returnedCanvas() && rescued && rescued->canvas->textSession()) {
            keyboardGrab_.release();
            input->show();
            return;
        }
    }
    if (!active_ || suspended_) {
        keyboardGrab_.release();
        return;
    }
    const auto resignAll = [this] {
        for (const auto& [number, screen] : screens_)
            if (screen->panel->isActiveWindow())
                screen->canvas->clearFocus();
    };
    if (!paused_ && annotating_ && visible_) {
        if (DesktopScreen* shown = current()) {
            // The overlay is activated, and the server's grab keeps every key in the program: no other
            // program's window (the window manager's switcher, one opened meanwhile) takes a key from
            // the frozen screen. The toolkit still hands keys to the program's active window, so the
            // toolbar's fields are typed in as before.
            shown->panel->activateWindow();
            keyboardGrab_.take(shown->panel.get());
            if (!shown->canvas->hasFocus() && !shown->canvas->isAncestorOf(QApplication::focusWidget()))
                shown->canvas->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    keyboardGrab_.release();
    resignAll();
    if (platform_->thisProgramActive() && previousApp_)
        platform_->activate(*previousApp_);
}

// ---- the shell's view

QList<QWidget*> DesktopController::overlayPanels() const {
    QList<QWidget*> panels;
    for (const auto& [number, screen] : screens_)
        panels.append(screen->panel.get());
    if (QWidget* toolbar = toolbarPanel())
        panels.append(toolbar);
    return panels;
}

QWidget* DesktopController::toolbarPanel() const {
    return toolbar_ ? toolbar_->panel() : nullptr;
}

QList<CanvasView*> DesktopController::canvases() const {
    QList<CanvasView*> result;
    for (const auto& [number, screen] : screens_)
        result.append(screen->canvas);
    return result;
}

CanvasView* DesktopController::currentCanvas() const {
    if (!active_)
        return nullptr;
    DesktopScreen* shown = current();
    return shown ? shown->canvas : nullptr;
}

std::optional<std::uint32_t> DesktopController::displayOf(const CanvasView& canvas) const {
    for (const auto& [display, screen] : screens_)
        if (screen && screen->canvas == &canvas && isConnected(display))
            return display;
    return std::nullopt;
}

} // namespace zavo

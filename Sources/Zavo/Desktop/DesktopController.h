#pragma once

#include "Desktop/DesktopControl.h"
#include "Desktop/DesktopPlatform.h"
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/ToolKinds.h"
#include "Input/KeyboardGrab.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace zavo {

class CanvasView;
class DesktopHost;
class DesktopOverlayPanel;
class DisconnectedDesktopInput;
class SceneModel;

// One display's overlay: the display as last synchronised, its editing model, its canvas and the panel
// holding the canvas. Made the first time the display is seen and kept for the whole run.
struct DesktopScreen {
    // `blended`: a compositing manager blends the overlay with what is below.
    DesktopScreen(const DesktopDisplayState& screen, std::unique_ptr<SceneModel> model, DesktopHost& host,
                  bool blended);
    ~DesktopScreen();

    DesktopDisplayState screen;
    std::unique_ptr<SceneModel> model;
    // Owned by the panel (its child), so it goes before the model does.
    CanvasView* canvas = nullptr;
    std::unique_ptr<DesktopOverlayPanel> panel;

    // The still picture of the display under an unshaped overlay (no compositing manager, Annotate):
    // taken afresh each time the overlay comes up in that form; the generation drops late grabs.
    bool frozen = false;
    std::uint64_t grabGeneration = 0;
    bool grabPending = false;
    // The overlay came up over a fresh still picture that has not been painted yet.
    bool unpainted = false;
};

// The desktop toolbar as the session drives it. The session works without one: the toolbar is made
// elsewhere and handed in (`setToolbar`).
class DesktopToolbar {
public:
    virtual ~DesktopToolbar() = default;
    virtual QWidget* panel() const = 0;
    virtual void refresh() = 0;
    virtual void refreshStatus() = 0;
    virtual void keepVisible() {}
    virtual void rescue() {}
};

// The single desktop annotation session: one see-through overlay per display, over which the user draws
// on the live screen (Annotate) or which lets clicks through to the programs below (Operate). It can be
// paused (the drawing layer hidden, everything kept), hidden, suspended while another window takes the
// screen, and ended; the displays' scenes and histories live for the whole run.
//
// Work that outlives a state change carries `suspensionEpoch` (renewed by every start, resume, pause,
// suspension, end and temporary resumption) and `asyncInsertionEpoch` (renewed only by an end that drops
// pending insertions). A drag in progress is never cut off: a mode switch, an end or a pause asked for
// while the button is held waits, polled every 25 ms. The overlays never grab the keyboard.
//
// Main thread only.
class DesktopController : public QObject, public DesktopControl {
    Q_OBJECT
public:
    static constexpr int pollMilliseconds = 25;
    static constexpr int modalRetryMilliseconds = 100;
    static inline const QString busyMessage =
        QStringLiteral("A screenshot is already in progress. Please wait.");
    static inline const QString composingMessage = QStringLiteral("Finish composing text first");
    static inline const QString releaseBeforePauseMessage =
        QStringLiteral("Release the mouse before pausing desktop annotation.");
    static inline const QString historyEditOpenMessage =
        QStringLiteral("Apply or cancel the history edit first");
    static inline const QString mosaicMessage =
        QStringLiteral("Mosaic requires an image. Capture or open an image first.");
    static inline const QString grabFailedMessage = QStringLiteral("Capture failed");

    DesktopController(DesktopHost& host, std::unique_ptr<DesktopPlatform> platform);
    ~DesktopController() override;

    // ---- the session's state
    bool active() const override { return active_; }
    bool suspended() const override { return suspended_; }
    bool paused() const override { return paused_; }
    bool visible() const override { return visible_; }
    bool annotating() const override { return annotating_; }
    QUuid suspensionEpoch() const override { return suspensionEpoch_; }
    QUuid asyncInsertionEpoch() const override { return asyncInsertionEpoch_; }
    std::optional<bool> pendingMode() const { return pendingMode_; }
    bool pendingEnd() const { return pendingEnd_; }
    bool pendingPause() const { return pendingPause_; }
    Tool selectedTool() const { return selectedTool_; }
    std::optional<std::uint32_t> selectedDisplayID() const { return selectedDisplayID_; }
    const std::set<std::uint32_t>& synchronizedDisplayIDs() const { return synchronizedDisplayIDs_; }
    std::optional<std::uint32_t> previousApp() const { return previousApp_; }
    const std::map<std::uint32_t, std::unique_ptr<DesktopScreen>>& screens() const { return screens_; }
    DesktopScreen* screen(std::uint32_t display) const;
    DesktopSceneHistory& sceneHistory() { return sceneHistory_; }
    DesktopPlatform& platform() const { return *platform_; }
    bool editingHistory() const override { return editingHistoryGroup_.has_value(); }

    // ---- operations
    bool show(const std::optional<QUuid>& allowingCaptureID) override;
    // Resumes a paused session, switches a running one's mode, otherwise starts it; never ends it.
    void toggle() override;
    // Ends the session keeping every annotation; false when refused or deferred until the button is
    // released.
    bool endSession(bool invalidateInsertions);
    bool pauseSession();
    bool resume(const std::optional<QUuid>& allowingCaptureID);
    // True for Annotate.
    void setMode(bool annotate) override;
    bool suspend() override;
    void resumeTemporarySuspension(const QUuid& epoch, const QUuid& session) override;
    bool finishInputs(bool commitComposition) override;
    void restoreInputFocus(const std::optional<QUuid>& allowingCaptureID);
    void choose(Tool tool);
    // Hides or shows the drawing layer (the "hide" shortcut and the menus).
    void toggleVisibility() override;
    // Shows the session and brings its toolbar back on screen.
    void findToolbar() override;

    // ---- displays
    void syncScreens(bool refreshToolbar) override;
    void applyVisibility();
    // The display the session works on now: the selected one, else the one under the pointer, else
    // the main one, else the lowest numbered; only connected displays count.
    DesktopScreen* current() const;
    std::optional<std::uint32_t> currentDisplayID() const;
    void selectDisplay(std::uint32_t display, bool fromPointer);
    bool isConnected(std::uint32_t display) const { return synchronizedDisplayIDs_.count(display) > 0; }

    // ---- seams for the toolbar and the history wiring
    DesktopToolbar* toolbar() const { return toolbar_.get(); }
    void setToolbar(std::unique_ptr<DesktopToolbar> toolbar);
    // Makes the toolbar the first time the running session refreshes it; unset, there is none.
    std::function<std::unique_ptr<DesktopToolbar>()> makeToolbar;
    // Records the displays' new actions in the session history; unset, nothing is recorded.
    std::function<void()> recordSceneChange;

    // ---- what the shell asks (AppSessions.h)
    void end(bool invalidateInsertions) override { endSession(invalidateInsertions); }
    void pause() override { pauseSession(); }
    void resume() override { resume(std::nullopt); }
    QList<QWidget*> overlayPanels() const override;
    QWidget* toolbarPanel() const override;
    QList<CanvasView*> canvases() const override;
    CanvasView* currentCanvas() const override;
    std::optional<std::uint32_t> displayOf(const CanvasView& canvas) const override;

    // ---- the session history (DesktopController_History.cpp)
    // Every committed change of a display becomes one step of `sceneHistory`, and undo and redo on any
    // display step through it; these guard against recording the session's own writes.
    bool restoringHistory() const { return restoringHistory_; }
    bool sceneTransaction() const { return sceneTransaction_; }
    const std::set<std::uint32_t>& editingHistoryDisplays() const { return editingHistoryDisplays_; }
    std::optional<QUuid> historyEditingGeneration() const { return historyEditingGeneration_; }
    // Records what the displays' journals gained as one group of the history; a refusal puts every
    // display back to the history's state and reports the error.
    void recordHistoryChange();
    void undo();
    void redo();
    bool canUndoEditing() const override;
    bool canRedoEditing() const override;
    bool hasHistoryRecords() const override;
    // Writes the history's state back into every display it knows; false (reported) when it cannot.
    bool restoreHistoryProjection(bool clearSelection);
    // Called with each display's number just before it adopts the history's journal; what it throws
    // fails the rebuild like a failed adoption. Unset in the program.
    std::function<void(std::uint32_t display)> beforeJournalAdoption;
    std::optional<ActionHistoryPanelBinding> actionHistoryBinding(CanvasView& canvas) override;
    CanvasView* historyEditingCanvas() const override;
    void cancelHistoryEditingAction();
    DesktopHistoryArchive makeHistoryArchive(std::uint32_t chosenDisplay) const;
    bool hasUnsavedProject() const override;
    // What the last successful save of the desktop project wrote.
    const std::optional<DesktopHistoryArchive>& savedProjectArchive() const { return savedProjectArchive_; }
    void setSavedProjectArchive(std::optional<DesktopHistoryArchive> archive) {
        savedProjectArchive_ = std::move(archive);
    }
    // The history window's commands; each refuses while a past action is edited or text cannot be
    // finished.
    void jumpHistory(std::int64_t index);
    void returnToLatestHistory();
    bool setHistoryActionsEnabled(const std::set<QUuid>& groups, bool enabled);
    bool selectHistoryVersion(const QUuid& version);
    bool keepVersion();
    bool restoreInitial() override;
    bool clearAllToInitial() override;
    bool beginHistoryEditingAction(const QUuid& group);
    bool applyHistoryEditingAction();
    // Moves the selected unlocked stickers of the current display to `target` as one history step.
    void moveSelectedStickers(std::uint32_t target);

    // ---- text of a disconnected display (DesktopTextRecovery.cpp)
    // Opens, or shows again, the window in which the open text of a vanished display is finished.
    void showDisconnectedInput(std::uint32_t display);
    void disconnectedInputClosed(std::uint32_t display, const DisconnectedDesktopInput* input);
    DisconnectedDesktopInput* disconnectedInput(std::uint32_t display) const;
    DesktopHost& host() const { return host_; }

private:
    bool modalUp() const;
    bool pointerHeld() const { return platform_->leftButtonHeld(); }
    bool canvasTracking() const;
    bool commitPropertyFields(bool withToasts, bool blockedInput);
    void cancelPendingPause();
    void cancelModeCheck();
    void closeInspectors();
    void waitForPointerRelease();
    void showBlockedDisconnectedInput();
    void dismissResolvedDisconnectedInputs();
    void rememberPreviousApp();
    void readStartMode();
    void post();
    void orderToolbarFront();
    void restoreToolbarAfterCapture() override;
    void orderToolbarOut();
    // A shown overlay waits for the still picture of its display, or for its first picture of it.
    bool awaitingBackdrop() const;
    // A display's picture is being taken.
    bool grabPending() const;
    void backdropPainted(std::uint32_t display);
    void refreshToolbar();
    void refreshToolbarBesideGrab();
    void refreshToolbarAfterGrab();
    void refreshToolbarStatus();

    DesktopScreen& addScreen(const DesktopDisplayState& display);
    void installCallbacks(std::uint32_t display, DesktopScreen& screen);
    void refit(DesktopScreen& screen, const DesktopDisplayState& display);
    void synchronizeTool(Tool tool, DesktopScreen* source);
    void sceneChanged(std::uint32_t display);
    void installHistoryCallbacks(std::uint32_t display, DesktopScreen& screen);
    // Refuses while a past action is edited or the pending text cannot be finished.
    bool historyCommandAllowed();
    bool runRollingBack(const std::function<bool(DesktopSceneHistory&)>& command);
    // True when a display that came back took its open text home from its recovery window.
    bool dismissReturnedDisplays();
    // Gives a shown overlay the form the compositing manager and the mode ask for.
    void applyForm(std::uint32_t display, DesktopScreen& screen, bool shown);
    // A shaped overlay takes the shape of what its canvas shows now.
    void reshape(DesktopScreen& screen);
    void requestBackdrop(std::uint32_t display, DesktopScreen& screen);
    void compositingChanged();

    DesktopHost& host_;
    std::unique_ptr<DesktopPlatform> platform_;
    std::map<std::uint32_t, std::unique_ptr<DesktopScreen>> screens_;
    bool active_ = false;
    std::optional<bool> pendingMode_;
    bool pendingEnd_ = false;
    bool pendingEndInvalidates_ = false;
    DesktopPoll modeCheck_;
    DesktopPoll visibilityCheck_;
    bool pendingPause_ = false;
    DesktopPoll pauseCheck_;
    DesktopPoll displayRefresh_;
    std::set<std::uint32_t> synchronizedDisplayIDs_;
    Tool selectedTool_ = Tool::arrow;
    DesktopSceneHistory sceneHistory_;
    std::optional<QUuid> editingHistoryGroup_;
    std::set<std::uint32_t> editingHistoryDisplays_;
    std::optional<QUuid> historyEditingGeneration_;
    bool restoringHistory_ = false;
    bool sceneTransaction_ = false;
    std::optional<DesktopHistoryArchive> savedProjectArchive_;
    std::map<std::uint32_t, std::unique_ptr<DisconnectedDesktopInput>> disconnectedInputs_;
    QUuid asyncInsertionEpoch_ = QUuid::createUuid();
    QUuid suspensionEpoch_ = QUuid::createUuid();
    bool suspended_ = false;
    bool paused_ = false;
    bool visible_ = true;
    bool annotating_ = true;
    std::unique_ptr<DesktopToolbar> toolbar_;
    std::optional<std::uint32_t> previousApp_;
    // Held for the shown overlay in Annotate mode, where every key of the display belongs to the session.
    platform::KeyboardGrab keyboardGrab_;
    std::optional<std::uint32_t> selectedDisplayID_;
    // A failed grab of a display is told once per session.
    bool grabFailureTold_ = false;
    // The toolbar was ordered front while the overlays' pictures were being taken; it comes right after
    // them.
    bool toolbarAwaitsBackdrop_ = false;
    // The session came up while a display's picture was being taken: the toolbar's controls are rebuilt
    // once it has come.
    bool toolbarRefreshAwaitsGrab_ = false;
};

} // namespace zavo

#pragma once

#include "HistoryWindow/ActionHistoryPanelBinding.h"
#include "Kit/AppSession.h"

#include <QList>
#include <QUuid>
#include <cstdint>
#include <optional>

class QWidget;

namespace zavo {

class CanvasView;

// What the application asks of the desktop annotation session. Every answer defaults to a session that
// never started: it refuses nothing, holds nothing and has nothing to show or save.
class DesktopControl : public AppSession {
public:
    virtual ~DesktopControl() = default;
    virtual bool active() const { return false; }
    virtual bool suspended() const { return false; }
    virtual bool paused() const { return false; }
    // A past action of the session's history is being edited.
    virtual bool editingHistory() const { return false; }
    virtual bool hasUnsavedProject() const { return false; }
    // The canvas that shows the open edit of a past action, or null.
    virtual CanvasView* historyEditingCanvas() const { return nullptr; }
    // Undo and redo of the session's history are possible now.
    virtual bool canUndoEditing() const { return false; }
    virtual bool canRedoEditing() const { return false; }
    // The session's history holds a recorded action, also while an edit of a past one is open.
    virtual bool hasHistoryRecords() const { return false; }
    // The whole history back to the displays' first state, as one step or (clearing) for good.
    virtual bool restoreInitial() { return false; }
    virtual bool clearAllToInitial() { return false; }
    // The closures through which the editing-history window drives the session's history from `canvas`;
    // none when the canvas is not the session's.
    virtual std::optional<ActionHistoryPanelBinding> actionHistoryBinding(CanvasView& /*canvas*/) {
        return std::nullopt;
    }
    // Commits the pending text of every display; with `commitComposition` false it refuses (and says so)
    // while an input-method composition is open.
    virtual bool finishInputs(bool /*commitComposition*/) { return true; }
    // Ends the session keeping its annotations; `invalidateInsertions` also drops pending insertions.
    virtual void end(bool /*invalidateInsertions*/) {}
    virtual void pause() {}
    virtual void resume() {}
    // Starts the session, or makes a running one visible again; `allowingCaptureID` names the capture
    // that asks itself. False when refused.
    virtual bool show(const std::optional<QUuid>& /*allowingCaptureID*/) { return false; }
    // Resumes a paused session, switches a running one between Annotate and Operate, else starts it.
    virtual void toggle() {}
    // Hides or shows the drawing layer.
    virtual void toggleVisibility() {}
    // Shows the session and brings its toolbar back on screen.
    virtual void findToolbar() {}
    // Shows the toolbar again that a region capture took off the screen, once no capture runs and the
    // session still shows; after the dialogs when one runs.
    virtual void restoreToolbarAfterCapture() {}
    // Brings the overlays in step with the connected displays.
    virtual void syncScreens(bool /*refreshToolbar*/) {}
    virtual void saveDesktop() {}
    // The overlay of every display, then the toolbar's panel when there is a toolbar.
    virtual QList<QWidget*> overlayPanels() const { return {}; }
    virtual QWidget* toolbarPanel() const { return nullptr; }
    // The canvas of every display overlay, and the one under the pointer (none while inactive).
    virtual QList<CanvasView*> canvases() const { return {}; }
    virtual CanvasView* currentCanvas() const { return nullptr; }
    // The number of the connected display whose overlay shows `canvas`; none for any other canvas.
    virtual std::optional<std::uint32_t> displayOf(const CanvasView& /*canvas*/) const {
        return std::nullopt;
    }
    // True for Annotate, false for Operate.
    virtual void setMode(bool /*annotate*/) {}
    virtual bool annotating() const { return false; }

    // Handing the screen to another window for a while (a paused region capture).
    virtual bool visible() const { return false; }
    // Commits pending text, hides the session for the time another window takes over and renews the
    // suspension epoch; false, changing nothing, while an input method composes.
    virtual bool suspend() { return true; }
    virtual QUuid suspensionEpoch() const { return {}; }
    virtual QUuid asyncInsertionEpoch() const { return {}; }
    // Ends the suspension taken at `epoch` while `session` is still the insertion epoch; otherwise nothing.
    virtual void resumeTemporarySuspension(const QUuid& /*epoch*/, const QUuid& /*session*/) {}

    // At quit the session ends, dropping pending insertions.
    void teardown() override { end(true); }
};

} // namespace zavo

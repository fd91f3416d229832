#pragma once

#include "Shell/SessionRegistry.h"

#include <QList>
#include <QUuid>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class CanvasView;

// The long-lived sessions the application object drives but does not implement itself: the desktop
// annotation session, the clipboard history service, text recognition, the long screenshot, the user's
// banners and the reading reminder. Each is reached through the small interface below, shaped after what
// the shell asks of it (the clipboard history, text recognition, the long screenshot and the desktop session
// are built: Shell/ClipboardHistorySession.h, Shell/OCRSession.h, Shell/AppLongCapture.h,
// Desktop/DesktopController.h). A session that this build does not have is an idle stand-in: nothing running,
// nothing to save, nothing to end, so the quit review and the menus can already ask it.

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
    // Brings the overlays in step with the connected displays.
    virtual void syncScreens(bool /*refreshToolbar*/) {}
    virtual void saveDesktop() {}
    // The overlay of every display, then the toolbar's panel when there is a toolbar.
    virtual QList<QWidget*> overlayPanels() const { return {}; }
    virtual QWidget* toolbarPanel() const { return nullptr; }
    // The canvas of every display overlay, and the one under the pointer (none while inactive).
    virtual QList<CanvasView*> canvases() const { return {}; }
    virtual CanvasView* currentCanvas() const { return nullptr; }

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

class ClipboardHistoryControl : public AppSession {
public:
    // A store operation runs.
    virtual bool isBusy() const = 0;
    virtual void stop() = 0;
    // Opens the clipboard history window, or brings it to the front.
    virtual void showWindow() = 0;
    void teardown() override { stop(); }
};

class TextRecognitionControl : public AppSession {
public:
    // Cancels any recognition or copy, drops its result and closes its window.
    virtual void cancel() = 0;
    void teardown() override { cancel(); }
};

class LongCaptureControl : public AppSession {
public:
    virtual bool active() const = 0;
    // Its open windows in order (selection panel, controls); empty when none is on screen.
    virtual QList<QWidget*> presentationWindows() const = 0;
    virtual CanvasView* outputCanvas() const = 0;
    virtual void cancel() = 0;
    // Starts a session on the display under the pointer; nothing while one runs.
    virtual void begin() {}
    // Brings the running session's window forward.
    virtual void showCurrent() {}
    void teardown() override { cancel(); }
};

class BannerControl : public AppSession {
public:
    virtual void dismissPopup(bool returnFocus) = 0;
    void teardown() override { dismissPopup(false); }
};

class ReadingReminderControl : public AppSession {
public:
    virtual void resetCurrentEvent() = 0;
    virtual void closeSettingsWindow() = 0;
    // A capture starts: a prompt on show steps aside.
    virtual void interruptForCapture() {}
    void teardown() override {
        resetCurrentEvent();
        closeSettingsWindow();
    }
};

// What the application object holds of those sessions; tests put their own in.
struct AppSessions {
    std::unique_ptr<DesktopControl> desktop;
    std::unique_ptr<ClipboardHistoryControl> clipboardHistory;
    std::unique_ptr<TextRecognitionControl> ocr;
    std::unique_ptr<LongCaptureControl> longCapture;
    std::unique_ptr<BannerControl> advertisements;
    std::unique_ptr<ReadingReminderControl> readingReminder;

    // Every session idle, except the clipboard history, which the application object makes itself
    // over its own pasteboard, the long screenshot, which it makes over its capture service, and text
    // recognition (Shell/OCRSession.h).
    static AppSessions idle();
};

} // namespace zavo

#pragma once

#include "Desktop/DesktopControl.h"
#include "Shell/SessionRegistry.h"
#include "Workspace/ProductNavigation.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class CanvasView;

// The long-lived sessions the application object drives but does not implement itself: the desktop
// annotation session, the clipboard history service, text recognition, the long screenshot, the user's
// banners and the reading reminder. Each is reached through the small interface below, shaped after what
// the shell asks of it (the clipboard history, text recognition, the long screenshot, the user's banners and
// the desktop session are built: Shell/ClipboardHistorySession.h, Shell/OCRSession.h, Shell/AppLongCapture.h,
// Shell/AppAdvertisements.h, Shell/AppReadingReminder.h, Desktop/DesktopController.h). A session that this
// build does not have is an idle stand-in: nothing running, nothing to save, nothing to end, so the quit
// review and the menus can already ask it.

class ClipboardHistoryControl : public AppSession {
public:
    // A store operation runs.
    virtual bool isBusy() const = 0;
    virtual void stop() = 0;
    // Opens the clipboard history window, or brings it to the front.
    virtual void showWindow() = 0;
    // Opens the clipboard picker above the task of `canvas`, to import into it.
    virtual void showImport(CanvasView& /*canvas*/) {}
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

// The user's notice (Shell/AppAdvertisements.h): banners for the workspace windows, the startup popup and
// its editor.
class BannerControl : public AppSession {
public:
    virtual void dismissPopup(bool returnFocus) = 0;
    // A new banner for a window's banner slot; null when there is none.
    virtual QWidget* makeBanner() { return nullptr; }
    // A capture or a long screenshot began: the startup popup is given up for this launch.
    virtual void suppressStartup() { dismissPopup(false); }
    virtual void workspacePresented(QWidget* /*window*/, ProductNavigationSection /*section*/) {}
    // The settings window's "Configure advertisements…": the editor above `sourceWindow`.
    virtual void showSettings(QWidget* /*sourceWindow*/) {}
    void teardown() override { dismissPopup(false); }
};

class ReadingReminderControl : public AppSession {
public:
    // Posted by the reminders, as sender, on the program's notification center whenever what the reading
    // card shows may have changed.
    static constexpr const char* didChangeNotification = "zavo.personalReadingReminderDidChange";

    virtual void resetCurrentEvent() = 0;
    virtual void closeSettingsWindow() = 0;
    // The clipboard history recorded a new text copy; its recording, pause or permission may have
    // changed.
    virtual void receiveClipboardText(const QString& /*text*/) {}
    virtual void clipboardAvailabilityChanged() {}
    // A capture starts: a prompt on show steps aside.
    virtual void interruptForCapture() {}
    // What the clipboard page's reading card shows and calls. A build without reminders reports them
    // disabled, and its configuration and current topic are not there.
    virtual bool available() const { return false; }
    virtual QString statusCaption() const { return QStringLiteral("Disabled"); }
    virtual bool enabled() const { return false; }
    virtual bool paused() const { return false; }
    virtual bool hasCurrentMatch() const { return false; }
    virtual void setEnabled(bool /*enabled*/) {}
    virtual void setPaused(bool /*paused*/) {}
    virtual void showConfiguration(QWidget* /*sourceWindow*/) {}
    virtual void showCurrentPrompt(QWidget* /*sourceWindow*/) {}
    void teardown() override {
        resetCurrentEvent();
        closeSettingsWindow();
    }
};

class SettingsControl : public AppSession {
public:
    // Shows the settings page in the workspace window.
    virtual void show() {}
    // Asked before the workspace leaves the settings page: false while a restore runs or a field cannot
    // be committed; the page's shortcut recorder ends otherwise.
    virtual bool allowsLeave() { return true; }
};

// What the application object holds of those sessions; tests put their own in.
struct AppSessions {
    std::unique_ptr<DesktopControl> desktop;
    std::unique_ptr<ClipboardHistoryControl> clipboardHistory;
    std::unique_ptr<TextRecognitionControl> ocr;
    std::unique_ptr<LongCaptureControl> longCapture;
    std::unique_ptr<BannerControl> advertisements;
    std::unique_ptr<ReadingReminderControl> readingReminder;
    std::unique_ptr<SettingsControl> settings;

    // Every session idle, except the clipboard history, which the application object makes itself
    // over its own pasteboard, the long screenshot, which it makes over its capture service, text
    // recognition (Shell/OCRSession.h), the user's banners (Shell/AppAdvertisements.h) and the reading
    // reminder (Shell/AppReadingReminder.h).
    static AppSessions idle();
};

} // namespace zavo

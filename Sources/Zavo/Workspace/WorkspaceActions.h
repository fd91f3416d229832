#pragma once

#include "Capture/CaptureRecords.h"
#include "Workspace/ProductNavigation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace zavo {

// What the workspace pages ask of the rest of the program. The application object fills in what it has;
// an empty member is a command that is not there yet (it does nothing) or a question answered "no".
struct WorkspaceActions {
    // Starts a capture of that kind; `screen` is an index into the screens (none: the one under the
    // pointer), `configuration` none means the user's stored defaults. Refusals are the capture's toasts.
    std::function<void(CaptureKind, std::optional<int> screen, std::optional<CaptureConfiguration>)> capture;
    std::function<void()> repeatRegion;
    std::function<void()> repeatWindow;
    std::function<void()> beginLongScreenshot;
    std::function<void()> cancelLongScreenshot;
    std::function<void()> cancelCapture;
    std::function<void()> dismissResult;
    // Brings back the region overlay or the result panel; false when there is none.
    std::function<bool()> resumeCapturePanel;
    // Brings the running long screenshot's window forward; false when none runs.
    std::function<bool()> showLongScreenshot;
    // Brings back a task put away while a saved image was opened elsewhere; false when there is none.
    std::function<bool()> resumeSavedImageTask;
    // A capture is under way (its countdown included), whatever shows of it.
    std::function<bool()> captureRunning;
    std::function<void()> showOperations;
    std::function<void()> showClipboardHistory;
    std::function<void()> openPanel;
    std::function<void()> pasteImage;
    std::function<void()> showSettings;
    // The settings page lets the workspace leave it (asked only while it is shown).
    std::function<bool()> settingsAllowsLeave;
    std::function<void()> showSharingAbout;
    std::function<void()> showDesktop;
    std::function<void()> openPractice;
    std::function<void()> recoverDrafts;
    std::function<void()> showHistory;
    std::function<void()> quickStart;
    std::function<void()> showAuthorizationGuide;
    std::function<void()> quit;
    std::function<void()> scrollingCapture;
    // The desktop annotation session, as the status menu drives it.
    std::function<void()> desktopShow;
    std::function<void()> desktopTogglePause;
    std::function<void()> desktopToggle;
    std::function<void()> desktopToggleVisibility;
    std::function<void()> desktopFindToolbar;
    std::function<void()> desktopEnd;
    std::function<bool()> desktopPaused;
    // Takes the status menu's pause item among the program's pause items, which keeps its title and
    // enabled state in step with the desktop session without a rebuild.
    std::function<void(QAction*)> registerDesktopPauseItem;
    // Asks the desktop session to step aside for a page; false when it refuses.
    std::function<bool()> desktopSuspend;
    // Hides a showing desktop session while an editor window is in front.
    std::function<void()> desktopYield;
    // An image editor window closed: where nothing else leads back to a desktop session the editors took
    // off the screen, the workspace shows its page once none of their windows shows.
    std::function<void()> desktopEditorClosed;
    // Brings the active (else the last) open image document forward; false when none is open.
    std::function<bool()> showActiveDocument;
    // The image document whose window is key lets the page change (no sheet, composition or refused
    // field edit); it cancels its gesture when it does.
    std::function<bool()> keyDocumentAllowsSwitch;
    // Opens files (queued by the application object until its launch has finished).
    std::function<void(const QStringList& paths)> loadURLs;
    // Opens image bytes as an untitled task.
    std::function<void(const QByteArray& data)> importImageData;
    std::function<void(const QString& message)> toast;
    // The user's notice: a new banner for a page's banner slot (none: the page has no banner); its popup
    // closed without taking the focus back; the window now showing `section`; a capture that started and
    // so gives the startup popup up for this launch.
    std::function<QWidget*()> makeAdvertisementBanner;
    std::function<void()> dismissAdvertisementPopup;
    std::function<void(QWidget* window, ProductNavigationSection section)> advertisementWorkspacePresented;
    std::function<void()> suppressStartupAdvertisement;

    std::function<bool()> finishWorkflowInputs;
    std::function<bool()> isModalUp;
    std::function<bool()> hasLastRegion;
    std::function<bool()> hasLastWindow;
    // A capture runs (countdown included), or its overlay, result panel or scrolling capture exists.
    std::function<bool()> captureInProgress;
    std::function<bool()> screenRecordingAllowed;
    // The region overlay or the capture result panel is on screen; the long screenshot's windows are.
    std::function<bool()> capturePanelVisible;
    std::function<bool()> longScreenshotVisible;
    // The desktop annotation session runs, neither suspended nor paused, and whether its overlays show.
    std::function<bool()> desktopSessionRunning;
    std::function<bool()> desktopSessionVisible;
    // The windows a page may have to stand above (the capture panels, the long screenshot's windows, the
    // desktop session's overlays): once none of them shows, the page is an ordinary window again.
    std::function<QList<QWidget*>()> coveringWindows;
    // The user wants the program to start at login and the autostart entry is not in place.
    std::function<bool()> loginItemNeedsApproval;
    std::function<void()> prepareCaptureTargets;
    std::function<QStringList()> screenNames;

    static void run(const std::function<void()>& action) {
        if (action)
            action();
    }
    static bool ask(const std::function<bool()>& question, bool fallback = false) {
        return question ? question() : fallback;
    }
};

} // namespace zavo

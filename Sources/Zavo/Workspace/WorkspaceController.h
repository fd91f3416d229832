#pragma once

#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceActions.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace zavo {

class CapturePause;
class QtProgramVisibility;
class DefaultsStore;
class StatusItem;
class WorkspaceWindow;

// The workspace window and what switches its pages: the start page, the capture hub, the import page and
// the other sections, the rule that refuses a switch while input is unfinished, the way back to a running
// screenshot, the status item and the capture pause. Owned by the application object.
class WorkspaceController : public QObject {
    Q_OBJECT
public:
    WorkspaceController(DefaultsStore& defaults, WorkspaceActions actions, bool showsWindows,
                        QObject* parent = nullptr);
    ~WorkspaceController() override;

    WorkspaceActions& actions() { return actions_; }
    DefaultsStore& defaults() const { return defaults_; }
    bool showsWindows() const { return showsWindows_; }
    // Whether launching has finished (dropped files are queued by the application object until then).
    std::function<bool()> launchFinished;
    // The main menu's top-level menu with this translated title (the page's menu row opens it).
    std::function<QMenu*(const QString&)> mainMenu;

    WorkspaceWindow* home() const;
    // The workspace window, made now when it does not exist yet: a page may be built for it first.
    WorkspaceWindow* homeWindow();
    QWidget* emptyImageWindow() const { return emptyImageWindow_; }
    ProductNavigationSection workspaceSection() const { return workspaceSection_; }
    QUuid homePresentationEpoch() const { return homePresentationEpoch_; }
    // An open that began while the home window showed must not come forward over what replaced it.
    void renewHomePresentationEpoch() { homePresentationEpoch_ = QUuid::createUuid(); }
    bool isPresentingWorkspace() const { return isPresentingWorkspace_; }
    // Set while a window of the program is brought forward on purpose (an image document too), so that
    // the activation it causes is not taken for the user's.
    void setPresentingWorkspace(bool presenting) { isPresentingWorkspace_ = presenting; }
    CapturePause& capturePause() const { return *capturePause_; }
    // Whether the program has hidden its windows itself (a capture pause).
    bool programHidden() const;
    // The running capture's identifier changed: a capture that starts silences the startup popup, and
    // any change drops a region remembered to come back after a pause.
    void captureIDChanged(const std::optional<QUuid>& previous, const std::optional<QUuid>& current);
    StatusItem& statusItem() const { return *statusItem_; }

    // False while a modal runs or text is still being composed in the workspace window (which says so).
    bool canSwitchWorkspace();
    bool presentWorkspace(ProductNavigationSection section, QWidget* content);
    void showHome();
    void showCaptureHub();
    void showImageWorkspace();
    void showEmptyImageWorkspace(bool standalone);
    // What a sidebar button of `section` does.
    void showSection(ProductNavigationSection section);

    QWidget* productWorkspacePage(ProductNavigationSection section, QWidget* content);
    ProductNavigationView* productNavigation(ProductNavigationSection selected);
    QWidget* productMenuRow();

    // Brings the workspace window forward now, or once a capture pause's hide has completed.
    void presentWorkspaceAfterCapturePauseHide();

    bool hasCurrentCapture() const;
    void showCurrentCapture();
    // The program hid itself for a kept capture. Where no tray shows the status menu, nothing else on
    // screen would lead back: the workspace window shows the screenshots page, whose "Continue current
    // screenshot" brings the task back, behind the program the user turned to and without the keyboard.
    // False when the status item is the way back or the page cannot change.
    bool leaveWayBackToCapture();
    void refreshToolbarPreferences();
    // When the status item is set up by `applyProductPreferences`. Asking whether the desktop has a tray
    // waits for the session bus, which the first window need not wait for.
    enum class StatusItemTiming { now, onceEventLoopRuns };
    // Applies the taskbar and status-item preferences; never leaves the program with neither.
    void applyProductPreferences(StatusItemTiming timing = StatusItemTiming::now);
    // Whether the workspace window is listed in the taskbar ("showDockIcon").
    bool listedInTaskbar() const { return listedInTaskbar_; }
    // The level the workspace window floats at now: above the capture panels while one shows, and above
    // the desktop session's overlays while they show.
    int workspaceLevel() const { return workspaceLevel_; }

signals:
    void pagePresented(ProductNavigationSection section);

private:
    void ensureHome();
    enum class Arrival { forward, behind };
    void installPage(ProductNavigationSection section, QWidget* content, QWidget* focus,
                     Arrival arrival = Arrival::forward);
    void bringForward(QWidget* window);
    void leaveBehind(QWidget* window);
    void applyWindowLevel(bool includeLongScreenshot);

    DefaultsStore& defaults_;
    WorkspaceActions actions_;
    bool showsWindows_;
    QPointer<WorkspaceWindow> home_;
    QPointer<QWidget> emptyImageWindow_;
    ProductNavigationSection workspaceSection_ = ProductNavigationSection::start;
    QUuid homePresentationEpoch_ = QUuid::createUuid();
    bool isPresentingWorkspace_ = false;
    bool listedInTaskbar_ = true;
    int workspaceLevel_ = 0;
    std::unique_ptr<QtProgramVisibility> visibility_;
    std::unique_ptr<CapturePause> capturePause_;
    std::unique_ptr<StatusItem> statusItem_;
};

} // namespace zavo

#pragma once

#include "Capture/CaptureRecords.h"
#include "Clipboard/ClipboardTaskItem.h"
#include "Document/DocumentRegistry.h"
#include "Document/DraftDocument.h"
#include "Document/InkStyle.h"
#include "Foundation/DefaultsValue.h"
#include "Foundation/OperationCancellation.h"
#include "Kit/TransientToast.h"
#include "Settings/HotKeyManager.h"
#include "Shell/AppServices.h"
#include "Shell/AppSessions.h"
#include "Shell/DocumentPresentationContext.h"
#include "Shell/MainMenu.h"
#include "Shell/TaskRegistry.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace zavo {

class AppCaptureHost;
class AppDocumentHost;
class CaptureResults;
class StylePresetManagers;
class TaskInspectors;
class DesktopPins;
class SavedImageNotices;
class DraftsAndHistory;
class AppQuit;
class TaskHistories;
class HelpCommands;
class CaptureSaves;
class TaskAuxiliaries;
class CaptureLibraries;
class AppAuthorization;
class AppActivation;
class FileOpening;
class DocumentHost;
class CaptureFlow;
class CaptureService;
class ClipboardCopier;
class SystemCopyPasteboard;
class CanvasView;
struct TaskCommandHooks;
class ImageDocument;
class FileExportQueue;
class KitClock;
class Localizer;
class NotificationCenter;
class OperationRegistry;
class UserDefaults;
class WorkspaceController;
class WorkspaceWindow;
struct CanvasHistoryPersistence;
class AppUpdateController;

// The one object through which every window, menu and service reaches shared state. Created by the
// entry, it lives for the whole run. Its state lives in the coordinators it owns (documents, tasks,
// sessions, file opening, quit review, activation, permissions, libraries, drafts, pins, inspectors,
// task history and auxiliary windows, result panel, capture saves, saved-image notices, style presets,
// the Help menu), reached through their accessors; a subsystem still to come registers with the
// registries rather than adding a branch here. Each remaining section is implemented in
// AppController_<Section>.cpp.
class AppController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* dataRootName = "zavo.orvik.app";
    static constexpr const char* sceneBudgetNotice = "zavo.scene-budget-notice";
    static constexpr const char* smokeArgument = "--ui-smoke";
    // How long the application waits at quit for background jobs still running.
    static constexpr int quitJobWaitMilliseconds = 30'000;
    static constexpr const char* failedShortcutsMessage =
        "Some global shortcuts could not be registered. Open Settings to choose different keys.";

    explicit AppController(AppServices services);
    ~AppController() override;

    // ---- Application object (AppController.cpp)
    HotKeyManager& hotkeys() const { return *hotkeys_; }
    CaptureService& captureService() const { return *captureService_; }
    FileExportQueue& outputQueue() const { return *outputQueue_; }
    UserDefaults& defaults() const { return *defaults_; }
    const Localizer& localizer() const { return *localizer_; }
    // The private data root: drafts, screenshot history and the clipboard store live under it.
    const QString& supportURL() const { return supportURL_; }
    bool menuPrivacySession() const { return menuPrivacySession_; }
    QUuid clipboardID() const { return clipboardID_; }
    // Launching counts as finished once the launch sequence has run its first steps.
    bool hasFinishedLaunching() const { return launched_; }

    // ---- Launch sequence (AppController_Launch.cpp)
    // Runs the launch sequence once. False when the program cannot run: the reason was shown in an
    // alert and the caller ends the program with a failure status.
    bool applicationDidFinishLaunching();
    void handleGlobalAction(GlobalAction action);
    // Builds the main menu and records the privacy-session value it was built with.
    void setupMenu();
    int menuBuilds() const { return menuBuilds_; }
    void refreshLanguage();

    // ---- Permissions and login item (AppAuthorization.cpp)
    AppAuthorization& authorization() const { return *authorization_; }

    // ---- Drafts and screenshot history (DraftsAndHistory.cpp)
    DraftsAndHistory& drafts() const { return *drafts_; }

    // ---- Capture library windows (CaptureLibraries.cpp)
    CaptureLibraries& libraries() const { return *libraries_; }

    // ---- Opening files (FileOpening.cpp)
    FileOpening& files() const { return *files_; }
    // The background operations in progress, shown in the progress panels.
    OperationRegistry& operations();

    // ---- Main menu (AppController_Menu.cpp)
    // The description every task window's menu bar is built from.
    MenuDescription mainMenuDescription();
    // A window that shows the main menu from now on; the menu is rebuilt on it with every change.
    void registerTaskWindow(QWidget* window);
    // The canvas a menu command acts on, and the open document that canvas belongs to.
    QObject* currentCanvas() const;
    OpenDocument* commandDocument() const;
    // Capture panels and sessions built elsewhere name their canvas here when theirs is current.
    std::function<QObject*()> currentCanvasProvider;
    // Commands of subsystems built elsewhere, by menu item id ("capture-region", "save-project"...);
    // an item without a handler does nothing.
    std::map<QString, std::function<void()>> commandHandlers;
    void runCommand(const QString& id);
    // ---- Activation and window lifecycle (AppActivation.cpp)
    AppActivation& activation() const { return *activation_; }

protected:
    // Watches the closing of the task windows that carry the main menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // ---- The Help menu's commands (HelpCommands.cpp)
    HelpCommands& help() const { return *help_; }

    // ---- Quit review (AppQuit.cpp)
    AppQuit& quit() const { return *quit_; }
    // True when no input is pending any more; false, leaving the input as it is, while a modal runs or
    // text cannot be committed (AppController_Inputs.cpp).
    bool finishWorkflowInputs();

    // ---- Presentation snapshot (AppController_Presentation.cpp)
    PresentationState presentationState() const;
    // Filled by the windows and sessions that know more of what the user is doing (canvases, the
    // desktop session, capture panels).
    std::function<void(PresentationState&)> presentationProbe;

    // ---- Workspace (AppController_Workspace.cpp)
    void showHome();
    // The import page offering to open, paste or drop an image or project: in its own window when
    // `standalone` (an image document whose image was cleared), else as the home window's image page.
    void showEmptyImageWorkspace(bool standalone);
    WorkspaceWindow* home() const;
    // The workspace window's pages, the status item and the capture pause.
    WorkspaceController& workspace() const { return *workspace_; }

    // ---- Capture (AppController_Capture.cpp)
    // Starts a capture of `kind`; `screenID` none means the display under the pointer.
    void capture(CaptureKind kind, std::optional<std::uint32_t> screenID = std::nullopt,
                 std::optional<CaptureConfiguration> configuration = std::nullopt);
    // The single end of the capture in flight, whichever road ends it.
    void cancelCapture();
    CaptureFlow& captureFlow() const { return *captureFlow_; }
    ClipboardCopier& clipboardCopier() const { return *clipboardCopier_; }
    // Puts records chosen in the clipboard window into a task's canvas as one edit (ClipboardTaskImport).
    void importClipboardItems(std::vector<ClipboardTaskItem> items, CanvasView& canvas,
                              std::shared_ptr<OperationCancellation> cancellation,
                              std::function<bool()> isCurrent, Completion<bool> completion);

    // ---- Toasts (AppController_Toast.cpp)
    // Shows the short text and kind that the toast table gives for `message`; `kind` overrides the kind.
    void toast(const QString& message, std::optional<TransientToastContent::Kind> kind = std::nullopt);
    QWidget* toastPanel() const { return toasts_->panel(); }

    // ---- Saved-image notice and hand-off (SavedImageNotices.cpp)
    SavedImageNotices& savedImages() const { return *savedImages_; }

    // ---- Error reporting (AppController_Errors.cpp)
    // Reports a failed command: nothing for a cancellation, otherwise an alert.
    void error(const std::exception_ptr& failure);
    QString localizedError(const std::exception_ptr& failure) const;

    // ---- Task history commands and the editing history window (TaskHistories.cpp)
    // The live task canvases, in order, and the windows that own them.
    TaskRegistry& tasks() { return tasks_; }
    TaskHistories& histories() const { return *histories_; }
    // The open document whose canvas this is, or null.
    ImageDocument* documentOf(const CanvasView& canvas) const;
    // What the history buttons of a task need of the program.
    TaskCommandHooks taskCommandHooks();

    // ---- Image documents (AppController_Documents.cpp)
    // Opens `image` in a document window of its own, named after the file; the document is listed and
    // brought to the front.
    ImageDocument* openImageDocument(const QImage& image, const QString& sourcePath);
    // The one list of open documents (and the active one) and the road by which they open.
    DocumentRegistry& documentRegistry() const { return *documentRegistry_; }
    // What image documents are built over.
    DocumentHost& documentHost() const;
    // Whether the workspace may take the user elsewhere now (the workspace's rule,
    // AppController_Workspace.cpp).
    bool canSwitchWorkspace() const;
    NotificationCenter& notifications() const { return *center_; }
    void renewClipboardID() { clipboardID_ = QUuid::createUuid(); }
    // Called with every new document before it is shown (tests answer its prompts).
    std::function<void(ImageDocument&)> configureDocument;

    // ---- Style presets (StylePresetManagers.cpp)
    StylePresetManagers& stylePresets() const { return *stylePresets_; }

    // ---- Pinning to the desktop (DesktopPins.cpp)
    DesktopPins& pins() const { return *pins_; }

    // ---- Pixel and layer inspectors (TaskInspectors.cpp)
    TaskInspectors& inspectors() const { return *inspectors_; }

    // ---- Auxiliary windows of a task (TaskAuxiliaries.cpp)
    TaskAuxiliaries& auxiliaries() const { return *auxiliaries_; }

    // ---- Capture saving (CaptureSaves.cpp)
    CaptureSaves& captureSaves() const { return *captureSaves_; }
    // Opens a capture task's image in an image document named "Screenshot", with its scene, its undo
    // history (when given) and `tool` current, and shows it (AppController_CaptureDocuments.cpp).
    // False, with nothing opened, while text being typed in the active document cannot be finished.
    // `name` (translated) replaces "Screenshot" when given.
    ImageDocument* openCaptureDocument(const QImage& image, const Scene& scene,
                                       const std::optional<CanvasHistoryPersistence>& history, Tool tool,
                                       const QString& name = QString());

    // ---- Capture result panel (CaptureResults.cpp)
    CaptureResults& results() const { return *results_; }

    // ---- Main-menu commands and the sessions built elsewhere (AppController_MenuCommands.cpp)
    AppSessions& sessions() { return *sessions_; }
    // The subsystems launched with the program and torn down at quit, in order.
    SessionRegistry& sessionRegistry() { return sessionRegistry_; }
    // The menu's "Hide Zavo": hides the program until the user brings it back.
    void hideApplicationByUser();
    // The desktop pause item: registered so that a session change updates it in place, and its command.
    void registerDesktopPauseMenuItem(QAction* item);
    void toggleDesktopPause();

    // ---- Update window (AppController_Updates.cpp): made on first request, kept for the run.
    void showAppUpdates();
    AppUpdateController* appUpdates() const;

signals:
    void launchFinished();
    // A full-screen capture or a confirmed region, ready for the result panel.
    void captureCompleted();

private:
    // The sections' own steps, reached only by the application object and its hosts.
    // The first open document whose window is key lets the page change: no composition in its text
    // editor or property fields and no field that refuses to end its edit; its gesture is abandoned then.
    bool keyDocumentAllowsSwitch();
    static const DefaultsValue::Dictionary& registeredDefaults();
    // Gives the main menu's "Export image…" and "Copy image" their commands.
    void installOutputCommands();
    // Gives every main-menu item without a command of its own subsystem the command it runs.
    void installMenuCommands();
    // The desktop pause item in its current state; registered so a session change updates it in place.
    MenuEntry desktopPauseMenuEntry();
    void refreshDesktopPauseMenuItems();
    // Whether the desktop pause item can act now: a session runs and is not suspended.
    bool desktopPauseEnabled() const;

    void observe(const char* name, std::function<void(const QVariantMap&)> work);
    void showSceneBudgetNotice(const QVariantMap& userInfo);
    void userDefaultsChanged();
    void makeWorkspace();
    void connectDocumentRegistry();
    void registerTasks();
    void registerSessions();
    void installSaveCommands();
    void setupCapture();

    AppServices services_;
    // First in, last out: documents reach the application through them until the very end.
    std::unique_ptr<AppDocumentHost> documentHost_;
    std::unique_ptr<DocumentRegistry> documentRegistry_;
    TaskRegistry tasks_;
    UserDefaults* defaults_;
    NotificationCenter* center_;
    Localizer* localizer_;

    // Declared in construction order: the hot-key manager first, the data root last.
    std::unique_ptr<HotKeyManager> hotkeys_;
    std::unique_ptr<CaptureService> captureService_;
    bool launched_ = false;
    std::unique_ptr<WorkspaceController> workspace_;
    QUuid clipboardID_;
    std::unique_ptr<FileExportQueue> outputQueue_;
    QList<QUuid> notificationTokens_;
    bool menuPrivacySession_ = false;
    QString supportURL_;
    QString dataLocation_;

    std::unique_ptr<ToastPresenter> toasts_;
    std::unique_ptr<FileOpening> files_;
    std::unique_ptr<OperationRegistry> operations_;
    QList<QPointer<QWidget>> taskWindows_;
    std::unique_ptr<AppQuit> quit_;
    std::unique_ptr<AppActivation> activation_;
    int menuBuilds_ = 0;

    // Capture: the flow goes first when the object ends, before what it uses.
    std::unique_ptr<AppCaptureHost> captureHost_;
    std::unique_ptr<SystemCopyPasteboard> copyPasteboard_;
    std::unique_ptr<ClipboardCopier> clipboardCopier_;
    std::unique_ptr<CaptureFlow> captureFlow_;
    std::unique_ptr<AppAuthorization> authorization_;
    KitClock* clock_;
    std::unique_ptr<DraftsAndHistory> drafts_;
    std::unique_ptr<CaptureLibraries> libraries_;
    std::unique_ptr<TaskHistories> histories_;
    std::unique_ptr<HelpCommands> help_;
    std::unique_ptr<TaskAuxiliaries> auxiliaries_;
    std::unique_ptr<DesktopPins> pins_;

    std::unique_ptr<TaskInspectors> inspectors_;
    std::unique_ptr<StylePresetManagers> stylePresets_;
    std::unique_ptr<SavedImageNotices> savedImages_;
    std::unique_ptr<CaptureSaves> captureSaves_;
    std::unique_ptr<CaptureResults> results_;
    std::unique_ptr<AppSessions> sessions_ = std::make_unique<AppSessions>(AppSessions::idle());
    SessionRegistry sessionRegistry_;
    std::unique_ptr<AppSession> captureSession_;
    QList<QPointer<QAction>> desktopPauseMenuItems_;
    bool observesDesktopPauseMenus_ = false;
    struct UpdateClient;
    std::shared_ptr<UpdateClient> updates_;
};

} // namespace zavo

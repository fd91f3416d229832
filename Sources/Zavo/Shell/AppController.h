#pragma once

#include "Capture/CaptureRecords.h"
#include "Clipboard/ClipboardTaskItem.h"
#include "Document/DocumentRegistry.h"
#include "Foundation/OperationCancellation.h"
#include "Kit/TransientToast.h"
#include "Settings/GeneralCaptureSettings.h"
#include "Settings/HotKeyManager.h"
#include "Settings/ProductPreferencesRestore.h"
#include "Shell/AppHost.h"
#include "Shell/AppServices.h"
#include "Shell/AppSessions.h"
#include "Shell/TaskRegistry.h"

#include <QObject>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>

namespace zavo {

class AppCapture;
class AppDesktopPeers;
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
class AppLaunch;
class AppMenus;
class AppPresentation;
class FileOpening;
class DocumentHost;
class DocumentOpenings;
class CaptureFlow;
class CaptureService;
class ClipboardCopier;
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
class AppUpdateController;

// The one object through which every window, menu and service reaches shared state, for the whole run: its
// state lives in the coordinators and registries it owns. A new subsystem registers with the registries.
class AppController : public QObject, public AppHost {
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
    NotificationCenter& notifications() const { return *center_; }
    // The private data root: drafts, screenshot history and the clipboard store live under it.
    const QString& supportURL() const override { return supportURL_; }
    QUuid clipboardID() const override { return clipboardID_; }
    void renewClipboardID() override { clipboardID_ = QUuid::createUuid(); }
    // The background operations in progress, shown in the progress panels (AppController_Operations.cpp).
    OperationRegistry& operations() override;

    // ---- The coordinators holding each section's state and logic, in the files named after them.
    // The program as a whole: launch sequence, global shortcuts and language; the main menu and the
    // canvas its commands act on; activation and closing windows; permissions and login item; toasts,
    // alerts and the presentation snapshot; the Help menu; the quit review.
    AppLaunch& launch() const { return *launch_; }
    AppMenus& menus() const { return *menus_; }
    AppActivation& activation() const { return *activation_; }
    AppAuthorization& authorization() const { return *authorization_; }
    AppPresentation& presentation() const { return *presentation_; }
    HelpCommands& help() const { return *help_; }
    AppQuit& quit() const { return *quit_; }
    // Documents and tasks: opening documents and files, drafts and screenshot history, the library
    // windows, task history, inspectors, auxiliary windows, style presets, pinning to the desktop.
    DocumentOpenings& openings() const { return *openings_; }
    FileOpening& files() const { return *files_; }
    DraftsAndHistory& drafts() const { return *drafts_; }
    CaptureLibraries& libraries() const { return *libraries_; }
    TaskHistories& histories() const { return *histories_; }
    TaskInspectors& inspectors() const { return *inspectors_; }
    TaskAuxiliaries& auxiliaries() const { return *auxiliaries_; }
    StylePresetManagers& stylePresets() const { return *stylePresets_; }
    DesktopPins& pins() const { return *pins_; }
    // A finished capture: its result panel, its saving, the saved-image notice and hand-off.
    CaptureResults& results() const { return *results_; }
    CaptureSaves& captureSaves() const { return *captureSaves_; }
    SavedImageNotices& savedImages() const { return *savedImages_; }
    // The program as the desktop session, its toolbar and its page see it.
    AppDesktopPeers& desktopPeers() const { return *desktopPeers_; }

    // ---- Launch (AppController_Launch.cpp)
    // Runs the launch sequence once; false (the reason shown in an alert) when the program cannot run.
    bool applicationDidFinishLaunching();
    // Launching counts as finished once the launch sequence has run its first steps.
    bool hasFinishedLaunching() const;
    // False, leaving input as it is, while a modal runs or text cannot be committed (_Inputs.cpp).
    bool finishWorkflowInputs() override;

    // ---- Workspace (AppController_Workspace.cpp)
    void showHome() override;
    WorkspaceWindow* home() const override;
    // The workspace window's pages, the status item and the capture pause.
    WorkspaceController& workspace() const { return *workspace_; }
    // Whether the workspace may take the user elsewhere now (the workspace's rule).
    bool canSwitchWorkspace() const override;

    // ---- Capture (AppController_Capture.cpp)
    // Starts a capture of `kind`; `screenID` none means the display under the pointer.
    void capture(CaptureKind kind, std::optional<std::uint32_t> screenID = std::nullopt,
                 std::optional<CaptureConfiguration> configuration = std::nullopt);
    // The single end of the capture in flight, whichever road ends it.
    void cancelCapture();
    CaptureFlow& captureFlow() const;
    ClipboardCopier& clipboardCopier() const;
    // The capture in flight and what it is built over.
    AppCapture& captureSession() const { return *capture_; }
    // Puts records chosen in the clipboard window into a task's canvas as one edit (ClipboardTaskImport).
    void importClipboardItems(std::vector<ClipboardTaskItem> items, CanvasView& canvas,
                              std::shared_ptr<OperationCancellation> cancellation,
                              std::function<bool()> isCurrent, Completion<bool> completion);

    // ---- Toasts and error alerts (AppPresentation.cpp)
    // Shows the short text and kind that the toast table gives for `message`; `kind` overrides the kind.
    void toast(const QString& message, std::optional<TransientToastContent::Kind> kind = std::nullopt);
    // Reports a failed command: nothing for a cancellation, otherwise an alert.
    void error(const std::exception_ptr& failure);

    // ---- Documents and tasks
    // The one list of open documents (and the active one) and the road by which they open.
    DocumentRegistry& documentRegistry() const { return *documentRegistry_; }
    // What image documents are built over.
    DocumentHost& documentHost() const;
    // The live task canvases, in order, and the windows that own them.
    TaskRegistry& tasks() { return tasks_; }
    // The open document whose canvas this is, or null.
    ImageDocument* documentOf(const CanvasView& canvas) const;
    // What the history buttons of a task need of the program.
    TaskCommandHooks taskCommandHooks();

    // ---- The sessions built elsewhere (AppSessions.h)
    AppSessions& sessions() { return *sessions_; }
    // The subsystems launched with the program and torn down at quit, in order.
    SessionRegistry& sessionRegistry() { return sessionRegistry_; }

    // ---- Shared capture settings and preference restore (AppController_Preferences.cpp)
    // Every canvas the general capture parameters reach: open documents, desktop displays, the region
    // overlay, the long screenshot's output, then the result panel's canvases; each listed once.
    QList<CanvasView*> generalCaptureCanvases() const override;
    GeneralCaptureServices generalCaptureServices();
    bool applyGeneralCaptureParameters(const GeneralCaptureParameters& parameters, bool selection, bool frame,
                                       bool output,
                                       const std::vector<CaptureParameterSnapshot>& restoring = {},
                                       QWidget* preservingFieldEditorIn = nullptr);
    GeneralCaptureCheckpoint generalCaptureCheckpoint();
    // Opens, or brings forward on `selectedTab`, the "General settings" window of a live task canvas.
    void showTaskSettings(CanvasView& canvas, std::optional<int> selectedTab = std::nullopt) override;
    // The stores a restore of preference categories spans.
    PreferenceRestoreServices preferenceRestoreServices();

    // ---- Update window (AppController_Updates.cpp): made on first request, kept for the run.
    void showAppUpdates();
    AppUpdateController* appUpdates() const;

signals:
    void launchFinished();
    // A full-screen capture or a confirmed region, ready for the result panel.
    void captureCompleted();

private:
    // The sections' own steps, reached only by the application object and its hosts.
    void makeWorkspace();
    void registerTasks();
    void registerSessions();

    AppServices services_;
    // First in, last out: documents reach the application through them until the very end.
    std::unique_ptr<AppDocumentHost> documentHost_;
    std::unique_ptr<DocumentRegistry> documentRegistry_;
    std::unique_ptr<DocumentOpenings> openings_;
    TaskRegistry tasks_;
    UserDefaults* defaults_;
    NotificationCenter* center_;
    Localizer* localizer_;

    // Declared in construction order: the hot-key manager first, the data root last.
    std::unique_ptr<HotKeyManager> hotkeys_;
    std::unique_ptr<CaptureService> captureService_;
    std::unique_ptr<WorkspaceController> workspace_;
    QUuid clipboardID_;
    std::unique_ptr<FileExportQueue> outputQueue_;
    QString supportURL_;
    QString dataLocation_;

    std::unique_ptr<AppPresentation> presentation_;
    std::unique_ptr<AppLaunch> launch_;
    std::unique_ptr<FileOpening> files_;
    std::unique_ptr<OperationRegistry> operations_;
    std::unique_ptr<AppQuit> quit_;
    std::unique_ptr<AppActivation> activation_;
    // After the activation it tells of closing windows.
    std::unique_ptr<AppMenus> menus_;

    std::unique_ptr<AppCapture> capture_;
    std::unique_ptr<AppAuthorization> authorization_;
    KitClock* clock_;
    std::unique_ptr<DraftsAndHistory> drafts_;
    std::unique_ptr<CaptureLibraries> libraries_;
    std::unique_ptr<TaskHistories> histories_;
    std::unique_ptr<HelpCommands> help_;
    std::unique_ptr<TaskAuxiliaries> auxiliaries_;
    std::unique_ptr<DesktopPins> pins_;
    // A child of this object: the desktop session's later steps end with the program.
    AppDesktopPeers* desktopPeers_ = nullptr;

    std::unique_ptr<TaskInspectors> inspectors_;
    std::unique_ptr<StylePresetManagers> stylePresets_;
    std::unique_ptr<SavedImageNotices> savedImages_;
    std::unique_ptr<CaptureSaves> captureSaves_;
    std::unique_ptr<CaptureResults> results_;
    std::unique_ptr<AppSessions> sessions_ = std::make_unique<AppSessions>(AppSessions::idle());
    SessionRegistry sessionRegistry_;
    struct UpdateClient;
    std::shared_ptr<UpdateClient> updates_;
};

} // namespace zavo

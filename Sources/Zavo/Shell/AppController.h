#pragma once

#include "AutostartLoginItem.h"
#include "Capture/CaptureRecords.h"
#include "Document/DocumentRegistry.h"
#include "Document/DraftDocument.h"
#include "Document/InkStyle.h"
#include "Foundation/DefaultsValue.h"
#include "Kit/TransientToast.h"
#include "Settings/HotKeyManager.h"
#include "Shell/AppServices.h"
#include "Shell/AppSessions.h"
#include "Shell/DocumentPresentationContext.h"
#include "Shell/MainMenu.h"
#include "Shell/QuitReview.h"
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
class QScreen;

namespace zavo {

namespace platform {
class ScreenCaptureBackend;
}

class AppCaptureHost;
class AppDocumentHost;
class CaptureResults;
class StylePresetManagers;
class TaskInspectors;
class DesktopPins;
class SavedImageNotices;
class DraftsAndHistory;
class DocumentHost;
class AppLibraryHost;
class CaptureLibraryHost;
class CaptureFlow;
class CaptureService;
class ClipboardCopier;
class SystemCopyPasteboard;
class AuthorizationGuide;
class CanvasView;
struct TaskCommandHooks;
class CaptureLibraryController;
class ImageDocument;
class FileExportQueue;
class KitClock;
class OperationCancellation;
struct OutputDestination;
class PrivateStorageQueue;
class ScheduledTask;
class DesktopPinningSession;
struct DesktopInsertionTarget;
class StylePresetsWindow;
class Localizer;
class LoginItemAuthorizationMonitor;
class NotificationCenter;
class OperationProgress;
class OperationRegistry;
class UserDefaults;
class WorkspaceController;
class WorkspaceWindow;
class ImageInspectorController;
class CaptureSaver;
struct CaptureSaveRequest;
struct CanvasHistoryPersistence;
struct CaptureResult;
class OutputPreferences;
class CaptureResultEditingView;
class AppUpdateController;

// The one object through which every window, menu and service reaches shared state. Created by the
// entry, it lives for the whole run. Its state lives in the coordinators it owns (documents, tasks,
// sessions, drafts, pins, inspectors, result panel, saved-image notices, style presets), reached through
// their accessors; a subsystem still to come registers with the registries rather than adding a branch
// here. Each remaining section is implemented in AppController_<Section>.cpp.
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

    AppController();
    explicit AppController(AppServices services);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // ---- Application object (AppController.cpp)
    HotKeyManager& hotkeys() const { return *hotkeys_; }
    CaptureService& captureService() const { return *captureService_; }
    FileExportQueue& outputQueue() const { return *outputQueue_; }
    LoginItemAuthorizationMonitor& loginItemMonitor() const { return *loginItemMonitor_; }
    UserDefaults& defaults() const { return *defaults_; }
    const Localizer& localizer() const { return *localizer_; }
    // The private data root: drafts, screenshot history and the clipboard store live under it.
    const QString& supportURL() const { return supportURL_; }
    bool menuPrivacySession() const { return menuPrivacySession_; }
    QUuid homePresentationEpoch() const;
    QUuid clipboardID() const { return clipboardID_; }
    // Launching counts as finished once the launch sequence has run its first steps.
    bool hasFinishedLaunching() const { return launched_; }

    // ---- Launch sequence (AppController_Launch.cpp)
    // Runs the launch sequence once. False when the program cannot run: the reason was shown in an
    // alert and the caller ends the program with a failure status.
    bool applicationDidFinishLaunching();
    void handleGlobalAction(GlobalAction action);
    void openPractice();
    bool practiceOpened() const { return practiceOpened_; }
    // Builds the main menu and records the privacy-session value it was built with.
    void setupMenu();
    int menuBuilds() const { return menuBuilds_; }
    void refreshLanguage();

    // ---- Permissions and login item (AppController_Authorization.cpp)
    void checkLoginItemAuthorization(bool registerDefault);
    // Whether a notice may open the permissions guide by itself now: only while the user is idle on the
    // home window.
    bool canPresentAuthorizationNotice() const;
    void showAuthorizationGuide();
    int authorizationGuideRequests() const { return authorizationGuideRequests_; }
    AuthorizationGuide* authorizationGuide() const { return authorizationGuide_.get(); }
    platform::LoginItemStatus loginItemStatus() const;
    void setLoginItemEnabled(bool enabled);

    // ---- Drafts and screenshot history (DraftsAndHistory.cpp)
    DraftsAndHistory& drafts() const { return *drafts_; }
    bool quitting() const { return quitting_; }
    void setQuitting(bool quitting) { quitting_ = quitting; }

    // ---- Capture library windows (AppController_Library.cpp)
    // The screenshot history and the recoverable drafts, each one window made on first use.
    void showHistory();
    void recoverDrafts();
    CaptureLibraryController* screenshotLibrary() const;
    CaptureLibraryController* draftLibrary() const;

    // ---- Opening files (AppController_Files.cpp)
    // Files handed over by the system or by another copy of the program: held until launching has
    // finished, opened at once afterwards.
    void openFiles(const QStringList& paths);
    const QStringList& pendingLaunchURLs() const { return pendingLaunchURLs_; }
    void loadURLs(const QStringList& paths, bool recovered, bool allowInitialHomeActivation);
    const QStringList& openedFiles() const { return openedFiles_; }
    void openPanel();
    void pasteImage();
    // Opens encoded image data as an untitled document. `requestIsCurrent` tells whether the request
    // still matters; closing `cancelWhenWindowCloses` cancels the import.
    void importImageData(const QByteArray& data, const std::optional<QString>& name = std::nullopt,
                         std::function<bool()> requestIsCurrent = {},
                         QWidget* cancelWhenWindowCloses = nullptr);
    void addRecent(const QString& path);
    const std::vector<std::shared_ptr<OpenDocument>>& documents() const {
        return documentRegistry_->documents();
    }
    // Called by a document when its window closed for good.
    void documentClosed(const OpenDocument* document);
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
    void about();
    void quickStart();
    // ---- Activation and window lifecycle (AppController_Activation.cpp)
    // The program was started again or its launcher clicked: brings the first visible window forward,
    // else shows the home page. True when the home page was shown.
    bool applicationShouldHandleReopen();
    // The program became the active application: checks the login item and brings back a task handed
    // to another application when none of the program's windows shows.
    void applicationDidBecomeActive();
    // Every window the application object watches reports its closing here.
    void windowWillClose(QWidget* window);

protected:
    // Watches the closing of the task windows that carry the main menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // The quick-start file for the interface language, under `folder`.
    static QString quickStartPath(const QString& folder, const QString& language);

    // ---- Quit review (AppController_Quit.cpp)
    // True when no input is pending any more; false, leaving the input as it is, while a modal runs or
    // text cannot be committed.
    bool finishWorkflowInputs();
    // The review before the program may end: true means terminate now.
    bool applicationShouldTerminate();
    // Every quit request (the menu, termination signals, the session manager) comes here.
    void requestQuit();
    bool isReviewingTermination();
    // Answers the review's questions in place of the alert (tests); returns the chosen button.
    std::function<QuitHost::Answer(const QString& message, const QString& informative)> quitQuestion;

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

    // ---- Task history commands and the editing history window (AppController_History.cpp)
    // The live task canvases, in order, and the windows that own them.
    TaskRegistry& tasks() { return tasks_; }
    // The open document whose canvas this is, or null.
    ImageDocument* documentOf(const CanvasView& canvas) const;
    // Whether the canvas still belongs to a live task: an open document's, a capture panel's, the long
    // screenshot's output, or a display overlay of a running desktop session.
    bool isTaskCanvasCurrent(const CanvasView& canvas) const;
    // The capture window that shows the canvas: the current result panel, or the region overlay while it
    // owns the capture in flight on an unchanged display.
    QWidget* capturePanel(const CanvasView& canvas) const;
    // What the history buttons of a task need of the program.
    TaskCommandHooks taskCommandHooks();
    // Opens the editing history window of a document canvas above its window.
    void showEditingHistory(CanvasView& canvas);

    // ---- Image documents (AppController_Documents.cpp)
    // Opens `image` in a document window of its own, named after the file; the document is listed and
    // brought to the front.
    ImageDocument* openImageDocument(const QImage& image, const QString& sourcePath);
    // Decodes the file and opens it; a file that is no usable image is reported and opens nothing.
    ImageDocument* openImageFile(const QString& path);
    // The one list of open documents and the road by which they open.
    DocumentRegistry& documentRegistry() const { return *documentRegistry_; }
    // What image documents are built over.
    DocumentHost& documentHost() const;
    // The open image documents, in the order they were opened; `documents()` is the shell's view of them.
    const QList<ImageDocument*>& imageDocuments() const { return documentRegistry_->imageDocuments(); }
    // Makes the document window of a loaded image or project, listed but not yet shown.
    std::shared_ptr<OpenDocument> makeImageDocument(LoadedDocument loaded) {
        return documentRegistry_->makeImageDocument(std::move(loaded));
    }
    ImageDocument* activeDocument() const { return documentRegistry_->active(); }
    void setActiveDocument(ImageDocument* document) { documentRegistry_->setActive(document); }
    // Whether the workspace may take the user elsewhere now (the workspace's rule,
    // AppController_Workspace.cpp).
    bool canSwitchWorkspace() const;
    // The first open document whose window is key lets the page change: no composition in its text
    // editor or property fields and no field that refuses to end its edit; its gesture is abandoned then.
    bool keyDocumentAllowsSwitch();
    bool showsWindows() const { return services_.showsWindows; }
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

    // ---- Auxiliary windows of a task (AppController_Auxiliary.cpp)
    // Presents `window` above `sourceWindow`, else above the task window of `canvas`; with neither, the
    // window is simply shown. False only when the presentation was refused (the caller closes a window it
    // has just made).
    bool presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow, bool registerInput);
    // The window of the task that owns `canvas`: its document, its capture panel, else the canvas's own.
    QWidget* taskSourceWindow(const CanvasView& canvas) const;
    // Hides the window and ends its presentation; the window keeps its association.
    void dismissTaskAuxiliary(QWidget* window, bool returnFocus);
    // Capture panels built elsewhere name their window for their canvas here.
    std::function<QWidget*(const CanvasView&)> capturePanelWindow;
    // A desktop session built elsewhere names the companion windows of its display canvases here.
    std::function<QList<QWidget*>(const CanvasView&)> desktopCompanions;
    // Brings the document's window forward now, or once a capture pause has ended.
    void presentImageDocumentAfterCapturePauseHide(ImageDocument& document);

    // ---- Capture saving (AppController_CaptureSaving.cpp)
    // Writes a capture task's image to the destination the output preferences give and announces it;
    // the task is left as it is. Dialogs open over the request's own window, never over whichever
    // window happens to be active.
    void saveCapture(CaptureSaveRequest request);
    // "yyyyMMdd-HHmmss" of now, the time part of a saved capture's proposed name.
    static QString timestamp();
    // Where capture saves ask for their destination; empty uses the program's preferences.
    OutputPreferences* captureOutputPreferences = nullptr;
    OutputPreferences& captureOutput();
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
    QUuid openingID() const { return openingID_; }
    static const DefaultsValue::Dictionary& registeredDefaults();
    QuitReview& quitReview();
    // Gives the main menu's "Export image…" and "Copy image" their commands.
    void installOutputCommands();
    // Gives the main menu's "Editing history" its command.
    void installHistoryCommands();
    // The other windows of the canvas's task that its auxiliary windows stay above.
    QList<QWidget*> taskAuxiliaryCompanions(const CanvasView* canvas) const;
    CaptureSaver& captureSaver();
    // Gives every main-menu item without a command of its own subsystem the command it runs.
    void installMenuCommands();
    // The desktop pause item in its current state; registered so a session change updates it in place.
    MenuEntry desktopPauseMenuEntry();
    void refreshDesktopPauseMenuItems();
    // Whether the desktop pause item can act now: a session runs and is not suspended.
    bool desktopPauseEnabled() const;
    // One row of the table reopen and re-activation look at, in its order: the window and how reopen
    // brings it forward. The key window heads the table only for reopen.
    struct ReopenCandidate {
        QPointer<QWidget> window;
        std::function<void()> bringForward;
        bool keyWindow = false;
    };
    QList<ReopenCandidate> reopenTable() const;

    struct OpeningRequest;
    void openNext(const std::shared_ptr<OpeningRequest>& request);
    void applyLoaded(const std::shared_ptr<OpeningRequest>& request, const QString& path,
                     LoadedDocument loaded);
    bool showIfAlreadyOpen(const std::shared_ptr<OpeningRequest>& request, const QString& path);
    bool isLatestAndCurrent(const QUuid& id, const DocumentPresentationContext& context) const;
    void reportOpeningError(const QUuid& id, const DocumentPresentationContext& context,
                            const std::exception_ptr& failure);
    std::shared_ptr<OpenDocument> addDocument(LoadedDocument loaded, bool forward, const QString& sourcePath);
    void checkFonts(const Scene& scene);

    void refreshLibraryLanguage();
    CaptureLibraryHost& libraryHost();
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
    std::unique_ptr<AppLibraryHost> libraryHost_;
    TaskRegistry tasks_;
    UserDefaults* defaults_;
    NotificationCenter* center_;
    Localizer* localizer_;

    // Declared in construction order: the hot-key manager first, the data root last.
    std::unique_ptr<HotKeyManager> hotkeys_;
    std::unique_ptr<CaptureService> captureService_;
    bool launched_ = false;
    QStringList pendingLaunchURLs_;
    std::unique_ptr<WorkspaceController> workspace_;
    QUuid clipboardID_;
    QUuid openingID_;
    std::unique_ptr<FileExportQueue> outputQueue_;
    std::unique_ptr<LoginItemAuthorizationMonitor> loginItemMonitor_;
    QList<QUuid> notificationTokens_;
    bool menuPrivacySession_ = false;
    QString supportURL_;
    QString dataLocation_;

    std::unique_ptr<ToastPresenter> toasts_;
    QStringList openedFiles_;
    std::unique_ptr<OperationRegistry> operations_;
    QList<QPointer<QWidget>> taskWindows_;
    std::unique_ptr<QuitHost> quitHost_;
    std::unique_ptr<QuitReview> quitReview_;
    bool practiceOpened_ = false;
    int menuBuilds_ = 0;

    // Capture: the flow goes first when the object ends, before what it uses.
    std::unique_ptr<AppCaptureHost> captureHost_;
    std::unique_ptr<SystemCopyPasteboard> copyPasteboard_;
    std::unique_ptr<ClipboardCopier> clipboardCopier_;
    std::unique_ptr<CaptureFlow> captureFlow_;
    int authorizationGuideRequests_ = 0;
    std::unique_ptr<AuthorizationGuide> authorizationGuide_;
    KitClock* clock_;
    std::unique_ptr<DraftsAndHistory> drafts_;
    bool quitting_ = false;
    QPointer<CaptureLibraryController> screenshotLibrary_;
    QPointer<CaptureLibraryController> draftLibrary_;
    std::unique_ptr<DesktopPins> pins_;

    std::unique_ptr<TaskInspectors> inspectors_;
    std::unique_ptr<StylePresetManagers> stylePresets_;
    std::unique_ptr<SavedImageNotices> savedImages_;
    QPointer<CaptureSaver> captureSaver_;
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

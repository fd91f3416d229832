#pragma once

#include "AutostartLoginItem.h"
#include "Capture/CaptureRecords.h"
#include "Foundation/DefaultsValue.h"
#include "Kit/TransientToast.h"
#include "Settings/HotKeyManager.h"
#include "Shell/DraftDocument.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

class AppCaptureHost;
class CaptureFlow;
class CaptureService;
class ClipboardCopier;
class OperationRegistry;
class SystemCopyPasteboard;
class AuthorizationGuide;
class CaptureLibraryController;
class FileExportQueue;
class KitClock;
class OperationCancellation;
class PrivateStorageQueue;
class ScheduledTask;
class Localizer;
class LoginItemAuthorizationMonitor;
class NotificationCenter;
class UserDefaults;
class WorkspaceWindow;

// What the application object is built over. Every member may be left empty: the program's own shared
// objects are used then. Tests hand in their own defaults, data folder, dialogs and toast scheduling.
struct AppServices {
    UserDefaults* defaults = nullptr;
    NotificationCenter* center = nullptr;
    Localizer* localizer = nullptr;
    // The user's data folder ($XDG_DATA_HOME); the private data root is made under it.
    std::optional<QString> dataLocation;
    // The command line, without the program's own name.
    QStringList arguments;
    // A warning alert with a message and an informative text; runs modally.
    std::function<void(const QString& message, const QString& informative)> alert;
    ToastPresenter::Services toast;
    // Whether windows are put on screen (tests of the launch order run without).
    bool showsWindows = true;
    // The login item; empty reads and registers the program's own autostart entry.
    std::function<platform::LoginItemStatus()> loginItemStatus;
    std::function<void()> registerLoginItem;
    // Turns the login item on or off; throws with the system's reason.
    std::function<void(bool)> setLoginItem;
    // Whether this copy is an installed program rather than a build tree's; empty asks the platform.
    std::optional<bool> installedProgram;
    // Time for the draft autosave's delay; empty is the real clock.
    KitClock* clock = nullptr;
};

// The one object through which every window, menu and service reaches shared state. Created by the
// entry, it lives for the whole run. Each section below is implemented in AppController_<Section>.cpp.
class AppController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* dataRootName = "zavo.orvik.app";
    static constexpr const char* sceneBudgetNotice = "zavo.scene-budget-notice";
    static constexpr const char* smokeArgument = "--ui-smoke";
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
    QUuid homePresentationEpoch() const { return homePresentationEpoch_; }
    QUuid clipboardID() const { return clipboardID_; }
    QUuid openingID() const { return openingID_; }
    QUuid draftGeneration() const { return draftGeneration_; }
    // Launching counts as finished once the launch sequence has run its first steps.
    bool hasFinishedLaunching() const { return launched_; }

    // ---- Launch sequence (AppController_Launch.cpp)
    static const DefaultsValue::Dictionary& registeredDefaults();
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

    // ---- Drafts and screenshot history (AppController_Drafts.cpp)
    static constexpr double draftDelaySeconds = 2.0;
    // The private storage queue of the data root, shared with every other user of that folder.
    PrivateStorageQueue& privateStore() const;
    // The open image documents, in the order drafts visit them.
    void setDraftDocuments(std::function<std::vector<DraftDocument>()> documents);
    // Asks for one draft write 2 seconds after the last of a burst of changes.
    void scheduleDraftSave();
    // Writes every draft now, blocking; false after a failure (shown, unless the write was refused).
    bool saveDraftsSynchronously();
    void removeDraft(const QUuid& id, bool permanently);
    void recordHistory(const QImage& image);
    // The completion gets whether the folder was cleared.
    void clearHistory(std::function<void(bool)> completion = {});
    void clearDrafts(std::function<void(bool)> completion = {});
    // The completion gets null, or the error listing the drafts that could not be removed.
    void deleteLibraryDrafts(QStringList keys, const std::shared_ptr<OperationCancellation>& cancellation,
                             std::function<void(std::exception_ptr)> completion);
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

    // ---- Workspace (AppController_Workspace.cpp)
    void showHome();
    WorkspaceWindow* home() const;

    // ---- Capture (AppController_Capture.cpp)
    // Starts a capture of `kind`; `screenID` none means the display under the pointer.
    void capture(CaptureKind kind, std::optional<std::uint32_t> screenID = std::nullopt,
                 std::optional<CaptureConfiguration> configuration = std::nullopt);
    // The single end of the capture in flight, whichever road ends it.
    void cancelCapture();
    CaptureFlow& captureFlow() const { return *captureFlow_; }
    ClipboardCopier& clipboardCopier() const { return *clipboardCopier_; }
    OperationRegistry& operations() const { return *operations_; }

    // ---- Toasts (AppController_Toast.cpp)
    // Shows the short text and kind that the toast table gives for `message`; `kind` overrides the kind.
    void toast(const QString& message, std::optional<TransientToastContent::Kind> kind = std::nullopt);
    QWidget* toastPanel() const { return toasts_->panel(); }

    // ---- Error reporting (AppController_Errors.cpp)
    // Reports a failed command: nothing for a cancellation, otherwise an alert.
    void error(const std::exception_ptr& failure);
    QString localizedError(const std::exception_ptr& failure) const;

signals:
    void launchFinished();
    // A full-screen capture or a confirmed region, ready for the result panel.
    void captureCompleted();

private:
    struct PendingDraft;
    std::vector<DraftDocument> draftDocuments() const;
    bool draftsAllowed() const;
    void startNewDraftGeneration();
    void writeDrafts(const QUuid& generation);
    void writeNextDraft(const QUuid& generation, std::shared_ptr<std::vector<PendingDraft>> pending,
                        std::size_t index);
    void draftWriteFailed(const QUuid& generation, const std::exception_ptr& failure);
    bool finishInputsBeforeClearing();
    void clearPrivateFolder(bool drafts, std::function<void(bool)> completion);
    void deleteNextLibraryDraft(std::shared_ptr<QStringList> keys, qsizetype index,
                                std::shared_ptr<QStringList> failures,
                                std::function<void(std::exception_ptr)> completion);
    void refreshLibraryLanguage();
    void observe(const char* name, std::function<void(const QVariantMap&)> work);
    void showSceneBudgetNotice(const QVariantMap& userInfo);
    void userDefaultsChanged();
    void setupCapture();

    AppServices services_;
    UserDefaults* defaults_;
    NotificationCenter* center_;
    Localizer* localizer_;

    // Declared in construction order: the hot-key manager first, the data root last.
    std::unique_ptr<HotKeyManager> hotkeys_;
    std::unique_ptr<CaptureService> captureService_;
    bool launched_ = false;
    QStringList pendingLaunchURLs_;
    QPointer<WorkspaceWindow> home_;
    QUuid homePresentationEpoch_;
    QUuid clipboardID_;
    QUuid openingID_;
    std::unique_ptr<FileExportQueue> outputQueue_;
    QUuid draftGeneration_;
    std::unique_ptr<LoginItemAuthorizationMonitor> loginItemMonitor_;
    QList<QUuid> notificationTokens_;
    bool menuPrivacySession_ = false;
    QString supportURL_;
    QString dataLocation_;

    std::unique_ptr<ToastPresenter> toasts_;
    QStringList openedFiles_;
    bool practiceOpened_ = false;
    int menuBuilds_ = 0;

    // Capture: the flow goes first when the object ends, before what it uses.
    std::unique_ptr<AppCaptureHost> captureHost_;
    std::unique_ptr<OperationRegistry> operations_;
    std::unique_ptr<SystemCopyPasteboard> copyPasteboard_;
    std::unique_ptr<ClipboardCopier> clipboardCopier_;
    std::unique_ptr<CaptureFlow> captureFlow_;
    int authorizationGuideRequests_ = 0;
    std::unique_ptr<AuthorizationGuide> authorizationGuide_;
    KitClock* clock_;
    std::shared_ptr<ScheduledTask> draftTask_;
    std::function<std::vector<DraftDocument>()> draftDocuments_;
    bool quitting_ = false;
    QPointer<CaptureLibraryController> screenshotLibrary_;
    QPointer<CaptureLibraryController> draftLibrary_;
};

} // namespace zavo

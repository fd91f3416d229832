#include "Shell/SavedImageNotices.h"

#include "Capture/CaptureFlow.h"
#include "Desktop/FileManagerReveal.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Output/OutputDestination.h"
#include "Output/SavedImageHandoff.h"
#include "Output/SavedImageNotice.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppPresentation.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace zavo {

// The task put away while the user works in another application with a file it saved.
struct SavedImageNotices::SavedImageExternalTaskContext {
    QPointer<QWidget> window;
    QPointer<QWidget> content;
    // Present when this hand-off suspended the desktop session: (suspension epoch, insertion epoch).
    std::optional<std::pair<QUuid, QUuid>> desktopLease;
    std::optional<QUuid> desktopSourceSession;
};

QWidget* taskWindowContent(QWidget* window) {
    if (!window)
        return nullptr;
    for (QObject* child : window->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            return widget;
    return nullptr;
}

SavedImageNotices::SavedImageNotices(AppHost& host, DocumentRegistry& documents, const Localizer& localizer,
                                     Peer<AppPresentation> presentation, Peer<WorkspaceController> workspace,
                                     Peer<AppCapture> capture, ToastPresenter& toasts)
    : QObject(nullptr), host_(host), documents_(documents), localizer_(localizer),
      presentation_(presentation), workspace_(workspace), capture_(capture), toasts_(toasts) {}

SavedImageNotices::~SavedImageNotices() = default;

namespace {

constexpr int noticeMilliseconds = 4000;

bool modalUp() {
    return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
}

} // namespace

void SavedImageNotices::showImageSaved(const QString& path, QScreen* screen,
                                       std::shared_ptr<OutputDestination> holding, QWidget* sourceWindow,
                                       QWidget* expectedContent,
                                       std::optional<QUuid> expectedDesktopSession) {
    if (!screen && capture_->flow().selectionPanel())
        screen = capture_->flow().selectionPanel()->screen();
    if (!screen && QApplication::activeWindow())
        screen = QApplication::activeWindow()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect frame = SavedImageNoticePanel::frame(
        screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt);

    // A replaced or closed notice is deleted on a later turn, never inside one of its own handlers.
    std::shared_ptr<QWidget> panel(new SavedImageNoticePanel(), [](QWidget* widget) {
        widget->hide();
        widget->deleteLater();
    });
    QPointer<QWidget> weakPanel(panel.get());
    QPointer<SavedImageNotices> self(this);
    QPointer<QWidget> source(sourceWindow);
    QPointer<QWidget> content(expectedContent ? expectedContent : taskWindowContent(sourceWindow));

    auto close = [self, weakPanel] {
        if (!weakPanel)
            return;
        weakPanel->hide();
        if (self)
            self->toasts_.vacate(weakPanel);
    };
    // Opening or revealing, then handing the task over; `holding` keeps the folder and name until the
    // notice goes.
    auto perform = [self, source, content, holding, expectedDesktopSession,
                    path](bool reveal, SavedImageNoticeView::Completion completion) {
        if (!self || modalUp()) {
            completion(false);
            return;
        }
        auto workspace = [self](const QString& file, bool showSelected) {
            if (self->savedImageWorkspace)
                return self->savedImageWorkspace(file, showSelected);
            return showSelected ? platform::revealInFileManager(file)
                                : platform::openWithDefaultApplication(file);
        };
        if (!reveal) {
            if (!workspace(path, false) ||
                !self->handoffSavedImageToExternalApp(source, content, expectedDesktopSession)) {
                completion(false);
                return;
            }
            completion(true);
            return;
        }
        // The file may be gone by now; that is found out off the main thread.
        auto token = OperationCancellation::make();
        ImageWorkQueue::shared().perform<bool>(
            token, [path] { return QFileInfo::exists(path); }, self.data(),
            [self, source, content, expectedDesktopSession, path, workspace,
             completion](AsyncResult<bool> result) {
                if (!self || !result.hasValue() || !result.get() || modalUp() ||
                    !self->handoffSavedImageToExternalApp(source, content, expectedDesktopSession)) {
                    completion(false);
                    return;
                }
                if (!workspace(path, true)) {
                    self->rollbackSavedImageExternalAppHandoff(source, content, expectedDesktopSession);
                    completion(false);
                    return;
                }
                completion(true);
            });
    };
    auto* view = new SavedImageNoticeView(
        path, [] { return false; }, nullptr,
        [perform](SavedImageNoticeView::Completion completion) { perform(false, std::move(completion)); },
        [perform](SavedImageNoticeView::Completion completion) { perform(true, std::move(completion)); },
        close, &localizer_, panel.get());
    panel->setGeometry(frame);
    view->setGeometry(0, 0, frame.width(), frame.height());
    toasts_.occupy(panel);

    QPointer<SavedImageNoticeView> weakView(view);
    ProductNativeModalPresentation::deferUntilFinished([self, weakPanel, weakView, close] {
        if (!self || !weakPanel || self->presentation_->toastPanel() != weakPanel)
            return;
        weakPanel->show();
        weakPanel->raise();
        // Counted from the moment it is shown; a notice the user acted on stays.
        QTimer::singleShot(noticeMilliseconds, weakPanel, [weakView, close] {
            if (weakView && weakView->hasInteracted())
                return;
            close();
        });
    });
}

bool SavedImageNotices::handoffSavedImageToExternalApp(QWidget* sourceWindow, QWidget* expectedContent,
                                                       std::optional<QUuid> expectedDesktopSession) {
    if (modalUp())
        return false;
    if (!sourceWindow)
        return !expectedDesktopSession.has_value();
    // No desktop session exists in this program yet, so a source tied to one is never current.
    if (expectedDesktopSession || !expectedContent || taskWindowContent(sourceWindow) != expectedContent)
        return false;
    // A region task steps aside for the other program and comes back when the user returns.
    if (RegionCaptureOverlay* overlay = capture_->flow().selectionPanel(); overlay && sourceWindow == overlay)
        return capture_->flow().pauseForExternalApplication(*overlay);
    bool taskWindow = sourceWindow == host_.home();
    for (ImageDocument* document : documents_.imageDocuments())
        taskWindow = taskWindow || document->window() == sourceWindow;
    // A window that is no task of ours is left alone.
    if (!taskWindow)
        return true;
    if (!host_.finishWorkflowInputs())
        return false;
    auto context = std::make_shared<SavedImageExternalTaskContext>();
    context->window = sourceWindow;
    context->content = expectedContent;
    context->desktopSourceSession = expectedDesktopSession;
    savedImageExternalTask_ = std::move(context);
    sourceWindow->hide();
    workspace_->statusItem().setupStatus();

    // Coming back to the program brings the task back (applicationDidBecomeActive), unless a window of
    // ours already shows.
    return true;
}

bool SavedImageNotices::rollbackSavedImageExternalAppHandoff(QWidget* sourceWindow, QWidget* expectedContent,
                                                             std::optional<QUuid> expectedDesktopSession) {
    if (!sourceWindow || expectedDesktopSession || !expectedContent ||
        taskWindowContent(sourceWindow) != expectedContent)
        return false;
    if (RegionCaptureOverlay* overlay = capture_->flow().selectionPanel(); overlay && sourceWindow == overlay)
        return overlay->isPaused() && capture_->flow().resume(*overlay);
    const auto& context = savedImageExternalTask_;
    if (!context || !context->window || context->window != sourceWindow)
        return false;
    if (context->desktopSourceSession != expectedDesktopSession)
        return false;
    return resumeSavedImageTask();
}

bool SavedImageNotices::resumeSavedImageTask() {
    if (modalUp())
        return false;
    const auto context = savedImageExternalTask_;
    if (!context || !context->window) {
        savedImageExternalTask_.reset();
        return false;
    }
    QWidget* window = context->window;
    bool taskWindow = window == host_.home();
    for (ImageDocument* document : documents_.imageDocuments())
        taskWindow = taskWindow || document->window() == window;
    // Stale: the window shows other content now, or is no task window any more.
    if (!context->content || taskWindowContent(window) != context->content || context->desktopSourceSession ||
        !taskWindow) {
        savedImageExternalTask_.reset();
        return false;
    }
    // Another capture is under way: the task waits for a later return.
    if (capture_->flow().selectionPanel() && capture_->flow().selectionPanel()->isVisible())
        return false;
    if (!host_.canSwitchWorkspace())
        return false;
    savedImageExternalTask_.reset();
    if (host_.home() && host_.home() != window)
        host_.home()->hide();
    window->show();
    window->raise();
    window->activateWindow();
    workspace_->statusItem().setupStatus();
    return true;
}

} // namespace zavo

#include "Shell/AppQuit.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/QuitReview.h"
#include "Shell/SessionRegistry.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(quitLog, "zavo.quit")

namespace zavo {

namespace {

// How long a termination waits for the work that dismissed dialogs held up, such as the files after one
// that could not be opened; longer work is left to the review, which refuses and shows it as for any quit.
constexpr qint64 heldUpWorkMilliseconds = 10000;

// The application object's answers to the review. The sessions this build does not have yet answer through
// their idle stand-ins: nothing running, nothing to save, nothing to end.
class AppQuitHost : public QuitHost {
public:
    AppQuitHost(const AppQuit::Peers& peers, AppQuit& quit) : peers_(peers), quit_(quit) {}

    bool hasFinishedLaunching() const override { return peers_.launch->launched(); }
    bool clipboardHistoryBusy() const override { return peers_.sessions.clipboardHistory->isBusy(); }
    bool editingDesktopHistory() const override { return peers_.sessions.desktop->editingHistory(); }
    bool finishWorkflowInputs() override { return peers_.host.finishWorkflowInputs(); }
    bool backgroundWorkRuns() const override {
        const LongCaptureControl& longCapture = *peers_.sessions.longCapture;
        // A long screenshot with no window on screen cannot be finished by the user: it is work running.
        return !peers_.host.operations().isEmpty() ||
               (longCapture.active() && longCapture.presentationWindows().isEmpty());
    }
    void showOperations() override { peers_.host.operations().showOperations(); }
    bool documentSaving() const override {
        for (const ImageDocument* document : peers_.documents.imageDocuments())
            if (document && document->saving())
                return true;
        return false;
    }
    void toast(const QString& message) override { peers_.presentation->toast(message); }
    std::vector<ManagedWindow> managedWindows() const override {
        std::vector<ManagedWindow> windows;
        const DesktopControl& desktop = *peers_.sessions.desktop;
        for (QWidget* overlay : desktop.overlayPanels())
            windows.push_back({overlay, ManagedWindow::Role::desktopOverlay});
        if (QWidget* toolbar = desktop.toolbarPanel())
            windows.push_back({toolbar, ManagedWindow::Role::desktopToolbar});
        if (RegionCaptureOverlay* selection = peers_.capture->flow().selectionPanel())
            windows.push_back({selection, ManagedWindow::Role::selectionPanel});
        if (QWidget* result = peers_.results->resultPanel())
            windows.push_back({result, ManagedWindow::Role::resultPanel});
        for (QWidget* window : peers_.sessions.longCapture->presentationWindows())
            windows.push_back({window, ManagedWindow::Role::longScreenshot});
        return windows;
    }
    bool anyDocumentDirty() const override { return firstDirty() != nullptr; }
    void showFirstDirtyDocument() override {
        if (OpenDocument* document = firstDirty())
            document->show();
    }
    Answer askAboutUnsavedProjects() override {
        return ask(
            QStringLiteral("There are unsaved projects"),
            QStringLiteral("Save each editable project before quitting. Exporting an image does not save "
                           "its editable objects."),
            QStringLiteral("Review documents"));
    }
    bool draftsEnabled() const override {
        return peers_.defaults.boolForKey(preferenceKeys::enableDrafts) &&
               !peers_.defaults.boolForKey(preferenceKeys::privacySession);
    }
    bool desktopHasUnsavedProject() const override { return peers_.sessions.desktop->hasUnsavedProject(); }
    Answer askAboutUnsavedDesktop() override {
        return ask(
            QStringLiteral("There are unsaved desktop annotations"),
            QStringLiteral("Draft recovery is off. Save a desktop project to keep editable annotations and "
                           "their history before quitting."),
            QStringLiteral("Save desktop project…"));
    }
    void queueSaveDesktop() override {
        QPointer<QObject> app(&peers_.context);
        // After the review has answered: the save opens its own panel.
        QTimer::singleShot(0, &peers_.context, [app, sessions = &peers_.sessions] {
            if (app)
                sessions->desktop->saveDesktop();
        });
    }
    bool saveDraftsSynchronously() override { return peers_.drafts->saveDraftsSynchronously(); }
    void setQuitting(bool quitting) override { quit_.setQuitting(quitting); }
    void teardownSessions() override { peers_.sessionRegistry.teardown(); }

private:
    OpenDocument* firstDirty() const {
        for (const auto& document : peers_.documents.documents())
            if (document->isDirty())
                return document.get();
        return nullptr;
    }

    Answer ask(const QString& message, const QString& informative, const QString& first) {
        if (quit_.quitQuestion)
            return quit_.quitQuestion(message, informative);
        const Localizer& localizer = peers_.localizer;
        return ProductNativeModalPresentation::withModal(nullptr, [&] {
            // Titled by its question, as the document's own review is, so the desktop's window list names it.
            QMessageBox box(QMessageBox::Warning, localizer.string(message), localizer.string(message));
            box.setInformativeText(localizer.string(informative));
            // One role for all three: the button box would otherwise sort them by role, and the order
            // the user reads is the one given here.
            QPushButton* firstButton = box.addButton(localizer.string(first), QMessageBox::ActionRole);
            QPushButton* cancel =
                box.addButton(localizer.string(QStringLiteral("Cancel")), QMessageBox::ActionRole);
            QPushButton* quit = box.addButton(localizer.string(QStringLiteral("Quit without saving")),
                                              QMessageBox::ActionRole);
            box.setDefaultButton(firstButton);
            box.setEscapeButton(cancel);
            box.exec();
            if (box.clickedButton() == firstButton)
                return Answer::first;
            return box.clickedButton() == quit ? Answer::quitWithoutSaving : Answer::cancel;
        });
    }

    AppQuit::Peers peers_;
    AppQuit& quit_;
};

} // namespace

AppQuit::AppQuit(const Peers& peers, std::function<void()> terminate)
    : peers_(peers), terminate_(std::move(terminate)) {}

AppQuit::~AppQuit() = default;

void AppQuit::dismissDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isModal())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    }
}

QuitReview& AppQuit::review() {
    if (!review_) {
        host_ = std::make_unique<AppQuitHost>(peers_, *this);
        review_ = std::make_unique<QuitReview>(*host_);
    }
    return *review_;
}

bool AppQuit::applicationShouldTerminate() {
    return review().shouldTerminate();
}

void AppQuit::requestQuit() {
    if (!applicationShouldTerminate()) {
        qCInfo(quitLog) << "quit cancelled";
        return;
    }
    qCInfo(quitLog) << "quitting";
    if (terminate_)
        terminate_();
    else
        // Not quit(): that asks every window to close, and each dirty document would ask again about
        // what the review has just settled, or drop its draft on "Discard changes".
        QCoreApplication::exit(0);
}

void AppQuit::requestTerminationAfterDialogs(qint64 deadline) {
    // Another alert of that work (the next file damaged too) is dismissed in turn by the request itself.
    const bool dialogUp = ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget();
    if (!quitting_ && !dialogUp && !peers_.host.operations().isEmpty() &&
        QDateTime::currentMSecsSinceEpoch() < deadline) {
        terminationWaiting_ = true;
        QTimer::singleShot(100, &peers_.context, [self = QPointer<QObject>(&peers_.context), this, deadline] {
            if (!self)
                return;
            terminationWaiting_ = false;
            requestTerminationAfterDialogs(deadline);
        });
        return;
    }
    requestTermination();
}

void AppQuit::requestTermination() {
    // A review that runs already (its question is up) answers this request too.
    if (terminationWaiting_ || isReviewingTermination())
        return;
    if (!quitting_ && (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())) {
        // An alert, a question or a file dialog that is up holds no work: it is dismissed as its cancel
        // button would, and the review runs once the last has ended. Under a dialog the review would refuse
        // as if text were still being composed, and nobody could ask the sender to try again.
        terminationWaiting_ = true;
        qCInfo(quitLog) << "termination dismisses the dialogs that are up";
        ProductNativeModalPresentation::deferUntilFinished([self = QPointer<QObject>(&peers_.context), this] {
            if (!self)
                return;
            terminationWaiting_ = false;
            requestTerminationAfterDialogs(QDateTime::currentMSecsSinceEpoch() + heldUpWorkMilliseconds);
        });
        dismissDialogs();
        return;
    }
    if (!quitting_ && peers_.sessions.clipboardHistory->isBusy()) {
        terminationWaiting_ = true;
        qCInfo(quitLog) << "termination waits for the clipboard history";
        QTimer::singleShot(250, &peers_.context, [this] {
            terminationWaiting_ = false;
            requestTermination();
        });
        return;
    }
    requestQuit();
}

} // namespace zavo

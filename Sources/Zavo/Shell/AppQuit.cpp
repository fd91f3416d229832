#include "Shell/AppQuit.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Document/ImageDocument.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppController.h"
#include "Shell/CaptureResults.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/QuitReview.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(quitLog, "zavo.quit")

namespace zavo {

namespace {

// The application object's answers to the review. The sessions this build does not have yet answer through
// their idle stand-ins: nothing running, nothing to save, nothing to end.
class AppQuitHost : public QuitHost {
public:
    AppQuitHost(AppController& app, AppQuit& quit) : app_(app), quit_(quit) {}

    bool hasFinishedLaunching() const override { return app_.hasFinishedLaunching(); }
    bool clipboardHistoryBusy() const override { return app_.sessions().clipboardHistory->isBusy(); }
    bool editingDesktopHistory() const override { return app_.sessions().desktop->editingHistory(); }
    bool finishWorkflowInputs() override { return app_.finishWorkflowInputs(); }
    bool backgroundWorkRuns() const override {
        const LongCaptureControl& longCapture = *app_.sessions().longCapture;
        // A long screenshot with no window on screen cannot be finished by the user: it is work running.
        return !app_.operations().isEmpty() ||
               (longCapture.active() && longCapture.presentationWindows().isEmpty());
    }
    void showOperations() override { app_.operations().showOperations(); }
    bool documentSaving() const override {
        for (const ImageDocument* document : app_.documentRegistry().imageDocuments())
            if (document && document->saving())
                return true;
        return false;
    }
    void toast(const QString& message) override { app_.toast(message); }
    std::vector<ManagedWindow> managedWindows() const override {
        std::vector<ManagedWindow> windows;
        const DesktopControl& desktop = *app_.sessions().desktop;
        for (QWidget* overlay : desktop.overlayPanels())
            windows.push_back({overlay, ManagedWindow::Role::desktopOverlay});
        if (QWidget* toolbar = desktop.toolbarPanel())
            windows.push_back({toolbar, ManagedWindow::Role::desktopToolbar});
        if (RegionCaptureOverlay* selection = app_.captureFlow().selectionPanel())
            windows.push_back({selection, ManagedWindow::Role::selectionPanel});
        if (QWidget* result = app_.results().resultPanel())
            windows.push_back({result, ManagedWindow::Role::resultPanel});
        for (QWidget* window : app_.sessions().longCapture->presentationWindows())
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
        return app_.defaults().boolForKey(preferenceKeys::enableDrafts) &&
               !app_.defaults().boolForKey(preferenceKeys::privacySession);
    }
    bool desktopHasUnsavedProject() const override { return app_.sessions().desktop->hasUnsavedProject(); }
    Answer askAboutUnsavedDesktop() override {
        return ask(
            QStringLiteral("There are unsaved desktop annotations"),
            QStringLiteral("Draft recovery is off. Save a desktop project to keep editable annotations and "
                           "their history before quitting."),
            QStringLiteral("Save desktop project…"));
    }
    void queueSaveDesktop() override {
        QPointer<AppController> app(&app_);
        // After the review has answered: the save opens its own panel.
        QTimer::singleShot(0, &app_, [app] {
            if (app)
                app->sessions().desktop->saveDesktop();
        });
    }
    bool saveDraftsSynchronously() override { return app_.drafts().saveDraftsSynchronously(); }
    void setQuitting(bool quitting) override { quit_.setQuitting(quitting); }
    void teardownSessions() override { app_.sessionRegistry().teardown(); }

private:
    OpenDocument* firstDirty() const {
        for (const auto& document : app_.documentRegistry().documents())
            if (document->isDirty())
                return document.get();
        return nullptr;
    }

    Answer ask(const QString& message, const QString& informative, const QString& first) {
        if (quit_.quitQuestion)
            return quit_.quitQuestion(message, informative);
        const Localizer& localizer = app_.localizer();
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

    AppController& app_;
    AppQuit& quit_;
};

} // namespace

AppQuit::AppQuit(AppController& app, std::function<void()> terminate)
    : app_(app), terminate_(std::move(terminate)) {}

AppQuit::~AppQuit() = default;

QuitReview& AppQuit::review() {
    if (!review_) {
        host_ = std::make_unique<AppQuitHost>(app_, *this);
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

void AppQuit::requestTermination() {
    if (terminationWaiting_)
        return;
    if (!quitting_ && app_.sessions().clipboardHistory->isBusy()) {
        terminationWaiting_ = true;
        qCInfo(quitLog) << "termination waits for the clipboard history";
        QTimer::singleShot(250, &app_, [this] {
            terminationWaiting_ = false;
            requestTermination();
        });
        return;
    }
    requestQuit();
}

} // namespace zavo

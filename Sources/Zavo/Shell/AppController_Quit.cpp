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
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppController.h"
#include "Shell/CaptureResults.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/QuitReview.h"
#include "UserDefaults.h"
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
    explicit AppQuitHost(AppController& app) : app_(app) {}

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
        for (const ImageDocument* document : app_.imageDocuments())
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
    void setQuitting(bool quitting) override { app_.setQuitting(quitting); }
    void teardownSessions() override { app_.sessionRegistry().teardown(); }

private:
    OpenDocument* firstDirty() const {
        for (const auto& document : app_.documents())
            if (document->isDirty())
                return document.get();
        return nullptr;
    }

    Answer ask(const QString& message, const QString& informative, const QString& first) {
        if (app_.quitQuestion)
            return app_.quitQuestion(message, informative);
        const Localizer& localizer = app_.localizer();
        return ProductNativeModalPresentation::withModal(nullptr, [&] {
            // Titled by its question, as the document's own review is, so the desktop's window list names it.
            QMessageBox box(QMessageBox::Warning, localizer.string(message), localizer.string(message));
            box.setInformativeText(localizer.string(informative));
            QPushButton* firstButton = box.addButton(localizer.string(first), QMessageBox::AcceptRole);
            QPushButton* cancel =
                box.addButton(localizer.string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
            QPushButton* quit = box.addButton(localizer.string(QStringLiteral("Quit without saving")),
                                              QMessageBox::DestructiveRole);
            box.setDefaultButton(firstButton);
            box.setEscapeButton(cancel);
            box.exec();
            if (box.clickedButton() == firstButton)
                return Answer::first;
            return box.clickedButton() == quit ? Answer::quitWithoutSaving : Answer::cancel;
        });
    }

    AppController& app_;
};

} // namespace

QuitReview& AppController::quitReview() {
    if (!quitReview_) {
        quitHost_ = std::make_unique<AppQuitHost>(*this);
        quitReview_ = std::make_unique<QuitReview>(*quitHost_);
    }
    return *quitReview_;
}

bool AppController::applicationShouldTerminate() {
    return quitReview().shouldTerminate();
}

bool AppController::isReviewingTermination() {
    return quitReview().isReviewingTermination();
}

void AppController::requestQuit() {
    if (!applicationShouldTerminate()) {
        qCInfo(quitLog) << "quit cancelled";
        return;
    }
    qCInfo(quitLog) << "quitting";
    if (services_.terminate)
        services_.terminate();
    else
        QCoreApplication::quit();
}

bool AppController::finishWorkflowInputs() {
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return false;
    const auto composing = [](const CanvasView* canvas) {
        return canvas->textSession() && canvas->textSession()->hasMarkedText();
    };
    // Text composed on the desktop is the desktop session's to refuse, with its own message.
    DesktopControl& desktop = *sessions_->desktop;
    for (const CanvasView* canvas : desktop.canvases())
        if (canvas && composing(canvas))
            return desktop.finishInputs(false);
    // Text an input method is still composing stays as it is: the user has not finished it.
    if (home() && home()->hasMarkedText())
        return false;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (FieldCompositionWatch::shared().composing(window->focusWidget()))
            return false;
    // The desktop's canvases are the desktop session's to finish, last.
    using Kind = TaskRegistry::Kind;
    const QList<CanvasView*> canvases =
        tasks_.canvases({Kind::document, Kind::regionOverlay, Kind::resultPanel, Kind::longScreenshot});
    // A composition in any task canvas stops everything before a single canvas is committed.
    for (const CanvasView* canvas : canvases)
        if (composing(canvas))
            return false;
    // Every task canvas commits its typed property values and its text, in order; a canvas that refuses
    // stops here, and those before it stay committed.
    for (CanvasView* canvas : canvases)
        if (!canvas->finishPropertyFieldEditing() || !canvas->finishText())
            return false;
    return desktop.finishInputs(false);
}

} // namespace zavo

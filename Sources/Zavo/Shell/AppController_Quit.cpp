#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Shell/AppController.h"
#include "Shell/QuitReview.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

Q_LOGGING_CATEGORY(quitLog, "zavo.quit")

namespace zavo {

namespace {

// The application object's answers to the review. Sessions not built yet (desktop annotation, long
// screenshot, clipboard history, text recognition, banners) have nothing running and nothing to end.
class AppQuitHost : public QuitHost {
public:
    explicit AppQuitHost(AppController& app) : app_(app) {}

    bool hasFinishedLaunching() const override { return app_.hasFinishedLaunching(); }
    bool clipboardHistoryBusy() const override { return false; }
    bool editingDesktopHistory() const override { return false; }
    bool finishWorkflowInputs() override { return app_.finishWorkflowInputs(); }
    bool backgroundWorkRuns() const override { return !app_.operations().isEmpty(); }
    void showOperations() override { app_.operations().showOperations(); }
    bool documentSaving() const override { return false; }
    void toast(const QString& message) override { app_.toast(message); }
    std::vector<ManagedWindow> managedWindows() const override { return {}; }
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
        return app_.defaults().boolForKey(QStringLiteral("enableDrafts")) &&
               !app_.defaults().boolForKey(QStringLiteral("privacySession"));
    }
    bool desktopHasUnsavedProject() const override { return false; }
    Answer askAboutUnsavedDesktop() override {
        return ask(
            QStringLiteral("There are unsaved desktop annotations"),
            QStringLiteral("Draft recovery is off. Save a desktop project to keep editable annotations and "
                           "their history before quitting."),
            QStringLiteral("Save desktop project…"));
    }
    void queueSaveDesktop() override {}
    bool saveDraftsSynchronously() override { return app_.saveDraftsSynchronously(); }
    void setQuitting(bool quitting) override { app_.setQuitting(quitting); }
    void dismissBannerPopup() override {}
    void resetReadingReminder() override {}
    void cancelTextRecognition() override {}
    void cancelLongScreenshot() override {}
    void endDesktopSession() override {}
    void cancelCapture() override {}
    void stopClipboardHistory() override {}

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
    // Text composed in an input method is committed before the user is taken elsewhere.
    if (QWidget* focus = QApplication::focusWidget())
        if (focus->testAttribute(Qt::WA_InputMethodEnabled))
            QGuiApplication::inputMethod()->commit();
    return true;
}

} // namespace zavo

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/ArchivedDesktopHistoryContext.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Document/ImageDocumentGeometry.h"
#include "Foundation/CoreError.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ProgramNames.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Output/ImageWorkQueue.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectSnapshot.h"
#include "Storage/ProjectStore.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <cerrno>
#include <utility>

namespace zavo {

namespace {

bool modalRunning() {
    return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
}

std::filesystem::path packagePathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The folder the package goes into, as it is now; none when it cannot be read.
std::optional<ProjectDestinationState::Parent> currentFolder(const std::filesystem::path& package) {
    try {
        return ProjectStore::destinationState(package).parent;
    } catch (...) {
        return std::nullopt;
    }
}

// Everything the background step needs, copied when the save starts so that later edits cannot reach it.
struct SaveCapture {
    std::filesystem::path destination;
    bool protectDestination = true;
    // The destination's folder when the save began: a folder that vanished or was swapped for another
    // (a link included) before the state below is recorded must not receive the package.
    std::optional<ProjectDestinationState::Parent> chosenFolder;
    Scene scene;
    QUuid revision;
    QImage base;
    Size size;
    std::optional<CanvasHistoryPersistence> history;
    std::shared_ptr<const DesktopHistoryArchive> desktopHistory;
    std::optional<std::string> expectedFingerprint;
    ImageDocument::BaseEncoder encodeBase;
    std::shared_ptr<OperationCancellation> cancellation;
};

// Off the main thread. Returns the fingerprint of the package written.
std::string writeProject(const SaveCapture& capture) {
    capture.cancellation->check();
    std::optional<ProjectDestinationState> state;
    if (capture.protectDestination) {
        // Recorded before anything is encoded, so a change made by someone else while the package is
        // being prepared is still noticed by the store.
        try {
            state = ProjectStore::destinationState(capture.destination);
        } catch (const PlatformError& error) {
            if (error.isPosix(ENOENT) || error.isPosix(ENOTDIR))
                throw CoreError::destinationChanged();
            throw;
        }
        if (!capture.chosenFolder || state->parent != capture.chosenFolder)
            throw CoreError::destinationChanged();
    }
    ProjectSnapshot snapshot;
    snapshot.base = capture.encodeBase(capture.base);
    snapshot.history = std::make_shared<const ActionHistoryArchive>(capture.history->encode());
    snapshot.scene = capture.scene;
    snapshot.size = capture.size;
    snapshot.revision = capture.revision;
    snapshot.desktopHistory = capture.desktopHistory;
    return ProjectStore::save(snapshot, capture.destination, std::nullopt, capture.expectedFingerprint, state,
                              capture.cancellation.get());
}

} // namespace

std::optional<bool> ImageDocument::inputForSave() {
    if (!canvas_->finishPropertyFieldEditing())
        return std::nullopt;
    if (canvas_->finishText())
        return false;
    if (canvas_->hasMarkedText() || canvas_->hasMarkedFieldText() || !canvas_->textMark())
        return std::nullopt;
    return true;
}

void ImageDocument::saveProject(bool asNew) {
    // Every refusal drops a pending save-then-close: the save it waits for never runs, and a later
    // save must not close the window by surprise.
    auto refuse = [this] {
        afterSave_ = nullptr;
    };
    if (historyRestorationError_) {
        refuse();
        host_.error(*historyRestorationError_);
        return;
    }
    if (modalRunning() || selectingProjectDestination_ || saving_) {
        refuse();
        return;
    }
    const std::optional<bool> input = inputForSave();
    if (!input) {
        refuse();
        return;
    }
    if (history().isEditingHistoryAction()) {
        refuse();
        host_.toast(historyEditPending, TransientToastContent::Kind::warning);
        return;
    }
    canvas_->cancelGesture();
    selectingProjectDestination_ = true;
    std::optional<QString> destination = asNew ? std::nullopt : projectURL_;
    if (!destination) {
        const QString title = localized(QStringLiteral("Save editable project"));
        const QString suggested = documentGeometry::suggestedProjectFileName(name_);
        if (prompts_.savePanel) {
            destination = prompts_.savePanel(title, suggested);
        } else {
            QFileDialog panel(window_, title, suggested,
                              localized(QStringLiteral("Zavo project")) + QStringLiteral(" (*.zavo)"));
            panel.setAcceptMode(QFileDialog::AcceptSave);
            panel.setDefaultSuffix(QStringLiteral("zavo"));
            if (ProductNativeModalPresentation::runProductSavePanel(&panel, window_) == QDialog::Accepted &&
                !panel.selectedFiles().isEmpty())
                destination = panel.selectedFiles().constFirst();
        }
        if (!destination || destination->isEmpty()) {
            refuse();
            selectingProjectDestination_ = false;
            return;
        }
    }
    selectingProjectDestination_ = false;
    // The open text was settled once, before the save panel: asking again would tell a refusal twice.
    settledInput_ = input;
    saveProject(*destination, true);
}

void ImageDocument::saveProject(const QString& destination, bool protectDestination, BaseEncoder encodeBase) {
    if (historyRestorationError_) {
        host_.error(*historyRestorationError_);
        return;
    }
    std::optional<bool> withoutOpenText = std::exchange(settledInput_, std::nullopt);
    if (modalRunning())
        return;
    if (!withoutOpenText)
        withoutOpenText = inputForSave();
    if (!withoutOpenText || saving_)
        return;
    if (history().isEditingHistoryAction()) {
        host_.toast(historyEditPending);
        return;
    }
    canvas_->cancelGesture();
    // The archived desktop goes back into the package with the shown display chosen, so that the size
    // and blank base written below are that display's.
    std::shared_ptr<const DesktopHistoryArchive> desktopHistory;
    if (archivedHistoryContext_) {
        try {
            desktopHistory =
                std::make_shared<const DesktopHistoryArchive>(archivedHistoryContext_->archive());
        } catch (...) {
            // The save this waited for never runs: a later one must not close the window by surprise.
            afterSave_ = nullptr;
            host_.error(std::current_exception());
            return;
        }
    }

    saving_ = true;
    std::shared_ptr<OperationProgress> operation =
        host_.operations().beginOperation(localized(savingProject), name_);
    const QUuid operationID = operation->id();
    registerOperation(operationID, operation->cancellation());
    updateStatus();

    SaveCapture capture;
    capture.destination = packagePathOf(destination);
    capture.protectDestination = protectDestination;
    if (protectDestination)
        capture.chosenFolder = currentFolder(capture.destination);
    capture.scene = history().state().scene;
    capture.revision = currentRevision();
    capture.base = base();
    capture.size = size();
    capture.history = history().persistence();
    capture.desktopHistory = std::move(desktopHistory);
    // The fingerprint read or written last only describes the package at the project's own place.
    if (projectURL_ && *projectURL_ == destination)
        capture.expectedFingerprint = expectedFingerprint_;
    capture.encodeBase = encodeBase ? std::move(encodeBase) : [](const QImage& image) {
        return SceneRenderer::encode(image);
    };
    capture.cancellation = operation->cancellation();

    const QPointer<ImageDocument> self(this);
    const DocumentHostPointer app(host_);
    const QUuid revision = capture.revision;
    const std::shared_ptr<OperationCancellation> cancellation = capture.cancellation;
    // Applied on the main thread. A closed document still takes the saved state (it may be listed again
    // by nobody, but the user is told the project was written); a closed document reports no failure.
    const QString savedNotice = *withoutOpenText ? projectSavedWithoutOpenText : projectSaved;
    auto succeeded = [self, app, destination, revision, operation, operationID,
                      savedNotice](const std::string& fingerprint) {
        if (self) {
            self->projectURL_ = destination;
            self->expectedFingerprint_ = fingerprint;
            self->savedRevision_ = revision;
            self->name_ = QFileInfo(destination).completeBaseName();
        }
        if (app)
            app->notifications().post(notices::documentsDidChange, &app->context());
        if (self) {
            self->saving_ = false;
            self->updateStatus();
        }
        if (app) {
            app->addRecent(destination);
            app->toast(savedNotice);
        }
        if (self && app) {
            // Edits made while the save ran, or text still being typed, stay unsaved.
            if (self->dirty())
                app->scheduleDraftSave();
            else
                app->removeDraft(self->id_, false);
            auto after = std::move(self->afterSave_);
            self->afterSave_ = nullptr;
            if (after && !self->dirty())
                after();
        }
        if (self) {
            self->saving_ = false;
            self->finishOperation(operationID);
        }
        operation->finish();
    };
    auto failed = [self, operation, operationID, cancellation](const std::exception_ptr& error) {
        if (self) {
            self->afterSave_ = nullptr;
            self->reportOperationError(error, cancellation, true);
            self->saving_ = false;
            self->finishOperation(operationID);
            self->updateStatus();
        }
        operation->finish();
    };

    if (prompts_.writeProject) {
        // The test stand-in for the whole background write runs at once, on this thread.
        std::string fingerprint;
        try {
            fingerprint = prompts_.writeProject(destination);
        } catch (...) {
            failed(std::current_exception());
            return;
        }
        succeeded(fingerprint);
        return;
    }

    ImageWorkQueue::shared().perform<std::string>(
        cancellation, [capture = std::move(capture)] { return writeProject(capture); }, &host_.context(),
        [succeeded, failed](AsyncResult<std::string> result) {
            if (result.hasValue())
                succeeded(result.get());
            else
                failed(result.error());
        });
}

} // namespace zavo

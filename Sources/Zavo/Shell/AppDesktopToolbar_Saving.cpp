// Saving the desktop session as an editable project, and stickers from image files.
#include "Application/NotificationCenter.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureSaving.h"
#include "Capture/CaptureService.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Document/DocumentRegistry.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistoryPersistence.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ClipboardCopy.h"
#include "Output/FileExportQueue.h"
#include "Output/ImageImportFormats.h"
#include "Output/ImageWorkQueue.h"
#include "Output/SavedImageHandoff.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Preferences/UserDefaults.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppDesktopPeers.h"
#include "Shell/AppDesktopToolbar.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureSaves.h"
#include "Shell/DesktopPins.h"
#include "Storage/ProjectSnapshot.h"
#include "Storage/ProjectStore.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <filesystem>

namespace zavo {

namespace {

// Images larger than this once decoded are refused: a small file may unpack to gigabytes.
constexpr std::int64_t stickerDecodedByteLimit = 512LL * 1024 * 1024;

// Carries the worker's result to the completion. The pixel size travels beside the bytes because
// pinning asks for a width and a height and the encoded form would have to be decoded again to get
// them.
struct DecodedSticker {
    QByteArray png;
    QSize pixels;
};

// What the background write needs, fixed before the save panel opens.
struct DesktopProjectWrite {
    // Stays empty until the save panel has returned a path; the scene, size, history and archive
    // are filled in before that.
    std::filesystem::path destination;
    Scene scene;
    Size size;
    // Has to hold a value before the write is queued, since writeDesktopProject reads through it
    // without testing.
    std::optional<CanvasHistoryPersistence> history;
    // Shared and const because two readers need the same archive: the worker puts it in the
    // snapshot, and the completion hands it to the session after a successful save.
    std::shared_ptr<const DesktopHistoryArchive> archive;
    std::shared_ptr<OperationCancellation> cancellation;
};

// Runs as the job on the image work queue and works from the values in `write` alone, not from the
// live session. It never returns false: a failure or a cancellation leaves as an exception and
// reaches the completion as the result's error.
bool writeDesktopProject(const DesktopProjectWrite& write) {
    write.cancellation->check();
    // Recorded before anything is encoded, so that a change of the destination meanwhile is noticed.
    const ProjectDestinationState state = ProjectStore::destinationState(write.destination);
    ProjectSnapshot snapshot;
    snapshot.scene = write.scene;
    snapshot.size = write.size;
    // A fresh identifier for each write, so saving an unchanged scene twice still gives two
    // different revisions.
    snapshot.revision = QUuid::createUuid();
    snapshot.history = std::make_shared<const ActionHistoryArchive>(write.history->encode());
    snapshot.desktopHistory = write.archive;
    // Receives the state read at the start together with the cancellation, which therefore stays
    // in force during the save itself.
    ProjectStore::save(snapshot, write.destination, std::nullopt, std::nullopt, state,
                       write.cancellation.get());
    return true;
}

} // namespace

// Works in four stages: refuse if the session cannot be saved now, copy what is to be saved, ask
// for the destination, then write in the background. Once enterChoosing has succeeded, each way
// out has to run `leave`, or the saver would go on counting this source as choosing.
void saveDesktopProject(AppDesktopPeers& app) {
    // The save panel is modal itself, so the command does nothing while another modal is open.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return;
    auto* desktop = dynamic_cast<DesktopController*>(app.sessions().desktop.get());
    if (!desktop)
        return;
    if (desktop->historyEditingCanvas()) {
        app.presentation().toast(DesktopController::historyEditOpenMessage);
        return;
    }
    // Must come before the scene is copied, so that input finished here is part of the save. If
    // input cannot be finished, the command ends without a message.
    if (!desktop->finishInputs(false))
        return;
    DesktopScreen* current = desktop->current();
    if (!current)
        return;
    // The saved history comes from the canvas history behind this type; a model with any other
    // kind of history cannot be saved here.
    const auto* canvasHistory = dynamic_cast<const CanvasSceneHistory*>(&current->model->history());
    if (!canvasHistory)
        return;

    // The panel is attached to the first visible choice: the workspace window, then the desktop
    // toolbar, then the panel of the current screen. With the workspace hidden and the toolbar
    // showing, for example, the toolbar is the source.
    QWidget* home = app.home();
    QWidget* source = home && home->isVisible() ? home
                      : desktop->toolbarPanel() && desktop->toolbarPanel()->isVisible()
                          ? desktop->toolbarPanel()
                          : static_cast<QWidget*>(current->panel.get());
    CaptureSaver& choosing = app.captureSaves().captureSaver();
    if (!choosing.enterChoosing(source))
        return;
    // The event loop keeps running while the save panel is open, so the window can be destroyed or
    // change its content. These guarded pointers allow the comparison afterwards.
    const QPointer<QWidget> sourceWindow(source);
    const QPointer<QWidget> sourceContent(taskWindowContent(source));
    const QPointer<CaptureSaver> choosingSet(&choosing);
    // Also called from the completion of the write, by which time the saver may be gone; hence the
    // guarded pointer to it.
    const auto leave = [choosingSet, source] {
        if (choosingSet)
            choosingSet->leaveChoosing(source);
    };

    // Fixed now: what the user does while the panel is open belongs to the next save.
    DesktopProjectWrite write;
    write.scene = current->model->scene();
    write.size = current->screen.frame.size;
    write.history = canvasHistory->canvas().persistence();
    // Compared again when the write ends, to tell whether the session still has the content that
    // was saved.
    const QUuid epoch = desktop->asyncInsertionEpoch();
    try {
        write.archive = std::make_shared<const DesktopHistoryArchive>(
            desktop->makeHistoryArchive(current->screen.number));
    } catch (...) {
        app.presentation().error(std::current_exception());
        leave();
        return;
    }

    QString destination;
    {
        // The enclosing block destroys the dialog before the source window is examined again.
        QFileDialog panel(source);
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.setNameFilter(app.localizer().string(QStringLiteral("Zavo project")) +
                            QStringLiteral(" (*.zavo)"));
        // Added by Qt when the typed name has no suffix: "Plan" becomes "Plan.zavo".
        panel.setDefaultSuffix(QStringLiteral("zavo"));
        panel.selectFile(QStringLiteral("Zavo-Desktop.zavo"));
        if (ProductNativeModalPresentation::runProductSavePanel(&panel, source) == QDialog::Accepted &&
            !panel.selectedFiles().isEmpty())
            destination = panel.selectedFiles().constFirst();
    }
    if (destination.isEmpty()) {
        leave();
        return;
    }
    // The window that asked must still show what it showed; otherwise the save is no longer wanted.
    if (sourceWindow.isNull() != (source == nullptr) ||
        (sourceWindow &&
         (!sourceWindow->isVisible() || taskWindowContent(sourceWindow) != sourceContent.data()))) {
        // Reached when the source was destroyed, hidden or given other content. A destroyed source
        // makes the guarded pointer null while `source` is not, so the first comparison is true.
        leave();
        return;
    }

    // Begun only after a destination is accepted, so a cancelled panel never shows any progress.
    auto operation = app.operations().beginOperation(
        app.localizer().string(QStringLiteral("Saving project…")), QFileInfo(destination).fileName());
    write.cancellation = operation->cancellation();
    write.destination = std::filesystem::path(QFile::encodeName(destination).toStdString());
    // Copied out before `write` is moved into the job, because the completion needs the token and
    // the archive too.
    const auto token = write.cancellation;
    const auto archive = write.archive;
    const QPointer<AppDesktopPeers> self(&app);
    const QPointer<DesktopController> session(desktop);
    ImageWorkQueue::shared().perform<bool>(
        token, [write = std::move(write)] { return writeDesktopProject(write); }, &app,
        [self, session, token, operation, archive, epoch, leave](AsyncResult<bool> result) {
            if (result.hasValue()) {
                // An end of the session that dropped its content meanwhile leaves nothing this save holds.
                if (session && session->asyncInsertionEpoch() == epoch)
                    session->setSavedProjectArchive(*archive);
                if (self)
                    self->presentation().toast(QStringLiteral("Project saved"));
            } else if (self && (token->hasStartedCommit() || !token->isCancelled())) {
                // A cancellation before the commit began is the user's own wish and stays silent.
                // A failure after the commit began is shown even if cancellation was also
                // requested.
                self->presentation().error(result.error());
            }
            // Success, failure and cancellation all come through here, so the choosing state and
            // the progress entry end in each case.
            leave();
            operation->finish();
        });
}

void addDesktopSticker(AppDesktopPeers& app) {
    const QString path = ProductNativeModalPresentation::withModal(nullptr, [&] {
        QFileDialog dialog(nullptr, app.localizer().string(QStringLiteral("Add sticker…")));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(ImageImportFormats::nameFilter());
        // Cancelling and selecting nothing both give an empty path, which the test below treats as
        // nothing to do.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    });
    if (!path.isEmpty())
        addDesktopStickerFile(app, path);
}

// Runs in two asynchronous stages, decoding on the work queue and then pinning. One operation
// spans both, so whichever stage ends the import must finish it.
void addDesktopStickerFile(AppDesktopPeers& app, const QString& path) {
    // The target is taken once the panel has closed, so that what the user did meanwhile counts.
    const auto target = app.pins().captureDesktopInsertionTarget();
    if (!target)
        return;
    auto operation = app.operations().beginOperation(
        app.localizer().string(QStringLiteral("Importing image…")), QFileInfo(path).fileName());
    const auto token = operation->cancellation();
    const QPointer<AppDesktopPeers> self(&app);
    ImageWorkQueue::shared().perform<DecodedSticker>(
        token,
        [path] {
            // At four bytes a pixel, an image of 16384 by 8192 comes to exactly the 512 MiB limit
            // passed here. The pixels are encoded afresh, so the pin does not get the file's own
            // bytes.
            const QImage image = SceneRenderer::loadImage(QUrl::fromLocalFile(path), stickerDecodedByteLimit);
            return DecodedSticker{SceneRenderer::encode(image), image.size()};
        },
        &app,
        [self, token, operation, target = *target](AsyncResult<DecodedSticker> result) {
            // Used by both stages, so that an import cancelled before its commit ends without an
            // error message in either.
            const auto report = [self, token](const std::exception_ptr& error) {
                if (self && (token->hasStartedCommit() || !token->isCancelled()))
                    self->presentation().error(error);
            };
            // With the application object gone there is nowhere to show or pin anything, but the
            // operation is still finished.
            if (!self || result.error()) {
                if (result.error())
                    report(result.error());
                operation->finish();
                return;
            }
            const DecodedSticker& sticker = result.get();
            // Passes the same token on, so the import can still be cancelled while pinning. The
            // callback holds the operation and judges the outcome by the error alone, ignoring the
            // flag.
            self->pins().pinEncodedImage(sticker.png, sticker.pixels.width(), sticker.pixels.height(), target,
                                         token, std::nullopt,
                                         [report, operation](bool, std::exception_ptr error) {
                                             if (error)
                                                 report(error);
                                             operation->finish();
                                         });
        });
}

} // namespace zavo

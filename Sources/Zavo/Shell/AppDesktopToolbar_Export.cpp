// The transparent export and copy of what is drawn on one display of the desktop session: the
// annotations alone, over the display's whole frame at its native density.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureSaving.h"
#include "Capture/CaptureService.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/DesktopToolbar.h"
#include "Document/DocumentRegistry.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ClipboardCopy.h"
#include "Output/FileExportQueue.h"
#include "Preferences/UserDefaults.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppDesktopPeers.h"
#include "Shell/AppDesktopToolbar.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/SavedImageNotices.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <cmath>
#include <set>

namespace zavo {

namespace {

// The displays whose export or copy runs, kept with the application object: a second command for the
// same display does nothing until the first has ended.
class DesktopAnnotationExports : public QObject {
public:
    // The name is the key by which `of` finds this object again, so the two literals must stay the
    // same.
    explicit DesktopAnnotationExports(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("desktop-annotation-exports"));
    }
    // Display numbers. An entry is put in when an export or copy starts and taken out by its
    // `release`.
    std::set<std::uint32_t> displays;

    // Made on first use as a child of the application object, which then deletes it. The class has
    // no meta-object of its own, so the search goes by name alone, and no other direct child may
    // carry that name.
    static DesktopAnnotationExports& of(AppDesktopPeers& app) {
        auto* found = app.findChild<DesktopAnnotationExports*>(QStringLiteral("desktop-annotation-exports"),
                                                               Qt::FindDirectChildrenOnly);
        return found ? *found : *new DesktopAnnotationExports(&app);
    }
};

// Matches by geometry: a frame at 1920, 0 of 2560 by 1440 finds the screen with exactly that
// rectangle. Fractions are cut off before comparing, and when nothing matches the primary screen
// is answered.
QScreen* screenOf(const DesktopDisplayState& display) {
    const QRect frame(int(display.frame.minX()), int(display.frame.minY()), int(display.frame.width()),
                      int(display.frame.height()));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry() == frame)
            return screen;
    return QGuiApplication::primaryScreen();
}

// The view a window shows now, so that the saved-image notice can tell whether it still shows it.
QWidget* contentOf(const QWidget* window) {
    // Child windows such as dialogs are children too, so they are passed over; the first embedded
    // widget counts as the content.
    for (QObject* child : window->children())
        if (auto* view = qobject_cast<QWidget*>(child); view && !view->isWindow())
            return view;
    return nullptr;
}

} // namespace

// Checks that there is something to export, marks the display as busy, takes copies of what is to
// be drawn, and then either hands the rendering to the clipboard or asks for a file and queues the
// write. Once the display is marked, every way out has to call `release`, or later commands for it
// would be ignored.
void exportDesktopAnnotations(AppDesktopPeers& app, bool copy) {
    // A modal window already up would compete with the save panel, so the command is dropped
    // without a message.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return;
    auto* desktop = dynamic_cast<DesktopController*>(app.sessions().desktop.get());
    if (!desktop)
        return;
    // An open history edit has to be ended first; the toast says so, and the display is not yet
    // marked busy.
    if (desktop->editingHistory()) {
        app.presentation().toast(DesktopController::historyEditOpenMessage);
        return;
    }
    // Text that cannot be finished yet, no display and nothing drawn all leave nothing to export; the
    // one toast replaces the finish's own.
    const bool finished = desktop->finishInputs(false);
    DesktopScreen* current = finished ? desktop->current() : nullptr;
    // The order of the tests matters: `current` is null when the inputs could not be finished or
    // no display is current, and only otherwise is its model read.
    if (!current || current->model->scene().layerOrder().isEmpty()) {
        app.presentation().toast(QStringLiteral("Add an annotation or sticker first."));
        return;
    }
    const std::uint32_t display = current->screen.number;
    DesktopAnnotationExports& busy = DesktopAnnotationExports::of(app);
    // `insert` reports false when the number is already there, which means that an export or copy
    // of this display is still running.
    if (!busy.displays.insert(display).second)
        return;
    // The callback can run after the application object and its child have gone, so the mark is
    // watched rather than referenced.
    const QPointer<DesktopAnnotationExports> busyMark(&busy);
    const auto release = [busyMark, display] {
        if (busyMark)
            busyMark->displays.erase(display);
    };

    // The scene is taken now: edits made while the panel is open or while the image renders stay out.
    const Scene scene = current->model->scene();
    // Size is in points and scale in pixels per point: 1440 by 900 at scale 2 is rendered as 2880
    // by 1800 pixels.
    const Size size = current->screen.frame.size;
    const double scale = current->screen.scale;
    QScreen* screen = screenOf(current->screen);
    // Taken before the save panel opens, so the notice at the end refers to the session the export
    // came from, even if another has begun since.
    const QUuid session = desktop->asyncInsertionEpoch();
    // Captures values only, so it can run away from the main thread without touching the live
    // model or the screen.
    const auto render = [scene, size, scale] {
        return SceneRenderer::encode(
            SceneRenderer::composite(std::nullopt, scene, size, scale, std::nullopt, false, false));
    };

    QWidget* home = app.home();
    // The window the command is taken to come from: the workspace if visible, else the toolbar if
    // visible, else the display's overlay. It carries the save panel and later anchors the notice.
    QWidget* source = home && home->isVisible() ? home
                      : desktop->toolbarPanel() && desktop->toolbarPanel()->isVisible()
                          ? desktop->toolbarPanel()
                          : static_cast<QWidget*>(current->panel.get());
    // Both may be closed while the file is being written, so the later callbacks get guarded
    // pointers.
    const QPointer<QWidget> sourceWindow(source);
    const QPointer<QWidget> sourceContent(contentOf(source));
    const bool fromHome = source == home;

    // The copy ends here: the display is freed by the copier's finish callback, not by this
    // function.
    if (copy) {
        ClipboardCopier::Callbacks callbacks;
        callbacks.onFinish = release;
        app.clipboardCopier().prepareClipboard(app.clipboardCopier().beginOwnership(), callbacks, render);
        return;
    }

    QFileDialog panel(source);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter(QStringLiteral("PNG (*.png)"));
    panel.setDefaultSuffix(QStringLiteral("png"));
    panel.selectFile(QString::fromUtf8("Zavo-标注-") + CaptureSaver::timestamp(QDateTime::currentDateTime()) +
                     QStringLiteral(".png"));
    // Dismissing the panel, or accepting it without a file, frees the display at once, as no later
    // callback would.
    if (ProductNativeModalPresentation::runProductSavePanel(&panel, source) != QDialog::Accepted ||
        panel.selectedFiles().isEmpty()) {
        release();
        return;
    }
    const QString destination = panel.selectedFiles().constFirst();
    auto operation = app.operations().beginOperation(
        app.localizer().string(QStringLiteral("Exporting image…")), QFileInfo(destination).fileName());
    const auto token = operation->cancellation();
    const QPointer<AppDesktopPeers> self(&app);
    const QPointer<QScreen> target(screen);
    // An error after a cancel is kept quiet, as the user has given the export up, unless the
    // commit had already started: then the failure concerns a write that was really under way.
    const auto fail = [self, token](const std::exception_ptr& error) {
        if (self && (token->hasStartedCommit() || !token->isCancelled()))
            self->presentation().error(error);
    };
    // Two queued steps: the first obtains a ticket for the destination, the second renders and
    // writes under it. The operation and `release` travel through both callbacks, so they end with
    // the step that comes last.
    app.outputQueue().beginAsync(
        destination, false, &app,
        [self, token, render, operation, release, fail, destination, target, sourceWindow, sourceContent,
         fromHome, session](AsyncResult<FileExportQueue::Ticket> ticket) {
            // Without a ticket, or with the application gone, the write never starts, so this
            // callback has to do the finishing itself.
            if (!self || ticket.error()) {
                if (ticket.error())
                    fail(ticket.error());
                operation->finish();
                release();
                return;
            }
            self->outputQueue().write(
                ticket.get(), token, render, self.data(),
                [self, operation, release, fail, destination, target, sourceWindow, sourceContent, fromHome,
                 session](AsyncResult<bool> written) {
                    // Three outcomes: an error is reported, `true` brings the saved notice, and
                    // `false` passes without a message.
                    if (written.error())
                        fail(written.error());
                    else if (self && written.get())
                        self->savedImages().showImageSaved(
                            destination, target ? target.data() : QGuiApplication::primaryScreen(), nullptr,
                            sourceWindow, sourceContent, fromHome ? std::nullopt : std::optional(session));
                    // Done after each of the outcomes, so that the progress ends and the display
                    // can be exported again.
                    operation->finish();
                    release();
                });
        });
}

} // namespace zavo

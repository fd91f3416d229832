/*
 * Writes the document's image to a file the user chooses, or hands it to the clipboard copier.
 * exportImage() is a chain of asynchronous replies: get a destination, begin on the output queue,
 * verify the folder, encode and write, then announce the file. One shared ExportRun travels
 * through the chain, and the replies that end it call cleanUp(), which allows the next export.
 * Image, scene, options and size are captured before the first reply, so later edits do not reach
 * the file.
 */
#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Output/ClipboardCopy.h"
#include "Output/FileExportQueue.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/OutputPreferences.h"
#include "Output/SavedImageHandoff.h"
#include "Preferences/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

namespace zavo {

namespace {

// What one export keeps from its start to its end.
struct ExportRun {
    // Guarded pointers, because the document, its window, the content or the screen can be
    // destroyed while the export waits for a reply.
    QPointer<ImageDocument> document;
    std::shared_ptr<OperationProgress> operation;
    std::shared_ptr<OperationCancellation> token;
    std::shared_ptr<OutputDestination> destination;
    QPointer<QWidget> window;
    QPointer<QWidget> content;
    QPointer<QScreen> screen;
};

// Every export ends here, whichever way it went.
void cleanUp(const std::shared_ptr<ExportRun>& run) {
    // Let go before exportingEnded() clears exporting_, so a following export cannot start while
    // this run still holds its destination.
    run->destination.reset();
    if (run->document) {
        // Without an operation nothing was registered, and erasing the null id then changes
        // nothing.
        run->document->exportingEnded(run->operation ? run->operation->id() : QUuid());
    }
    if (run->operation)
        run->operation->finish();
}

// Catches the export and copy keys that no control of the window used.
class OutputKeys : public QObject {
public:
    OutputKeys(ImageDocument& document, QObject* parent) : QObject(parent), document_(&document) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !document_)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only these three modifiers count. Ctrl+Shift+Alt+E is passed on, because Alt makes the
        // comparison fail, while a keypad flag is masked out and does not matter.
        const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (modifiers != (Qt::ControlModifier | Qt::ShiftModifier))
            return QObject::eventFilter(watched, event);
        if (key->key() == Qt::Key_E) {
            // The key counts as used even when exportImage() returns early, for example during a
            // running export.
            document_->exportImage();
            return true;
        }
        if (key->key() == Qt::Key_C) {
            document_->copyImageAndFinish();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<ImageDocument> document_;
};

} // namespace

void ImageDocument::installOutputKeys() {
    // The window is the filter's parent and deletes it; the filter itself only holds a guarded
    // pointer to the document.
    window_->installEventFilter(new OutputKeys(*this, window_));
}

void ImageDocument::exportingEnded(const QUuid& operation) {
    exporting_ = false;
    finishOperation(operation);
}

void ImageDocument::exportImage() {
    // A dialog up front owns the user's attention; an export panel over it would stack two modals.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return;
    if (!isOpen() || !inputIdle() || exporting_)
        return;
    // Cancelled before the scene is read, so that the export starts from the recorded state and
    // not from a gesture in progress.
    canvas_->cancelGesture();
    const Scene scene = history().currentScene();
    // Options stored with the scene win over those the canvas started with.
    const ImageOutputOptions options = scene.outputOptions.value_or(canvas_->initialOutputOptions);
    // An image the encoder would refuse is reported before the user is asked where to put it.
    try {
        const std::optional<QImage> pixels = base();
        const Size native =
            pixels ? Size{static_cast<double>(pixels->width()), static_cast<double>(pixels->height())}
                   : size();
        // Called only for the exception it may throw; the size it returns is not used.
        ImageOutputEncoder(options).finalSize(native, scene.imageFrame);
    } catch (...) {
        host_.error(std::current_exception());
        return;
    }
    // Set only after the check above, whose early return therefore has nothing to undo. From here
    // on, an ending that skips cleanUp() would leave exporting_ set and block further exports of
    // this document.
    exporting_ = true;
    auto run = std::make_shared<ExportRun>();
    run->document = this;
    run->operation = host_.operations().beginOperation(QStringLiteral("Exporting image…"), name_);
    // The later steps need a token even when there is no operation to supply one.
    run->token = run->operation ? run->operation->cancellation() : OperationCancellation::make();
    if (run->operation)
        registerOperation(run->operation->id(), run->token);

    OutputPreferences& preferences =
        outputPreferences ? *outputPreferences
                          : OutputPreferences::over(host_.defaults(), &host_.localizer(), &host_.context());
    const OutputPreferences::Snapshot snapshot = preferences.snapshot(options);
    // Copied before the destination is asked for, since the document stays editable by other code
    // while the replies are pending.
    const std::optional<QImage> image = base();
    const Size logicalSize = size();
    run->window = window_;
    run->content = taskWindowContent(window_);
    run->screen = window_->screen();

    // The save belongs to this window only while it is open, shows what it showed and is on screen.
    const auto ownerValid = [run] {
        return run->document && run->document->isOpen() && run->window && run->window->isVisible() &&
               run->content && taskWindowContent(run->window) == run->content;
    };
    DocumentHost* app = &host_;
    preferences.destinationAsync(
        name_, nullptr, options, snapshot, window_, run->token, ownerValid,
        [run, app, options, image, scene, logicalSize](std::shared_ptr<OutputDestination> destination) {
            // No destination means there is nothing to write, so the run ends without a message.
            if (!destination) {
                cleanUp(run);
                return;
            }
            // Kept in the run because the folder check and the final announcement need it after
            // this reply has returned.
            run->destination = destination;
            const DocumentHostPointer application(*app);
            // The export answers to the application, not the window: a file whose write began is
            // still written and announced after the window closed.
            app->outputQueue().beginAsync(
                destination->path, destination->mustNotReplace, &app->context(),
                [run, application, options, image, scene,
                 logicalSize](AsyncResult<FileExportQueue::Ticket> begun) {
                    if (!application || !begun.hasValue()) {
                        cleanUp(run);
                        return;
                    }
                    const FileExportQueue::Ticket ticket = begun.get();
                    // A folder removed, or replaced by another folder or a link, since it was chosen
                    // takes nothing: the file must not land anywhere else.
                    try {
                        run->destination->verifyFolder(ticket);
                    } catch (...) {
                        if (run->document)
                            run->document->reportOperationError(std::current_exception(), run->token);
                        cleanUp(run);
                        return;
                    }
                    // The encoder works on the captured copies alone and does not touch the
                    // document, which may be gone by then.
                    application->outputQueue().write(
                        ticket, run->token,
                        [options, image, scene, logicalSize] {
                            return ImageOutputEncoder(options).encode(image, scene, logicalSize, false);
                        },
                        &application->context(),
                        [run, application](AsyncResult<bool> written) {
                            if (!written.hasValue()) {
                                // Cancelled work stays silent here, because reportOperationError()
                                // filters it out.
                                if (run->document)
                                    run->document->reportOperationError(written.error(), run->token);
                            } else if (written.get() && application) {
                                // Announced only when the write reports true; a false result goes
                                // straight to the cleanup. This must come before cleanUp(), which
                                // resets the destination passed here.
                                application->showImageSaved(run->destination->path, run->screen,
                                                            run->destination, run->window, run->content);
                            }
                            cleanUp(run);
                        });
                });
        });
}

void ImageDocument::copyImageToPasteboard(bool keepingTask) {
    if (!isOpen() || !inputIdle())
        return;
    const QUuid revision = currentRevision();
    const Scene scene = history().currentScene();
    const ImageOutputOptions options = scene.outputOptions.value_or(canvas_->initialOutputOptions);
    ClipboardCopier& copier = host_.clipboardCopier();
    const ClipboardCopyOwnership ownership = copier.beginOwnership();
    // windowWillClose() compares this id with the host's current one and renews the host's only if
    // they match, so closing this document leaves a later copy from elsewhere alone.
    ownedClipboardID_ = ownership.id;
    const QPointer<ImageDocument> self(this);
    // Made here and shared by the callbacks, so onFinish removes the same entry that onBegin
    // registered with the copier's token.
    auto operationID = std::make_shared<QUuid>(QUuid::createUuid());

    ClipboardCopier::Callbacks callbacks;
    callbacks.onBegin = [self, operationID](const std::shared_ptr<OperationCancellation>& token) {
        // A copy that outlived its document never reaches the pasteboard.
        if (!self || !self->isOpen()) {
            token->cancel();
            return;
        }
        self->registerOperation(*operationID, token);
    };
    callbacks.onFinish = [self, operationID] {
        if (self)
            self->finishOperation(*operationID);
    };
    // The revision from the start of the copy goes along, so copied() learns which state was
    // copied even if the document has changed since.
    callbacks.onCopied = [self, revision, keepingTask] {
        if (self)
            self->copied(revision, keepingTask);
    };
    copier.copyComposite(base(), scene, size(), options, ownership, std::move(callbacks));
}

} // namespace zavo

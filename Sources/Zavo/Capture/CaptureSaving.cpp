/*
 * Carries a save from the command to the written file in asynchronous steps that share one Run.
 * save() marks the source in choosing_, fills the Run and queues the request for a destination;
 * the answer unmarks the source and leads to write(), which gets a ticket, verifies the folder and
 * lets the export queue encode and write. While the saver lives, success, failure and a missing
 * destination all lead to end(), which finishes the operation and tells the caller. The later
 * callbacks keep the Run alive but reach the saver through its QPointer, so they must test it
 * before use.
 */
#include "Capture/CaptureSaving.h"

#include "Foundation/JobScheduler.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/FileExportQueue.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/OutputDestination.h"
#include "Output/SavedImageHandoff.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace zavo {

// What one accepted save carries from the call to its end.
struct CaptureSaver::Run {
    QPointer<CaptureSaver> saver;
    // Serves only as a key into choosing_ and is never dereferenced, so it may outlast the window
    // it came from.
    const QObject* source = nullptr;
    // Tells a save that never had a window from one whose window was destroyed: the QPointer below
    // is null in both cases, but only the first may go on.
    bool hasWindow = false;
    QPointer<QWidget> window;
    // What the window showed at the command, kept for comparison when the destination is chosen.
    QPointer<QWidget> content;
    QPointer<QScreen> screen;
    std::shared_ptr<OperationProgress> operation;
    std::shared_ptr<OperationCancellation> token;
    QUuid operationID;
    std::function<void(const QUuid&)> onFinish;
    // Held for as long as the run needs the destination; end() gives up this reference.
    std::shared_ptr<OutputDestination> destination;
    QImage image;
    Scene scene;
    Size size;
    ImageOutputOptions options;
    std::optional<OutputPreferences::Snapshot> snapshot;
    QString baseName;
    bool ended = false;
};

CaptureSaver::CaptureSaver(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

QString CaptureSaver::timestamp(const QDateTime& time) {
    // The C locale keeps the digits Western and the text the same for every user.
    return QLocale::c().toString(time, QStringLiteral("yyyyMMdd-HHmmss"));
}

// Saves without a window share the saver's own address as their key, so two of them cannot choose
// a destination at the same time either.
const QObject* CaptureSaver::sourceKey(const QWidget* sourceWindow) const {
    return sourceWindow ? static_cast<const QObject*>(sourceWindow) : static_cast<const QObject*>(this);
}

bool CaptureSaver::isChoosing(const QWidget* sourceWindow) const {
    return choosing_.count(sourceKey(sourceWindow)) > 0;
}

// The insertion tests and marks in one step: `second` is false when the source was already in the
// set, and the set is then unchanged.
bool CaptureSaver::enterChoosing(const QWidget* sourceWindow) {
    return choosing_.insert(sourceKey(sourceWindow)).second;
}

void CaptureSaver::leaveChoosing(const QWidget* sourceWindow) {
    choosing_.erase(sourceKey(sourceWindow));
}

// Accepts or refuses the command at once, and collects everything that must not change later
// before it returns. Only the choice of the destination and the writing happen afterwards.
void CaptureSaver::save(CaptureSaveRequest request) {
    if (services_.modalUp && services_.modalUp())
        return;
    QWidget* window = request.sourceWindow;
    const QObject* source = sourceKey(window);
    // The mark is set during the call, not in the queued step. A second command for the same
    // window in the same turn is therefore refused already.
    if (!choosing_.insert(source).second)
        return;

    auto run = std::make_shared<Run>();
    run->saver = this;
    run->source = source;
    run->hasWindow = window != nullptr;
    run->window = window;
    run->content = taskWindowContent(window);
    // Chosen now and kept, so the notice of the saved file has a screen even if the window is gone
    // by then.
    run->screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // The file name carries the time of the command, however long the user takes to choose a
    // destination.
    const QDateTime now = services_.now ? services_.now() : QDateTime::currentDateTime();
    run->baseName = baseNamePrefix + timestamp(now);
    run->image = request.image;
    run->scene = std::move(request.scene);
    // Without an explicit size the image's pixel size is used, so an 800 by 600 image is rendered
    // at 800 by 600.
    run->size = request.size ? *request.size
                             : Size{static_cast<double>(request.image.width()),
                                    static_cast<double>(request.image.height())};
    run->snapshot = request.snapshot;
    // Options given with the request win over those in the snapshot, and default options are used
    // only when neither is present.
    run->options = request.options ? *request.options
                                   : (request.snapshot ? request.snapshot->options : ImageOutputOptions());
    run->onFinish = std::move(request.onFinish);
    run->operation = services_.beginOperation ? services_.beginOperation(operationTitle) : nullptr;
    // Without an operation the run gets a token and an id of its own, so the later steps can use
    // both without asking where they came from.
    run->token = run->operation ? run->operation->cancellation() : OperationCancellation::make();
    run->operationID = run->operation ? run->operation->id() : QUuid::createUuid();
    if (request.onBegin)
        request.onBegin(run->operation);

    // The destination is chosen on a later turn, so the caller's command returns first.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            // The save belongs to its window only while that window is on screen, not minimised and
            // still shows what it showed at the command. A task shown inside a window of its own is
            // minimised with that window.
            const auto ownerValid = [run] {
                // A save that never had a window has nothing that could close, be minimised or
                // change its content, so it stays valid.
                if (!run->hasWindow)
                    return true;
                QWidget* window = run->window;
                return window && window->isVisible() && !window->window()->isMinimized() &&
                       taskWindowContent(window) == run->content;
            };
            services_.preferences().destinationAsync(run->baseName, nullptr, run->options, run->snapshot,
                                                     run->window, run->token, ownerValid,
                                                     [run](std::shared_ptr<OutputDestination> destination) {
                                                         CaptureSaver* saver = run->saver;
                                                         // Unmarked as soon as the answer is in, before any
                                                         // writing, so the window can start another save
                                                         // while this one is still being encoded.
                                                         if (saver)
                                                             saver->choosing_.erase(run->source);
                                                         if (!saver || !destination) {
                                                             if (saver)
                                                                 saver->end(run);
                                                             else if (run->operation)
                                                                 run->operation->finish();
                                                             return;
                                                         }
                                                         run->destination = std::move(destination);
                                                         saver->write(run);
                                                     });
        },
        Qt::QueuedConnection);
}

// Takes a ticket for the path, verifies the folder against it, then queues the encoding. Each step
// starts in the completion of the one before, and each failure is reported and ends the run, so no
// later step runs after it.
void CaptureSaver::write(const std::shared_ptr<Run>& run) {
    if (!services_.queue) {
        end(run);
        return;
    }
    FileExportQueue* queue = services_.queue;
    // Errors are reported unless the user cancelled before the file began to be committed.
    const auto report = [run](const std::exception_ptr& failure) {
        CaptureSaver* saver = run->saver;
        if (!saver || !saver->services_.error)
            return;
        // Two tests, because a cancellation can show in the token or arrive as the failure itself.
        // Either one keeps the alert away.
        if (!run->token->cancelledBeforeCommit() && !isCancellation(failure))
            saver->services_.error(failure);
    };
    queue->beginAsync(run->destination->path, run->destination->mustNotReplace, this,
                      [run, queue, report](AsyncResult<FileExportQueue::Ticket> begun) {
                          CaptureSaver* saver = run->saver;
                          if (!saver)
                              return;
                          if (!begun.hasValue()) {
                              report(begun.error());
                              saver->end(run);
                              return;
                          }
                          const FileExportQueue::Ticket ticket = begun.get();
                          // A folder removed or replaced since it was chosen takes nothing: the file must not
                          // land anywhere else.
                          try {
                              // verifyFolder signals a problem by throwing. The exception is
                              // caught here so that it becomes a report and a regular end of the
                              // run instead of leaving the queue's callback.
                              run->destination->verifyFolder(ticket);
                          } catch (...) {
                              report(std::current_exception());
                              saver->end(run);
                              return;
                          }
                          // The encoder gets its own copies and not the Run, because it works on
                          // the queue's threads while the Run is still read and changed by the
                          // saver.
                          const ImageOutputOptions options = run->options;
                          const QImage image = run->image;
                          const Scene scene = run->scene;
                          const Size size = run->size;
                          queue->write(
                              ticket, run->token,
                              [options, image, scene, size] {
                                  return ImageOutputEncoder(options).encode(image, scene, size, false);
                              },
                              saver,
                              [run, report](AsyncResult<bool> written) {
                                  CaptureSaver* saver = run->saver;
                                  if (!saver)
                                      return;
                                  // There are three outcomes: a failure is reported, true
                                  // announces the file, and false ends the run with neither an
                                  // alert nor a notice.
                                  if (!written.hasValue())
                                      report(written.error());
                                  else if (written.get() && saver->services_.showSaved)
                                      saver->services_.showSaved(run->destination->path, run->screen,
                                                                 run->destination, run->window, run->content);
                                  // Comes after the notice because end() resets the run's
                                  // destination, which the notice has to be handed first.
                                  saver->end(run);
                              });
                      });
}

// May be reached more than once for a run; the flag makes the second call do nothing, so onFinish
// is not called twice.
void CaptureSaver::end(const std::shared_ptr<Run>& run) {
    if (run->ended)
        return;
    // Set before the operation and the callback are touched, so a call that comes back here from
    // one of them returns at once.
    run->ended = true;
    choosing_.erase(run->source);
    run->destination.reset();
    if (run->operation)
        run->operation->finish();
    if (run->onFinish)
        run->onFinish(run->operationID);
}

} // namespace zavo

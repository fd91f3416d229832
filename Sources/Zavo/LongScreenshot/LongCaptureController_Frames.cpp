/*
 * Collects frames into the long image, removes them again, and turns the finished image into an
 * editable canvas with a live preview. The stitcher works on the session's worker through work,
 * while fields and widgets are changed in the callbacks that work delivers to the controller. The
 * enabled state of the collect button doubles as the busy flag: sample and removeFrame refuse to
 * start while it is off, and settleAfterJob turns it on again. Setting output_ ends collecting for
 * good; from then on changes to the output model lead to refreshOutputPreview, which renders a
 * copy of the current state.
 */
#include "Canvas/CanvasEditActions.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureError.h"
#include "Capture/CaptureService.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Input/InputFocus.h"
#include "Input/KeyboardGrab.h"
#include "Kit/CommandRows.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageWorkQueue.h"
#include "Rendering/SceneRenderer.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {

namespace {

Q_LOGGING_CATEGORY(longScreenshotLog, "zavo.long-screenshot")

struct SampleResult {
    QImage image;
    // What append reported: false means the frame was taken for a duplicate, and the status line
    // then says so.
    bool changed = false;
    std::vector<LongImageFrameSummary> summaries;
};

struct RemovalResult {
    // Left empty when the last frame has been removed, which clears the preview.
    std::optional<QImage> image;
    std::vector<LongImageFrameSummary> summaries;
};

// The locked region of one display capture, in the capture's pixels.
QImage cropRegion(const CapturedFrame& frame, const Rect& rect) {
    // Pixels per logical unit, which must agree in both directions. An image of 2880 × 1800 for
    // 1440 × 900 units gives 2 both ways, and a region 300 wide becomes 600 pixels. With 901 units
    // of height the second ratio is about 1.9978, so the capture is refused as changed. The
    // exception is thrown on the worker and reaches the user through work.
    const double scale = frame.image.width() / frame.logicalSize.width;
    if (!(std::abs(scale - frame.image.height() / frame.logicalSize.height) < 0.0001))
        throw CaptureError::targetChanged();
    // The crop shares the capture's rows; the stitcher brings it into its own format anyway.
    return SceneRenderer::crop(frame.image, Rect(rect.minX() * scale, rect.minY() * scale,
                                                 rect.width() * scale, rect.height() * scale)
                                                .integral());
}

// A custom scale yields an empty text because refreshOutputSummary puts a translated phrase there
// instead.
QString scaleText(ImageOutputScale scale) {
    switch (scale) {
    case ImageOutputScale::native:
    case ImageOutputScale::hundred:
        return QStringLiteral("100%");
    case ImageOutputScale::half:
        return QStringLiteral("50%");
    case ImageOutputScale::oneAndHalf:
        return QStringLiteral("150%");
    case ImageOutputScale::double_:
        return QStringLiteral("200%");
    case ImageOutputScale::custom:
        return {};
    }
    return {};
}

QString formatText(ImageOutputFormat format) {
    switch (format) {
    case ImageOutputFormat::png:
        return QStringLiteral("PNG");
    case ImageOutputFormat::jpeg:
        return QStringLiteral("JPEG");
    case ImageOutputFormat::heic:
        return QStringLiteral("HEIC");
    case ImageOutputFormat::tiff:
        return QStringLiteral("TIFF");
    case ImageOutputFormat::bmp:
        return QStringLiteral("BMP");
    case ImageOutputFormat::pdf:
        return QStringLiteral("PDF");
    case ImageOutputFormat::webp:
        return QStringLiteral("WEBP");
    }
    return {};
}

} // namespace

// Job and cancel handler share one reply, since either of them may have to answer. An exception
// from the job is caught on the worker and delivered as a failure, so done has one place to look
// for errors. As a template defined here, it can be used from this source alone.
template <class T> void LongCaptureController::work(std::function<T()> job, Completion<T> done) {
    // The run token, not this one, decides whether a result applies: a job that began runs to its end.
    auto token = OperationCancellation::make();
    auto reply = std::make_shared<AsyncReply<T>>(this, token, std::move(done));
    worker_->submit(
        token,
        [job = std::move(job), reply] {
            try {
                reply->finish(AsyncResult<T>::success(job()));
            } catch (...) {
                reply->finish(AsyncResult<T>::failure(std::current_exception()));
            }
        },
        [reply] { reply->finish(AsyncResult<T>::cancelled()); });
}

// Rethrows the stored exception to learn its type, with the program's own error caught before the
// general one. A null or unknown exception gets the general sentence. The result goes to
// showStatus, which uses it as a translation key.
QString LongCaptureController::failureMessage(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ZavoError& failure) {
        return QString::fromStdString(failure.message());
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return QStringLiteral("Unable to complete");
}

// The English sentence is kept rather than its translation, so that refreshLanguage can translate
// the line anew.
void LongCaptureController::showStatus(const QString& englishText) {
    statusKey_ = englishText;
    // The logged count is that of frameSummaries_ at this moment, so callers update the summaries
    // before they show a status.
    qCInfo(longScreenshotLog).noquote()
        << QStringLiteral("long screenshot frames %1: %2").arg(frameSummaries_.size()).arg(englishText);
    if (status_)
        status_->setText(text(englishText));
    // A longer sentence takes room from the rows that can give way, not from the commands.
    fitRows();
}

// Finish also needs at least one frame, so frameSummaries_ must be up to date before the busy
// state is lifted.
void LongCaptureController::setBusy(bool busy) {
    if (collect_)
        collect_->setEnabled(!busy);
    if (finish_)
        finish_->setEnabled(!busy && !frameSummaries_.empty());
}

// The buttons come first: refreshFrameList reads the collect button to decide whether frames can
// be removed.
void LongCaptureController::settleAfterJob(QUuid token) {
    if (!runs(token))
        return;
    setBusy(false);
    refreshFrameList();
}

// Captures the display again, then crops and appends the region on the worker. The buttons stay
// off through both steps, so a second frame cannot start meanwhile. The callbacks use copies of
// the token, target, region and stitcher, because cancel resets the members.
void LongCaptureController::sample() {
    if (!active_ || output_ || !id_ || !target_ || !rect_ || !stitcher_ || !collect_ ||
        !collect_->isEnabled())
        return;
    setBusy(true);
    if (finish_)
        finish_->setEnabled(false);
    showStatus(QStringLiteral("Collecting frame…"));
    const QUuid token = *id_;
    const CaptureDisplayTarget target = *target_;
    const Rect rect = *rect_;
    const std::shared_ptr<LongImageStitcher> stitcher = stitcher_;
    auto task = OperationCancellation::make();
    // The member lets cancel reach the running task; the local copy lets the callbacks ask about
    // their own task even after the member has been replaced.
    task_ = task;
    QPointer<LongCaptureController> self(this);
    // Only the run token and this task decide whether a failure is stale: a capture that reports a
    // cancellation of its own still leaves the session waiting for the next frame.
    const auto failed = [self, token, task](const std::exception_ptr& error) {
        if (!self || !self->runs(token) || task->isCancelled())
            return;
        self->showStatus(failureMessage(error));
        self->settleAfterJob(token);
    };
    // A changed display does not end the session here, as it does in selectRegion: the status says
    // so, and the frames collected so far are kept.
    if (!host_.captureService().isCurrent(target)) {
        failed(std::make_exception_ptr(CaptureError::targetChanged()));
        return;
    }
    // The controls window has the keyboard while the user collects: it was clicked, or it has just
    // opened for the first frame and asked for it. The server is asked first: the toolkit learns of the
    // window manager's focus late on a busy machine, and the grab of the frame before reached it as a
    // loss of focus.
    const bool keyboardHere =
        window_ &&
        (frameSummaries_.empty() || platform::InputFocus::isOn(window_).value_or(window_->isActiveWindow()));
    // Hidden for the grab, the program would lose the keyboard to whatever the window manager finds below
    // (a terminal, say), and the keys typed right after the click would reach it.
    if (keyboardHere)
        platform::KeyboardGrab::bridgeHiding();
    host_.captureService().capture(
        target, false, task,
        [self, token, task, rect, stitcher, failed, keyboardHere](AsyncResult<CapturedFrame> captured) {
            if (!self || !self->runs(token) || task->isCancelled()) {
                // The bridge has to end on this early way out too, or the keys would go on being
                // kept from other programs.
                if (keyboardHere)
                    platform::KeyboardGrab::endBridge(nullptr);
                return;
            }
            // The grab hid the program's windows over the display and showed them again, each on top
            // of the others as it came back: the controls window goes back in front of them. Hidden, it
            // lost the keyboard to whatever the window manager found below, another program's window
            // maybe: it takes it back, and the keys are kept from others until it has it.
            if (self->window_ && self->window_->isVisible()) {
                self->window_->raise();
                if (keyboardHere)
                    self->window_->activateWindow();
            }
            if (keyboardHere)
                platform::KeyboardGrab::endBridge(
                    self->window_ && self->window_->isVisible() ? self->window_.data() : nullptr);
            if (!captured.hasValue()) {
                failed(captured.error());
                return;
            }
            const CapturedFrame frame = captured.get();
            // The job captures the frame, the region and the stitcher but not the controller,
            // whose fields belong to the main thread.
            self->work<SampleResult>(
                [frame, rect, stitcher] {
                    SampleResult result;
                    // The order matters: the image and the summaries are read after the append, so
                    // they include the new frame. Finishing after each frame gives the preview the
                    // whole image so far, and more frames can still follow.
                    result.changed = stitcher->append(cropRegion(frame, rect));
                    result.image = stitcher->finish();
                    result.summaries = stitcher->frameSummaries();
                    return result;
                },
                [self, token, task, failed](AsyncResult<SampleResult> outcome) {
                    if (!self || !self->runs(token) || task->isCancelled())
                        return;
                    if (!outcome.hasValue()) {
                        failed(outcome.error());
                        return;
                    }
                    const SampleResult& result = outcome.get();
                    if (self->preview_)
                        self->preview_->setImage(result.image);
                    // Replaced before showStatus, which logs the count, and before settleAfterJob,
                    // which enables Finish if there are frames.
                    self->frameSummaries_ = result.summaries;
                    self->showStatus(
                        result.changed
                            ? QStringLiteral("Frame collected. Scroll and collect again, or finish.")
                            : QStringLiteral("Duplicate frame ignored. Scroll before collecting again."));
                    self->settleAfterJob(token);
                });
        });
}

void LongCaptureController::removeFrame(const QUuid& frame) {
    if (!id_ || output_ || !stitcher_ || !collect_ || !collect_->isEnabled())
        return;
    setBusy(true);
    if (finish_)
        finish_->setEnabled(false);
    // Rebuilds the rows while the collect button is off, so their remove buttons are disabled
    // until the job has settled.
    refreshFrameList();
    const QUuid token = *id_;
    const std::shared_ptr<LongImageStitcher> stitcher = stitcher_;
    auto task = OperationCancellation::make();
    task_ = task;
    QPointer<LongCaptureController> self(this);
    work<RemovalResult>(
        [stitcher, frame] {
            RemovalResult result;
            stitcher->removeFrame(frame);
            result.summaries = stitcher->frameSummaries();
            // With no frame left there is nothing to finish: the image stays empty, the preview
            // clears and Finish remains disabled.
            if (!result.summaries.empty())
                result.image = stitcher->finish();
            return result;
        },
        [self, token, task](AsyncResult<RemovalResult> outcome) {
            if (!self || !self->runs(token) || task->isCancelled())
                return;
            if (outcome.hasValue()) {
                self->frameSummaries_ = outcome.get().summaries;
                if (self->preview_)
                    self->preview_->setImage(outcome.get().image);
                self->showStatus(QStringLiteral("Frame removed. Continue collecting or finish."));
            } else if (!outcome.isCancelled()) {
                self->showStatus(failureMessage(outcome.error()));
            }
            // Reached after success, failure and cancellation of the job alike, so the buttons
            // come back in each case; a cancelled job just leaves the status as it was.
            self->settleAfterJob(token);
        });
}

// Makes the final image on the worker and hands it to finishOutput. On failure the error is
// reported and the buttons return, so the user can collect more or try again with the same frames.
void LongCaptureController::complete() {
    if (!id_ || !stitcher_ || !finish_ || !finish_->isEnabled())
        return;
    // Turning this button off also blocks removeFrame, which checks it, although the rows are not
    // rebuilt here. After success it stays off.
    if (collect_)
        collect_->setEnabled(false);
    finish_->setEnabled(false);
    const QUuid token = *id_;
    const std::shared_ptr<LongImageStitcher> stitcher = stitcher_;
    auto task = OperationCancellation::make();
    task_ = task;
    QPointer<LongCaptureController> self(this);
    work<QImage>([stitcher] { return stitcher->finish(); },
                 [self, token, task](AsyncResult<QImage> outcome) {
                     if (!self || !self->runs(token) || task->isCancelled())
                         return;
                     if (!outcome.hasValue()) {
                         self->host_.error(outcome.error());
                         self->setBusy(false);
                         return;
                     }
                     self->finishOutput(outcome.get());
                 });
}

// Opens the editing stage. output_ is set first because sample and removeFrame take it as the sign
// that collecting is over, and refreshFrameList below disables the remove buttons by it.
void LongCaptureController::finishOutput(const QImage& image) {
    output_ = image;
    Scene scene;
    if (outputSnapshot_)
        scene.outputOptions = outputSnapshot_->options;
    scene.imageFrame = initialImageFrame_;
    NotificationCenter& center = host_.notifications();
    auto history = std::make_unique<CanvasHistory>(scene);
    history->setInitialImage(image, std::nullopt);
    outputModel_ = std::make_unique<SceneModel>(
        std::make_unique<CanvasSceneHistory>(std::move(history), center), host_.defaults(), center);
    outputModel_->selectTool(Tool::select);
    // The canvas refers to the model, so the model is made first and releaseCanvas lets it go
    // last. The size is given in image pixels, so one canvas unit is one pixel. Having no parent,
    // the canvas lives until cancel releases it.
    auto* canvas = new CanvasView(*outputModel_, Size(image.width(), image.height()), image, center);
    canvas->setObjectName(QStringLiteral("long-output-canvas"));
    canvas->localizer = host_.localizer();
    if (outputSnapshot_)
        canvas->initialOutputOptions = outputSnapshot_->options;
    outputCanvas_ = canvas;
    QPointer<LongCaptureController> self(this);
    canvas->onCopyImage = [self] {
        if (self && self->outputCopyButton_)
            self->copyOutput();
    };
    // The canvas lives in no window; the Edit keys of the window that shows its picture act on it.
    if (window_)
        CanvasEditActions::install(*window_, *canvas);
    // Connected after the model and canvas are set up, so the setup itself starts no render; the
    // first preview is asked for explicitly below.
    outputModel_->changed = [self] {
        if (self)
            self->refreshOutputPreview();
    };
    refreshOutputPreview();
    refreshFrameList();
    host_.recordHistory(image);
    showStatus(QStringLiteral("Long screenshot ready. Close to unlock the region."));
    setOutputButtonsEnabled(true);
}

// Finds the buttons by object name, so a button renamed where it is built must be renamed in this
// list too, or it keeps its old state.
void LongCaptureController::setOutputButtonsEnabled(bool enabled) {
    if (!window_)
        return;
    static const QStringList identifiers = {QStringLiteral("long-copy"), QStringLiteral("long-save"),
                                            QStringLiteral("long-general-settings"),
                                            QStringLiteral("long-edit-history"), QStringLiteral("long-edit")};
    for (auto* button : window_->findChildren<QAbstractButton*>())
        if (identifiers.contains(button->objectName()))
            button->setEnabled(enabled);
}

void LongCaptureController::refreshFrameList() {
    if (!framesLayout_)
        return;
    while (QLayoutItem* item = framesLayout_->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // A row's own button may be the one running now: it goes once its event is over.
            row->hide();
            // Detached at once, so the row no longer counts as a child of the window while its
            // deletion is pending.
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
    if (frameSummaries_.empty()) {
        auto* empty = new QLabel(text(QStringLiteral("No frame collected.")));
        QFont font = empty->font();
        font.setPixelSize(12);
        empty->setFont(font);
        framesLayout_->addWidget(empty);
        return;
    }
    // Rows can be removed while no job runs and the image is not finished; the list must be
    // rebuilt whenever either changes.
    const bool removable = !output_ && collect_ && collect_->isEnabled();
    QPointer<LongCaptureController> self(this);
    int position = 0;
    for (const LongImageFrameSummary& summary : frameSummaries_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* label = new QLabel(QStringLiteral("%1 · %2 × %3 px\n+ %4 px")
                                     .arg(++position)
                                     .arg(summary.width)
                                     .arg(summary.height)
                                     .arg(summary.addedHeight));
        label->setObjectName(QStringLiteral("long-frame-label"));
        label->setWordWrap(true);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        label->setFont(font);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        // The click comes after this loop, when frameSummaries_ may have been replaced, so the
        // button keeps a copy of the id instead of the reference.
        const QUuid id = summary.id;
        auto* remove = commandIconButton(QStringLiteral("Remove frame"), QStringLiteral("trash"), [self, id] {
            if (self)
                self->removeFrame(id);
        });
        remove->setObjectName(QStringLiteral("long-remove-frame-") +
                              id.toString(QUuid::WithoutBraces).toUpper());
        remove->setEnabled(removable);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        framesLayout_->addWidget(row);
    }
}

// Takes a copy of what an output needs: image, scene, size, options and revision. Options set in
// the scene win over those the canvas started with.
std::optional<LongCaptureController::OutputState> LongCaptureController::outputState() const {
    if (!outputCanvas_ || !outputModel_)
        return std::nullopt;
    // The cast is unchecked and relies on finishOutput having built this model on a
    // CanvasSceneHistory; another kind of history there would make it undefined behaviour.
    const auto& history = static_cast<const CanvasSceneHistory&>(outputModel_->history()).canvas();
    const CanvasState& state = history.state();
    if (!state.base)
        return std::nullopt;
    OutputState result;
    result.base = *state.base;
    result.scene = history.currentScene();
    result.size = state.size ? *state.size : Size(state.base->width(), state.base->height());
    result.options =
        result.scene.outputOptions ? *result.scene.outputOptions : outputCanvas_->initialOutputOptions;
    result.revision = state.revision;
    return result;
}

void LongCaptureController::refreshOutputSummary() {
    if (!outputSummary_)
        return;
    const auto state = outputState();
    if (!state)
        return;
    Size final;
    // Options for which no final size can be worked out leave the previous line standing.
    try {
        final = ImageOutputEncoder(state->options)
                    .finalSize(Size(state->base.width(), state->base.height()), state->scene.imageFrame);
    } catch (...) {
        return;
    }
    const QString scale = state->options.scale == ImageOutputScale::custom
                              ? text(QStringLiteral("Custom size"))
                              : scaleText(state->options.scale);
    // Reads, for example, "Final image · 1200 × 5400 px · PNG · 100% · No image frame". Format and
    // scale go into one arg call, which fills both places in a single pass, so the percent sign of
    // the scale is not taken for a place marker.
    outputSummary_->setText(text(QStringLiteral("Final image")) +
                            QStringLiteral(" · %1 × %2 px · %3 · %4 · ")
                                .arg(static_cast<qint64>(std::llround(final.width)))
                                .arg(static_cast<qint64>(std::llround(final.height)))
                                .arg(formatText(state->options.format), scale) +
                            (state->scene.imageFrame ? text(QStringLiteral("Image frame enabled"))
                                                     : text(QStringLiteral("No image frame"))));
    fitRows();
}

// Starts a new render for the current state and cancels the one before it. The summary line is
// refreshed at once, without waiting for the picture.
void LongCaptureController::refreshOutputPreview() {
    if (!id_ || !outputCanvas_)
        return;
    const auto state = outputState();
    if (!state)
        return;
    if (outputPreviewCancellation_)
        outputPreviewCancellation_->cancel();
    auto token = OperationCancellation::make();
    outputPreviewCancellation_ = token;
    refreshOutputSummary();
    const QUuid runToken = *id_;
    QPointer<LongCaptureController> self(this);
    QPointer<CanvasView> canvas(outputCanvas_);
    const OutputState input = *state;
    // Rendering works on the captured copy of the state, so the canvas can be edited meanwhile. It
    // uses the shared image queue, not the session's worker.
    ImageWorkQueue::shared().perform<QImage>(
        token,
        [input] {
            return ImageOutputEncoder(input.options)
                .render(input.base, input.scene, Size(input.base.width(), input.base.height()), false);
        },
        this,
        [self, canvas, token, runToken, revision = input.revision](AsyncResult<QImage> rendered) {
            if (!self || !self->runs(runToken))
                return;
            std::exception_ptr failure = rendered.error();
            if (rendered.hasValue()) {
                // The state is read again because editing may have gone on during the render. If
                // the picture was made for revision A and the canvas is now at B, it is dropped
                // without an error.
                const auto now = self->outputState();
                if (!canvas || self->outputCanvas_ != canvas || !now || now->revision != revision)
                    return;
                try {
                    token->commit([&] {
                        if (self->preview_)
                            self->preview_->setImage(rendered.get());
                    });
                    return;
                } catch (...) {
                    // A failed commit is treated like a failed render and goes through the same
                    // cancellation test below.
                    failure = std::current_exception();
                }
            }
            // A render that a newer preview has overtaken fails quietly; one that began showing does not.
            if (isCancellation(failure) || (token->isCancelled() && !token->hasStartedCommit()))
                return;
            self->host_.error(failure);
        });
}

} // namespace zavo

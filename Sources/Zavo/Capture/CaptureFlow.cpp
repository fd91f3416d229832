#include "Capture/CaptureFlow.h"

#include "Canvas/CanvasView.h"
#include "Capture/CaptureLatencyLog.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Recognition/OCRController.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/CaptureSelectionDefaults.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace zavo {

namespace {

class TimerTicker : public CaptureTicker {
public:
    void after(int milliseconds, QObject* context, std::function<void()> step) override {
        QTimer::singleShot(milliseconds, context, std::move(step));
    }
};

} // namespace

CaptureFlow::CaptureFlow(CaptureService& service, ClipboardCopier& copier, ToastSink& toasts,
                         const DefaultsStore& defaults, CaptureFlowHost& host, CaptureTicker* ticker,
                         QObject* parent)
    : QObject(parent), service_(service), copier_(copier), toasts_(toasts), defaults_(defaults), host_(host) {
    if (!ticker) {
        ownTicker_ = std::make_unique<TimerTicker>();
        ticker = ownTicker_.get();
    }
    ticker_ = ticker;
}

CaptureFlow::~CaptureFlow() {
    // The host may be partly gone already (the application object ends its workspace first): the
    // capture ends without telling it.
    hostGone_ = true;
    cancelCapture();
}

void CaptureFlow::capture(CaptureKind kind, std::optional<std::uint32_t> screenID,
                          std::optional<CaptureConfiguration> given) {
    captureLatency::mark("capture requested");
    if (host_.isModalUp())
        return;
    const CaptureConfiguration configuration = given ? *given : CaptureConfiguration::defaults(defaults_);
    if (host_.longScreenshotActive()) {
        toasts_.toast(QStringLiteral("Finish or cancel the long screenshot first"));
        return;
    }
    if (captureID_) {
        toasts_.toast(QStringLiteral("A screenshot is already in progress. Please wait."));
        return;
    }
    if (!host_.finishWorkflowInputs()) {
        toasts_.toast(QStringLiteral("Finish composing text first"));
        return;
    }
    if (!service_.hasPermission()) {
        if (service_.hasPermission())
            toasts_.toast(QStringLiteral("Screen capture is available"));
        else
            host_.showAuthorizationGuide();
        return;
    }
    if (kind == CaptureKind::window) {
        pickWindow(configuration);
        return;
    }
    host_.putAwayWorkspace();

    const auto displays = service_.backend().displays();
    const CaptureDisplayState* chosen = nullptr;
    if (screenID) {
        for (const auto& display : displays)
            if (display.screenID == *screenID && !chosen)
                chosen = &display;
        if (!chosen) {
            // The display the caller chose is gone: capturing another one instead would surprise the
            // user, so the request ends as a display that vanishes during the countdown does.
            host_.bringBackWorkspace();
            toasts_.error(std::make_exception_ptr(CaptureError::targetChanged()));
            return;
        }
    } else {
        chosen = displayContaining(displays, service_.backend().pointerLocation());
        // The primary screen comes first in the window system's list.
        if (!chosen && !displays.empty())
            chosen = &displays.front();
    }
    if (!chosen) {
        host_.bringBackWorkspace();
        return;
    }
    const auto target = CaptureDisplayTarget::from(*chosen);
    host_.putAwayWorkspace();

    const QUuid id = QUuid::createUuid();
    setCaptureID(id);
    beginCaptureProgress();
    captureTask_ = OperationCancellation::make();
    runTask(kind, configuration, target, id);
}

void CaptureFlow::beginCaptureProgress() {
    if (captureProgress_)
        captureProgress_->finish();
    captureProgress_ = host_.beginOperation(QStringLiteral("Capturing…"));
    if (captureProgress_) {
        QPointer<CaptureFlow> self(this);
        captureProgress_->onCancel = [self] {
            if (self)
                self->cancelCapture();
        };
    }
}

void CaptureFlow::finishCaptureProgress() {
    if (auto progress = std::exchange(captureProgress_, nullptr))
        progress->finish();
}

QString CaptureFlow::localized(const QString& key) const {
    return localizer_ ? localizer_->string(key) : key;
}

void CaptureFlow::runTask(CaptureKind kind, CaptureConfiguration configuration, CaptureDisplayTarget target,
                          QUuid id) {
    const auto task = captureTask_;
    countdown(id, configuration.delay, [this, kind, configuration, target, id, task] {
        if (captureID_ != id || task->isCancelled())
            return captureFailed(std::make_exception_ptr(CancellationError()), id);
        if (!service_.isCurrent(target))
            return captureFailed(std::make_exception_ptr(CaptureError::targetChanged()), id);
        if (!host_.finishWorkflowInputs())
            return captureFailed(std::make_exception_ptr(CancellationError()), id);
        // Only a grab that outlasts 0.8 s shows its panel, never the countdown.
        if (captureProgress_)
            captureProgress_->schedulePresentation();
        Scene scene;
        for (const auto& display : service_.backend().displays())
            if (display.screenID == target.screenID)
                scene = host_.captureScene(display, configuration.includeAnnotations);
        service_.capture(target, configuration.includeCursor, task,
                         [this, kind, scene, target, id](AsyncResult<CapturedFrame> result) {
                             if (captureID_ != id)
                                 return; // a newer capture owns the state
                             if (!result.hasValue())
                                 return captureFailed(result.error(), id);
                             const CapturedFrame& frame = result.get();
                             if (kind == CaptureKind::region)
                                 selectRegion(frame, scene, target, id);
                             else
                                 finishCapture(frame, scene,
                                               Rect(0, 0, frame.logicalSize.width, frame.logicalSize.height),
                                               id);
                         });
    });
}

void CaptureFlow::countdown(QUuid id, std::int64_t delay, std::function<void()> then) {
    if (delay < 1)
        return then();
    const std::int64_t n = std::min(delay, CaptureConfiguration::maximumDelay);

    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("capture-countdown"));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->resize(290, 70);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto* label = new QLabel(panel);
    label->setObjectName(QStringLiteral("capture-countdown-label"));
    auto* cancel = new QPushButton(localized(QStringLiteral("Cancel")), panel);
    cancel->setObjectName(QStringLiteral("capture-countdown-cancel"));
    layout->addWidget(label, 1);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this, id] {
        if (captureID_ == id)
            cancelCapture();
    });
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred, with its lower edge 100 points above the bottom of the visible area. QRect's
        // center() and bottom() fall one pixel short of the true middle and edge.
        const QRect visible = screen->availableGeometry();
        panel->move(visible.x() + visible.width() / 2 - 145, visible.y() + visible.height() - 100 - 70);
    }
    countdownPanel_ = panel;
    countdownLabel_ = label;
    panel->show();
    countdownStep(id, n, std::move(then));
}

void CaptureFlow::countdownStep(QUuid id, std::int64_t n, std::function<void()> then) {
    const auto closePanel = [this] {
        if (countdownPanel_)
            countdownPanel_->close();
        countdownPanel_ = nullptr;
    };
    if (captureID_ != id || !captureTask_ || captureTask_->isCancelled()) {
        closePanel();
        return;
    }
    if (countdownLabel_)
        countdownLabel_->setText(localized(QStringLiteral("Capturing in")) + QStringLiteral(" %1…").arg(n));
    const auto task = captureTask_;
    ticker_->after(1000, this, [this, id, n, task, closePanel, then = std::move(then)] {
        if (captureID_ != id || task->isCancelled()) {
            closePanel();
            return;
        }
        if (n == 1) {
            closePanel();
            then();
            return;
        }
        countdownStep(id, n - 1, then);
    });
}

void CaptureFlow::selectRegion(const CapturedFrame& frame, const Scene& scene,
                               const CaptureDisplayTarget& target, QUuid id) {
    if (captureID_ != id)
        return;
    if (host_.isModalUp()) {
        // The overlay would grab the keyboard from the dialog: it waits until the dialog ends.
        QPointer<CaptureFlow> self(this);
        host_.deferUntilModalEnds([self, frame, scene, target, id] {
            if (self)
                self->selectRegion(frame, scene, target, id);
        });
        return;
    }
    if (!service_.isCurrent(target))
        return captureFailed(std::make_exception_ptr(CaptureError::targetChanged()), id);
    captureLatency::mark("overlay requested");
    finishCaptureProgress();
    RegionCaptureOverlay::Services services = overlayServices_;
    if (!services.localizer)
        services.localizer = localizer_;
    if (!services.window) {
        auto& window = overlayWindows_[target.screenID];
        if (!window)
            window = std::make_unique<RegionOverlayWindow>();
        services.window = window.get();
    }
    const std::optional<Rect> initialSelection =
        RegionCaptureOverlay::rememberedSelection(CaptureSelectionDefaults::current(defaults_), frame);
    auto* overlay = new RegionCaptureOverlay(frame, scene, target, id, initialSelection, services);
    overlay->setAttribute(Qt::WA_DeleteOnClose, false);
    // The task's output options, wherever its scene carries none, are the user's as the task begins.
    if (const auto output = host_.outputSnapshot(std::nullopt))
        overlay->canvas().initialOutputOptions = output->options;
    connect(overlay, &RegionCaptureOverlay::cancelRequested, this, [this, id] {
        if (captureID_ == id)
            cancelCapture();
    });
    connect(overlay, &RegionCaptureOverlay::confirmRequested, this, [this](const Rect& region) {
        prepareRegion(region, [this](const CaptureResult& result) {
            cancelCapture();
            host_.presentCompletedCapture(result);
        });
    });
    connect(overlay, &RegionCaptureOverlay::copyRequested, this,
            [this](const Rect& region) { copyRegion(region); });
    const bool replaced = selectionPanel_;
    if (selectionPanel_)
        selectionPanel_->deleteLater();
    selectionPanel_ = overlay;
    if (replaced)
        emit selectionPanelClosed();
    connectRegionCommands(*overlay);
    connectRegionImports(*overlay);
    captureLatency::mark("overlay built");
    // The desktop session's toolbar stands above the overlay's level: left there it would take clicks
    // meant for the region, and its commands (ending the session) would act under a running capture.
    host_.hideDesktopToolbar();
    overlay->present();
    captureLatency::mark("overlay shown");
    host_.overlayShown(*overlay);
}

void CaptureFlow::prepareOverlayWindows() {
    for (const auto& display : service_.backend().displays()) {
        auto& window = overlayWindows_[display.screenID];
        if (!window)
            window = std::make_unique<RegionOverlayWindow>();
        window->prepareAhead(
            QRect(static_cast<int>(display.frame.minX()), static_cast<int>(display.frame.minY()),
                  static_cast<int>(display.frame.width()), static_cast<int>(display.frame.height())));
    }
}

bool CaptureFlow::ownsCapture(const RegionCaptureOverlay* overlay) const {
    return overlay && overlay == selectionPanel_ && !overlay->isInvalidated() && captureID_ &&
           overlay->captureID() == *captureID_;
}

bool CaptureFlow::isLive(const RegionCaptureOverlay* overlay) const {
    return ownsCapture(overlay) && !overlay->isPaused() && service_.isCurrent(overlay->target());
}

void CaptureFlow::prepareRegion(const Rect& region, std::function<void(const CaptureResult&)> deliver,
                                std::function<void()> onFinish, bool ocr) {
    RegionCaptureOverlay* overlay = selectionPanel_;
    const auto refuse = [&onFinish] {
        if (onFinish)
            onFinish();
    };
    // The region is prepared from finished input and never under a dialog.
    if (!isLive(overlay) || host_.isModalUp() || !overlay->canvas().finishPropertyFieldEditing() ||
        !overlay->canvas().finishText() || !overlay->validRegion())
        return refuse();
    CanvasView& canvas = overlay->canvas();
    canvas.cancelGesture();
    canvas.setSelectionMode(false);
    overlay->rebuildCommands(false);

    const QUuid revision = overlay->regionRevision();
    const QUuid state = canvas.currentRevision();
    const CapturedFrame frame = overlay->capturedFrame();
    const Scene scene = overlay->scene();
    // The task's undo history goes along in the frame's pixels, so an editor opened on the region can
    // undo what was drawn in the overlay.
    std::optional<CanvasHistoryPersistence> history;
    if (const auto* canvasHistory = dynamic_cast<const CanvasSceneHistory*>(&canvas.model().history());
        canvasHistory && frame.logicalSize.width > 0)
        history =
            canvasHistory->canvas().persistence().pixelScaled(frame.image.width() / frame.logicalSize.width);
    const std::shared_ptr<OperationProgress> operation =
        host_.beginOperation(QStringLiteral("Preparing image…"));
    const std::shared_ptr<OperationCancellation> token =
        operation ? operation->cancellation() : OperationCancellation::make();
    const std::optional<QUuid> operationID = operation ? std::optional<QUuid>(operation->id()) : std::nullopt;
    if (operationID)
        overlay->ownedOperations[*operationID] = token;
    QPointer<RegionCaptureOverlay> guard(overlay);
    std::optional<QUuid> ticket;
    if (ocr) {
        // The recognition's request is this preparation: ending the request stops the work too.
        OCRController* recognition = host_.textRecognition();
        ticket = recognition ? recognition->beginRequest(token) : QUuid::createUuid();
        overlay->ownRecognition(*ticket);
    }
    ImageWorkQueue::shared().perform<CaptureResult>(
        token,
        [frame, scene, region, history] { return CaptureResult::prepare(frame, scene, region, history); },
        overlay,
        [this, guard, revision, state, region, ticket, token, operation, operationID,
         deliver = std::move(deliver), onFinish = std::move(onFinish)](AsyncResult<CaptureResult> result) {
            const auto finish = [&] {
                if (guard && operationID)
                    guard->ownedOperations.erase(*operationID);
                if (operation)
                    operation->finish();
                if (onFinish)
                    onFinish();
            };
            const auto unchanged = [&] {
                return isLive(guard) && guard->canvas().currentRevision() == state &&
                       guard->regionRevision() == revision;
            };
            const auto report = [&](const std::exception_ptr& failure) {
                if (!unchanged())
                    return;
                // A cancelled preparation ends quietly; a delivery that had begun is news whatever the
                // token says.
                if (token->cancelledBeforeCommit())
                    return;
                // The alert shows above the overlay, which goes back up once the user returns to it.
                guard->lowerPanel();
                toasts_.error(failure);
            };
            if (!result.hasValue()) {
                report(result.error());
                return finish();
            }
            // Stale: dropped without a word. A newer recognition (of this task or another) may have
            // taken the request over.
            OCRController* recognition = ticket ? host_.textRecognition() : nullptr;
            if (!unchanged() || !guard->canvasIdle() || (recognition && !recognition->isCurrent(*ticket)))
                return finish();
            try {
                token->commit([&] {
                    if (operation)
                        operation->finish();
                    // Every delivered region is the one "Repeat last region" takes again.
                    const CaptureDisplayTarget& target = guard->target();
                    lastRegion_ = RememberedRegion{target.screenID, target.frame, target.scale, region};
                    deliver(result.get());
                    return true;
                });
            } catch (...) {
                report(std::current_exception());
            }
            finish();
        });
}

void CaptureFlow::recordOnce(RegionCaptureOverlay& overlay, const QImage& image) {
    if (overlay.recorded)
        return;
    overlay.recorded = true;
    host_.recordHistory(image);
}

void CaptureFlow::copyRegion(const Rect& region, bool keepTask) {
    RegionCaptureOverlay* overlay = selectionPanel_;
    // A refused copy must not take the pasteboard's identity: that would silently drop another copy
    // that is still being prepared. So the input is finished before, not only by the preparation.
    if (!isLive(overlay) || !overlay->canvas().finishText() ||
        !overlay->canvas().finishPropertyFieldEditing() || !overlay->validRegion())
        return;
    const ClipboardCopyOwnership ownership = copier_.beginOwnership();
    ownedClipboard_ = ownership.id;
    const QUuid revision = overlay->regionRevision();
    const QUuid state = overlay->canvas().currentRevision();
    // A scene without options of its own is copied with the options the task began with.
    const ImageOutputOptions taskOptions = overlay->canvas().initialOutputOptions;
    QPointer<RegionCaptureOverlay> guard(overlay);
    prepareRegion(region, [this, ownership, guard, revision, state, keepTask,
                           taskOptions](const CaptureResult& result) {
        if (guard)
            recordOnce(*guard, result.image);
        const ImageOutputOptions options = result.scene.outputOptions.value_or(taskOptions);
        copier_.copyComposite(result.base, result.scene, result.size, options, ownership,
                              {nullptr, nullptr, [this, guard, revision, state, keepTask] {
                                   // The pasteboard holds the region as it was; a region or drawing
                                   // changed meanwhile is work the user has not finished, so the
                                   // overlay stays as it is.
                                   if (!isLive(guard) || guard->regionRevision() != revision)
                                       return;
                                   if (!keepTask) {
                                       cancelCapture();
                                       return;
                                   }
                                   if (guard->canvas().currentRevision() == state && guard->canvasIdle())
                                       pauseForExternalApplication(*guard);
                               }});
    });
}

void CaptureFlow::finishCapture(const CapturedFrame& frame, const Scene& scene, const Rect& rect, QUuid id) {
    if (captureID_ != id)
        return;
    // Cancelling the "Capturing…" operation cancels the preparation too.
    const auto task = captureProgress_ ? captureProgress_->cancellation() : OperationCancellation::make();
    ImageWorkQueue::shared().perform<CaptureResult>(
        task, [frame, scene, rect] { return CaptureResult::prepare(frame, scene, rect, std::nullopt); }, this,
        [this, id](AsyncResult<CaptureResult> result) {
            if (captureID_ != id)
                return;
            if (!result.hasValue())
                return captureFailed(result.error(), id);
            presentCompletedCapture(result.get(), id);
        });
}

void CaptureFlow::captureFailed(const std::exception_ptr& error, QUuid id) {
    if (captureID_ != id)
        return;
    cancelCapture();
    if (isCancellation(error))
        return;
    try {
        std::rethrow_exception(error);
    } catch (const CaptureError& captureError) {
        if (captureError.kind() == CaptureError::Kind::permission) {
            host_.showAuthorizationGuide();
            return;
        }
    } catch (...) {
    }
    toasts_.error(error);
}

void CaptureFlow::setCaptureID(std::optional<QUuid> id) {
    const std::optional<QUuid> previous = std::exchange(captureID_, id);
    if (!hostGone_)
        host_.captureIDChanged(previous, captureID_);
}

void CaptureFlow::cancelCapture() {
    // A paused task that the user left for the workspace window ends with that window on show; any
    // other end hides it for the teardown, and the end brings back whatever the capture put away.
    // So does the workspace window that the window picker put away: leaving the picker without a capture
    // brings it back.
    const bool pickerLeft = std::exchange(pickerHidWorkspace_, false);
    const bool workspaceComesBack =
        !hostGone_ &&
        ((selectionPanel_ && selectionPanel_->isPaused() && host_.workspaceAwaitsPresentation()) ||
         pickerLeft);
    const bool wasCapturing = !hostGone_ && (captureID_ || selectionPanel_);
    if (!workspaceComesBack && wasCapturing)
        host_.hideWorkspace();
    if (auto progress = std::exchange(captureProgress_, nullptr)) {
        progress->cancellation()->cancel();
        progress->finish();
    }
    setCaptureID(std::nullopt);
    if (captureTask_) {
        captureTask_->cancel();
        captureTask_.reset();
    }
    if (countdownPanel_) {
        countdownPanel_->close();
        countdownPanel_ = nullptr;
    }
    if (RegionCaptureOverlay* overlay = selectionPanel_) {
        selectionPanel_ = nullptr;
        if (!overlay->isInvalidated() && !hostGone_) {
            host_.cancelCapturePausePresentation(overlay->captureID());
            restorePausedDesktop(*overlay);
        }
        dropOwnedClipboard();
        overlay->invalidateSession();
        overlay->deleteLater();
        emit selectionPanelClosed();
    }
    if (!hostGone_ && wasCapturing)
        host_.restoreDesktopToolbarAfterCapture();
    if (workspaceComesBack)
        host_.presentWorkspaceAfterCapture();
    if (!hostGone_)
        host_.bringBackWorkspace();
    if (wasCapturing)
        host_.setupStatus();
}

void CaptureFlow::dropOwnedClipboard() {
    if (ownedClipboard_ && *ownedClipboard_ == copier_.clipboardID())
        copier_.renewClipboardID();
    ownedClipboard_.reset();
}

void CaptureFlow::screensChanged() {
    if (selectionPanel_ && !service_.isCurrent(selectionPanel_->target()))
        cancelCapture();
}

} // namespace zavo

/*
 * Runs a long screenshot session from the first display capture to its teardown. begin captures
 * the display under the pointer, selectRegion shows that frozen picture in a panel, and lockRegion
 * sets up the stitcher and the controls window and collects the first frame. These steps are
 * joined by callbacks that hold a weak pointer and, where they carry the session on, the run token
 * kept in id_, so an answer for an ended session is dropped. Close boxes, a failed first capture
 * and the destructor lead to cancel, which gives back the desktop, the toolbar and the keyboard.
 */
#include "LongScreenshot/LongCaptureController.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureSelectionControls.h"
#include "Capture/CaptureService.h"
#include "Desktop/WindowLevel.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Input/KeyboardGrab.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "Output/ClipboardCopy.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace zavo {

namespace {

// A model and the canvas over it go together: the model outlives the canvas's last event.
void releaseCanvas(QPointer<CanvasView> canvas, std::unique_ptr<SceneModel>& model) {
    // The caller's pointer is empty on return whichever branch runs. Without a canvas the model
    // goes at once; deleting a null one does nothing.
    SceneModel* owned = model.release();
    if (!canvas) {
        delete owned;
        return;
    }
    // QObject emits destroyed from its base destructor, after CanvasView's own destructor has run,
    // so the model is still there for as long as canvas code can use it.
    QObject::connect(canvas.data(), &QObject::destroyed, [owned] { delete owned; });
    canvas->deleteLater();
}

// Rounds the origin down and the size up to whole units: x 10.4 with width 100.2 becomes x 10 with
// width 101.
QRect qtRect(const Rect& rect) {
    return QRect(static_cast<int>(std::floor(rect.minX())), static_cast<int>(std::floor(rect.minY())),
                 static_cast<int>(std::ceil(rect.width())), static_cast<int>(std::ceil(rect.height())));
}

} // namespace

LongCaptureImagePreview::LongCaptureImagePreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("long-preview"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumHeight(240);
}

void LongCaptureImagePreview::setImage(std::optional<QImage> image) {
    image_ = std::move(image);
    update();
}

void LongCaptureImagePreview::paintEvent(QPaintEvent*) {
    if (!image_ || image_->isNull())
        return;
    // Scaled proportionally, up or down, and centred.
    const QSizeF scaled = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // Half the leftover space goes on either side. A 1000 × 4000 image in a 300 × 240 widget
    // scales to 60 × 240 and is drawn from x 120, y 0.
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *image_);
}

// The worker has one lane, so appending, removing and finishing run one after another on the
// stitcher they share.
LongCaptureController::LongCaptureController(LongScreenshotHost& host, QObject* parent)
    : QObject(parent), host_(host), worker_(JobScheduler::make(1)) {}

LongCaptureController::~LongCaptureController() {
    // Whoever listens may be going too.
    blockSignals(true);
    cancel();
}

QString LongCaptureController::text(const QString& key) const {
    const Localizer* localizer = host_.localizer();
    return localizer ? localizer->string(key) : key;
}

// Whatever can refuse the session is checked before its own fields change. The function returns
// before the picture arrives; selectRegion carries on from the capture's callback.
void LongCaptureController::begin() {
    if (active_ || host_.captureRunning())
        return;
    if (!host_.finishWorkflowInputs())
        return;
    CaptureService& service = host_.captureService();
    if (!service.hasPermission()) {
        host_.error(std::make_exception_ptr(CaptureError::permission()));
        return;
    }
    const auto displays = service.backend().displays();
    if (displays.empty())
        return;
    const CaptureDisplayState* display = displayContaining(displays, service.backend().pointerLocation());
    // The primary screen comes first in the window system's list.
    if (!display)
        display = &displays.front();
    const CaptureDisplayTarget target = CaptureDisplayTarget::from(*display);
    const QUuid token = QUuid::createUuid();
    host_.interruptForCapture();
    active_ = true;
    keyboardHolder_ = platform::KeyboardHolder::note(nullptr);
    id_ = token;
    target_ = target;
    // Output options and image frame are read once at the start, and finishOutput applies these
    // copies, so defaults changed while collecting do not alter the result.
    outputSnapshot_ = host_.outputSnapshot(std::nullopt);
    initialImageFrame_ = host_.defaultImageFrame();

    // Three cases decide what cancel has to restore. A running desktop is suspended and must be
    // resumed; a paused one loses just its toolbar, if that was showing; an inactive or already
    // suspended one is left as it is.
    if (host_.desktopActive() && !host_.desktopSuspended() && !host_.desktopPaused()) {
        suspendedDesktop_ = true;
        host_.suspendDesktop();
        restorationLease_ = host_.desktopEpochs();
    } else if (host_.desktopActive() && !host_.desktopSuspended()) {
        suspendedDesktop_ = false;
        if (host_.desktopToolbarVisible()) {
            // This lease is taken before the toolbar is hidden, and cancel compares it for
            // equality, so hiding must leave the epochs unchanged for the toolbar to come back.
            pausedToolbarLease_ = host_.desktopEpochs();
            host_.hideDesktopToolbar();
        }
    } else {
        suspendedDesktop_ = false;
    }

    task_ = OperationCancellation::make();
    QPointer<LongCaptureController> self(this);
    // self is tested first because the controller may be destroyed during the capture, then the
    // token, because the session may have been cancelled or replaced by another.
    service.capture(target, false, task_, [self, target, token](AsyncResult<CapturedFrame> result) {
        if (!self)
            return;
        if (result.hasValue()) {
            if (self->runs(token))
                self->selectRegion(result.get(), target, token);
            return;
        }
        if (!self->runs(token))
            return;
        self->cancel();
        self->host_.error(result.error());
    });
}

void LongCaptureController::selectRegion(const CapturedFrame& frame, const CaptureDisplayTarget& target,
                                         QUuid token) {
    if (!runs(token))
        return;
    // The display can change while the capture runs, and the region would then be measured against
    // an outdated geometry.
    if (!host_.captureService().isCurrent(target)) {
        cancel();
        return;
    }
    NotificationCenter& center = host_.notifications();
    auto history = std::make_unique<CanvasHistory>(Scene());
    history->setInitialImage(frame.image, frame.logicalSize);
    selectionModel_ = std::make_unique<SceneModel>(
        std::make_unique<CanvasSceneHistory>(std::move(history), center), host_.defaults(), center);
    selectionModel_->selectTool(Tool::select);

    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("long-selection"));
    panel->setWindowTitle(KitServices::current().tr(QStringLiteral("Zavo long screenshot region")));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    const Size logical = frame.logicalSize;
    // The panel covers the display at logical size, so the chosen region stays in logical units
    // until cropRegion scales it to the pixels of a capture.
    panel->setGeometry(qtRect(Rect(target.frame.minX(), target.frame.minY(), logical.width, logical.height)));
    auto* canvas = new CanvasView(*selectionModel_, logical, frame.image, center, panel);
    canvas->setObjectName(QStringLiteral("long-selection-canvas"));
    canvas->localizer = host_.localizer();
    canvas->setGeometry(0, 0, static_cast<int>(logical.width), static_cast<int>(logical.height));
    canvas->setRegionCaptureMode(true);
    canvas->setSelectionMode(true);

    QPointer<LongCaptureController> self(this);
    QPointer<QWidget> weakPanel(panel);
    const QSize pixels = frame.image.size();
    canvas->onCancelSelection = [self] {
        if (self)
            self->cancel();
    };
    canvas->onError = [self](const std::exception& error) {
        if (self)
            self->host_.error(std::make_exception_ptr(ZavoError(error.what())));
    };
    canvas->onSelection = [self, weakPanel, token, logical, pixels](const Rect& region) {
        if (self && weakPanel)
            self->lockRegion(region, logical, pixels, token);
    };
    canvas->onRegionChanged = [self] {
        if (self && self->selectionControls_)
            self->selectionControls_->refresh();
    };
    canvas->onRegionDrag = [self](bool dragging) {
        if (self && self->selectionControls_) {
            self->selectionControls_->setDragging(dragging);
            self->selectionControls_->refresh();
        }
    };
    QPointer<CanvasView> weakCanvas(canvas);
    selectionControls_ = new CaptureSelectionControls(
        *canvas, [self, token] { return self && self->runs(token); },
        [self](std::exception_ptr error) {
            if (self)
                self->host_.error(error);
        },
        &host_.defaults());
    // Confirming in the bar takes the same onSelection path as the canvas, so both end in
    // lockRegion. With nothing selected the click does nothing.
    connect(selectionControls_, &CaptureSelectionControls::confirmed, canvas, [weakCanvas] {
        if (weakCanvas && weakCanvas->selectionRect() && weakCanvas->onSelection)
            weakCanvas->onSelection(*weakCanvas->selectionRect());
    });
    connect(selectionControls_, &CaptureSelectionControls::cancelled, this, &LongCaptureController::cancel);
    selectionModel_->changed = [self, weakCanvas] {
        if (!self || !weakCanvas)
            return;
        weakCanvas->syncCaptureSelection();
        if (self->selectionControls_)
            self->selectionControls_->refresh();
        weakCanvas->update();
    };
    panel->installEventFilter(this);
    selection_ = panel;
    platform::WindowLevel::set(panel, platform::WindowLevel::capturePanel);
    panel->show();
    panel->activateWindow();
    panel->raise();
    platform::KeyboardGrab::hold(panel);
    canvas->setFocus(Qt::OtherFocusReason);
    selectionControls_->refresh();
}

// Fixes the region and moves the session from selecting to collecting. With 2880 pixels across
// 1440 logical units, a region must be at least 0.5 units wide. The size comparisons are written
// negated so that a NaN size is turned away too.
void LongCaptureController::lockRegion(const Rect& region, Size logicalSize, QSize pixelSize, QUuid token) {
    if (!runs(token) || pixelSize.width() < 1 || pixelSize.height() < 1)
        return;
    // At least one image pixel each way; a smaller region leaves the selection open.
    if (!(region.width() >= logicalSize.width / pixelSize.width()) ||
        !(region.height() >= logicalSize.height / pixelSize.height()))
        return;
    rect_ = region;
    stitcher_ = std::make_shared<LongImageStitcher>(LongImageBudget::longScreenshot());
    // The controls come first because sample, called last, returns at once without an enabled
    // collect button, a region and a stitcher. The selection closes in between, which takes the
    // frozen picture off the screen before the display is captured again.
    showControls();
    closeSelection();
    sample();
}

void LongCaptureController::closeSelection() {
    if (selection_) {
        QWidget* panel = selection_;
        platform::KeyboardGrab::letGo(panel);
        panel->removeEventFilter(this);
        panel->hide();
        // The canvas may be delivering the event that locked or cancelled the region.
        auto* canvas = panel->findChild<CanvasView*>();
        releaseCanvas(canvas, selectionModel_);
        panel->deleteLater();
    } else {
        selectionModel_.reset();
    }
    selection_ = nullptr;
    selectionControls_ = nullptr;
}

// running is worked out before the fields are cleared, so ended is emitted when there was
// something to end and a repeated call stays silent.
void LongCaptureController::cancel() {
    const bool running = active_ || outputCanvas_ || window_ || selection_;
    id_.reset();
    active_ = false;
    if (task_)
        task_->cancel();
    task_.reset();
    // A frame being collected kept the keys from the programs below: they are theirs again.
    platform::KeyboardGrab::endBridge(nullptr);
    if (outputPreviewCancellation_)
        outputPreviewCancellation_->cancel();
    outputPreviewCancellation_.reset();
    for (auto& [operation, token] : ownedOutputOperations_)
        token->cancel();
    ownedOutputOperations_.clear();
    ClipboardCopier& copier = host_.clipboardCopier();
    // The clipboard id is renewed only while it is still the one this session owns; if another has
    // replaced it since, that one is left alone.
    if (ownedClipboardID_ && *ownedClipboardID_ == copier.clipboardID())
        copier.renewClipboardID();
    ownedClipboardID_.reset();
    if (outputCanvas_)
        EditingAuxiliaryPresentation::closeInputWindows(outputCanvas_);
    releaseCanvas(outputCanvas_, outputModel_);
    outputCanvas_ = nullptr;
    if (stitcher_)
        stitcher_->cancel();
    stitcher_.reset();
    // The flag falls before the host is called, so a cancel nested in that call finds nothing to
    // resume.
    if (suspendedDesktop_ && restorationLease_) {
        suspendedDesktop_ = false;
        host_.resumeDesktopSuspension(*restorationLease_);
    }
    restorationLease_.reset();
    // The toolbar returns only to a desktop that is still paused and whose epochs equal the lease,
    // that is, one unchanged since begin hid it.
    if (pausedToolbarLease_) {
        if (host_.desktopActive() && !host_.desktopSuspended() && host_.desktopPaused() &&
            host_.desktopEpochs() == *pausedToolbarLease_)
            host_.showDesktopToolbar();
        pausedToolbarLease_.reset();
    }
    closeSelection();
    optionalRows_.clear();
    if (window_) {
        // Ordered out; it may be running the click of its own Close button, so it goes afterwards.
        window_->removeEventFilter(this);
        window_->hide();
        window_->deleteLater();
    }
    window_ = nullptr;
    std::exchange(keyboardHolder_, {}).giveBack();
    target_.reset();
    rect_.reset();
    output_.reset();
    status_ = nullptr;
    statusKey_.reset();
    collect_ = nullptr;
    finish_ = nullptr;
    preview_ = nullptr;
    outputSummary_ = nullptr;
    outputSnapshot_.reset();
    initialImageFrame_.reset();
    localizedFields_.clear();
    frameSummaries_.clear();
    framesList_ = nullptr;
    framesLayout_ = nullptr;
    // Emitted last, when the session's fields are cleared, so a slot finds an idle controller.
    if (running)
        emit ended();
}

void LongCaptureController::showCurrent() {
    if (!active_)
        return;
    QWidget* shown = window_ ? window_.data() : selection_.data();
    if (!shown) {
        host_.showOperations();
        return;
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
}

// Texts are rebuilt from the stored English keys, not from what the labels show. fitRows comes
// last because a translated sentence can need a different height.
void LongCaptureController::refreshLanguage() {
    if (!window_)
        return;
    window_->setWindowTitle(text(windowTitle));
    for (const ProductPageLocalizedField& field : localizedFields_)
        if (field.field)
            field.field->setText(text(field.key));
    if (statusKey_ && status_)
        status_->setText(text(*statusKey_));
    refreshFrameList();
    refreshOutputSummary();
    fitRows();
}

QList<QWidget*> LongCaptureController::presentationWindows() const {
    QList<QWidget*> windows;
    if (selection_)
        windows.append(selection_);
    if (window_)
        windows.append(window_);
    return windows;
}

bool LongCaptureController::eventFilter(QObject* watched, QEvent* event) {
    // The panel holds the keyboard grab, and a grabbed key goes to the grabbing window itself, not to
    // the widget focused inside it: the canvas (Return locks, Escape cancels, arrows move the region)
    // or a size field of the bar gets it from here. Only the window system's own event is passed on;
    // one the focused widget ignores comes back up through the panel and stops there.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && event->spontaneous() &&
        selection_ && watched == selection_.data()) {
        QWidget* focus = selection_->focusWidget();
        if (focus && focus != selection_.data()) {
            // sendEvent clears the spontaneous mark, so when an ignored key climbs back to the
            // panel the test above fails and it is not forwarded again.
            QCoreApplication::sendEvent(focus, event);
            return true;
        }
    }
    // The selection panel stays above everything each time it becomes the active window again.
    if (event->type() == QEvent::WindowActivate && selection_ && watched == selection_.data() &&
        platform::WindowLevel::of(selection_) != platform::WindowLevel::capturePanel)
        platform::WindowLevel::setInPlace(selection_, platform::WindowLevel::capturePanel);
    // A low controls window keeps its commands and lets the rows that can give way go.
    if (event->type() == QEvent::Resize && !optionalRows_.isEmpty() && optionalRows_.back() &&
        watched == optionalRows_.back()->parentWidget())
        fitRows();
    // The close box of either window ends the session; the window is only hidden by that.
    if (event->type() == QEvent::Close && watched->isWidgetType() &&
        (watched == window_.data() || watched == selection_.data())) {
        // Ignoring the event and returning true keep Qt from closing the window itself; cancel
        // hides it and defers its deletion, since its event is still being handled.
        event->ignore();
        cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavo

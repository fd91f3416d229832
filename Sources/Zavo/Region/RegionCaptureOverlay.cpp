#include "Region/RegionCaptureOverlay.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditActions.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Capture/CaptureAspectGeometry.h"
#include "Capture/CaptureLatencyLog.h"
#include "Capture/ScreenCaptureBackend.h"
#include "Desktop/WindowLevel.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/ProgramNames.h"
#include "History/CanvasHistory.h"
#include "Input/KeyboardGrab.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCommandPlacement.h"
#include "Region/RegionOverlayWindow.h"
#include "Settings/CaptureSelectionDefaults.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace zavo {

RegionCaptureOverlay::RegionCaptureOverlay(const CapturedFrame& frame, Scene scene,
                                           const CaptureDisplayTarget& target, QUuid captureID,
                                           std::optional<Rect> initialSelection, Services services)
    : QWidget(services.window,
              services.window ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      frame_(frame), target_(target), captureID_(captureID),
      center_(services.center ? services.center : &NotificationCenter::defaultCenter()),
      host_(services.window) {
    setObjectName(QStringLiteral("region-capture-editor"));
    // The window's name lets the window system's tools (and end-to-end tests) find the overlay.
    setWindowTitle(KitServices::current().tr(QStringLiteral("Zavo region capture")));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    const Size logical = frame.logicalSize;
    const QRect area(static_cast<int>(target.frame.minX()), static_cast<int>(target.frame.minY()),
                     static_cast<int>(logical.width), static_cast<int>(logical.height));
    if (host_) {
        host_->prepare(area);
        setGeometry(0, 0, area.width(), area.height());
        // The window is reused by the overlays that follow one another in it: only the newest one
        // decides on a close request.
        for (RegionCaptureOverlay* previous :
             host_->findChildren<RegionCaptureOverlay*>(Qt::FindDirectChildrenOnly))
            if (previous != this)
                disconnect(host_, &RegionOverlayWindow::closeRequested, previous, nullptr);
        connect(host_, &RegionOverlayWindow::closeRequested, this, [this] { close(); });
    } else {
        setGeometry(area);
    }

    // A remembered selection is the task's first region: held by the first state, so that the scene's
    // changes (a tool chosen, an undo to the start) keep it instead of returning to drawing a region.
    if (initialSelection)
        scene.captureRegion = initialSelection;
    // The annotations are the canvas's, over its own history whose first state is the frozen image.
    auto history = std::make_unique<CanvasHistory>(std::move(scene));
    history->setInitialImage(frame.image, logical);
    DefaultsStore& defaults = services.defaults ? *services.defaults : UserDefaults::standard();
    model_ = std::make_unique<SceneModel>(std::make_unique<CanvasSceneHistory>(std::move(history), *center_),
                                          defaults, *center_);
    model_->selectTool(Tool::select);
    canvas_ = new CanvasView(*model_, logical, frame.image, *center_, this);
    canvas_->setObjectName(QStringLiteral("region-capture-canvas"));
    canvas_->localizer = services.localizer;
    canvas_->setGeometry(0, 0, static_cast<int>(logical.width), static_cast<int>(logical.height));
    canvas_->setRegionCaptureMode(true);
    canvas_->setSelectionRect(initialSelection);
    canvas_->setSelectionMode(!initialSelection);
    initialSelection_ = initialSelection;
    canvas_->selectionHint = selectionHint;
    if (captureLatencyLog().isDebugEnabled())
        canvas_->installEventFilter(this);
    // No menu bar serves the overlay: the canvas's Edit keys are its own (a copy with nothing selected
    // copies the region).
    CanvasEditActions::install(*this, *canvas_);

    dimensions_ = new QLabel(this);
    dimensions_->setObjectName(QStringLiteral("region-dimensions"));
    dimensions_->setAccessibleName(services.localizer
                                       ? services.localizer->string(QStringLiteral("Screenshot dimensions"))
                                       : QStringLiteral("Screenshot dimensions"));
    QFont font = dimensions_->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    dimensions_->setFont(font);
    dimensions_->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    auto* shadow = new QGraphicsDropShadowEffect(dimensions_);
    shadow->setColor(QColor(0, 0, 0, 204));
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(0);
    dimensions_->setGraphicsEffect(shadow);
    dimensions_->hide();

    commandBar_ = std::make_unique<RegionCommandBar>(*this, *canvas_, services.localizer);
    commandBar_->center = center_;

    QPointer<RegionCaptureOverlay> self(this);
    // The property fields of the bar and of the task's windows: a rebuild waits while one composes.
    compositionWatch_ = new FieldCompositionWatch(this);
    const QPointer<FieldCompositionWatch> watch(compositionWatch_);
    const QPointer<CanvasView> watched(canvas_);
    canvas_->markedFieldTextQuery = [watch, watched] {
        return watch && watched && watch->composesOutside(*watched);
    };
    compositionWatch_->editingEnded = [self] {
        if (self)
            self->finishFieldEditing();
    };
    canvas_->onToolChanged = [self] {
        if (self)
            self->rebuildCommands();
    };
    canvas_->onRegionChanged = [self] {
        if (self)
            self->regionChanged();
    };
    canvas_->onRegionDrag = [self](bool started) {
        if (self)
            self->regionDrag(started);
    };
    canvas_->onCancelSelection = [self] {
        if (self)
            self->requestCancel();
    };
    canvas_->onSelection = [self](const Rect&) {
        // The canvas's rectangle is not used: the current valid region is.
        if (!self || self->invalidated_)
            return;
        if (const auto region = self->validRegion())
            emit self->confirmRequested(*region);
    };
    canvas_->onCopyImage = [self] {
        if (!self || self->invalidated_)
            return;
        if (const auto region = self->validRegion())
            emit self->copyRequested(*region);
    };
    model_->changed = [self] {
        if (!self)
            return;
        // A commit, an undo or a redo ends the recognition of the drawing as it was; choosing a tool or a
        // style (which this model reports too) leaves it.
        if (self->canvas_->currentRevision() != self->ownedOCRState_)
            self->cancelOwnedOCR();
        self->canvas_->syncCaptureSelection();
        self->canvas_->update();
        self->rebuildCommands();
    };
    regionChanged();
    if (initialSelection)
        rebuildCommands();
    connectPanelLevel();
}

void RegionCaptureOverlay::rebuildCommands(bool force) {
    if (invalidated_)
        return;
    const auto region = validRegion();
    if (!region)
        dimensions_->hide();
    commandBar_->rebuild(region, visibleArea(), force, dragging_);
}

void RegionCaptureOverlay::finishFieldEditing() {
    if (!commandBar_->deferredRebuild())
        return;
    const QPointer<RegionCaptureOverlay> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->invalidated_ || (self->commandBar_->isLive && !self->commandBar_->isLive()) ||
            self->canvas_->hasMarkedFieldText())
            return;
        self->rebuildCommands();
    });
}

Rect RegionCaptureOverlay::visibleArea() const {
    const Rect bounds(0, 0, frame_.logicalSize.width, frame_.logicalSize.height);
    for (QScreen* screen : QGuiApplication::screens()) {
        if (platform::displayNumber(screen->name()) != target_.screenID)
            continue;
        const QRect available = screen->availableGeometry();
        const Rect visible(available.x() - target_.frame.minX(), available.y() - target_.frame.minY(),
                           available.width(), available.height());
        const Rect inside = visible.intersection(bounds);
        return inside.isNull() ? bounds : inside;
    }
    return bounds;
}

RegionCaptureOverlay::~RegionCaptureOverlay() {
    releaseKeyboardGrab();
}

void RegionCaptureOverlay::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (host_)
        host_->setVisible(visible);
}

void RegionCaptureOverlay::present() {
    if (invalidated_ || paused_)
        return;
    keyboardLent_ = false;
    keyboardLentToPopup_ = false;
    // The window is shown at the capture level; a window the task opens lowers it for a while.
    platform::WindowLevel::set(window(), platform::WindowLevel::capturePanel);
    show();
    window()->raise();
    activateWindow();
    canvas_->setFocus(Qt::OtherFocusReason);
    platform::KeyboardGrab::hold(this);
    holdsKeyboard_ = true;
}

void RegionCaptureOverlay::releaseKeyboardGrab() {
    if (!holdsKeyboard_ && platform::KeyboardGrab::lentBy() != this &&
        platform::KeyboardGrab::heldBy() != this)
        return;
    holdsKeyboard_ = false;
    platform::KeyboardGrab::letGo(this);
}

void RegionCaptureOverlay::setPaused(bool paused) {
    if (invalidated_)
        return;
    paused_ = paused;
    // The window goes with the pause; coming back is the flow's presentation, which may wait.
    if (paused) {
        cancelOwnedOCR();
        hide();
    }
}

void RegionCaptureOverlay::ownRecognition(const QUuid& ticket) {
    ownedOCR = ticket;
    ownedOCRState_ = canvas_->currentRevision();
}

void RegionCaptureOverlay::cancelOwnedOCR() {
    if (const auto ticket = std::exchange(ownedOCR, std::nullopt); ticket && cancelRecognition)
        cancelRecognition(*ticket);
}

bool RegionCaptureOverlay::canvasIdle() const {
    return !canvas_->selectionMode() && !canvas_->textMark() && !canvas_->gestureIsCurrent() &&
           !canvas_->hasMarkedFieldText() && !canvas_->hasPendingPropertyField();
}

void RegionCaptureOverlay::invalidateSession() {
    if (invalidated_)
        return;
    invalidated_ = true;
    paused_ = false;
    releaseKeyboardGrab();
    for (auto& [id, token] : std::exchange(ownedOperations, {}))
        token->cancel();
    cancelOwnedOCR();
    canvas_->cancelGesture();
    // Text still being typed goes with the task: its composition ends first, for the editor to close.
    if (const TextEditingSession* session = canvas_->textSession(); session && session->hasMarkedText()) {
        QInputMethodEvent unmark;
        unmark.setCommitString(session->markedText());
        QCoreApplication::sendEvent(canvas_, &unmark);
    }
    canvas_->cancelText();
    // The task's windows over the overlay close first, once the session no longer answers a change of
    // focus (which would take the keyboard back for a task that has ended).
    EditingAuxiliaryPresentation::closeOwnedBy(window());
    center_->post(notices::regionCaptureDidEnd, canvas_);
    canvas_->endRegionCapture();
    hide();
    emit sessionEnded();
}

void RegionCaptureOverlay::requestCancel() {
    if (!invalidated_)
        emit cancelRequested();
}

const Scene& RegionCaptureOverlay::scene() const {
    return model_->scene();
}

bool RegionCaptureOverlay::selectionMode() const {
    return canvas_->selectionMode();
}

std::optional<Rect> RegionCaptureOverlay::selectionRect() const {
    return canvas_->selectionRect();
}

void RegionCaptureOverlay::setSelectionRect(std::optional<Rect> rect) {
    canvas_->setSelectionRect(rect);
    regionChanged();
}

void RegionCaptureOverlay::regionChanged() {
    regionRevision_ = QUuid::createUuid();
    cancelOwnedOCR();
    const auto region = validRegion();
    dimensions_->setVisible(region.has_value());
    if (!region) {
        commandBar_->rebuild(std::nullopt, visibleArea());
        return;
    }
    const Rect visible = visibleArea();
    commandBar_->position(region, visible, dragging_);
    dimensions_->setText(dimensionText(region, canvas_->capturePixelScale()));
    // Centred under the region and kept inside the visible part of the display, like the bar; inside
    // the region's bottom edge when there is no room below it.
    const Rect label =
        RegionCommandPlacement::dimensionsFrame(*region, visible, dimensions_->sizeHint().width() + 4);
    dimensions_->setGeometry(static_cast<int>(label.minX()), static_cast<int>(label.minY()),
                             static_cast<int>(label.width()), static_cast<int>(label.height()));
    dimensions_->raise();
}

void RegionCaptureOverlay::regionDrag(bool started) {
    dragging_ = started;
    if (invalidated_)
        return;
    if (started) {
        commandBar_->position(validRegion(), visibleArea(), true);
        return;
    }
    if (const auto region = validRegion()) {
        if (!initialSelection_)
            initialSelection_ = region;
        canvas_->setSelectionMode(false);
    }
    rebuildCommands();
}

std::optional<Rect> RegionCaptureOverlay::rememberedSelection(const CaptureSelectionDefaults& remembered,
                                                              const CapturedFrame& frame) {
    // A remembered ratio without a size leaves the region to be drawn.
    if (remembered.width < 1)
        return std::nullopt;
    const Size logical = frame.logicalSize;
    const Size scale{frame.image.width() / logical.width, frame.image.height() / logical.height};
    const double w = double(remembered.width) / scale.width;
    const double h = double(remembered.height) / scale.height;
    const Rect proposed(logical.width * 0.5 - w * 0.5, logical.height * 0.5 - h * 0.5, w, h);
    try {
        return CaptureAspectGeometry::centered(proposed, remembered.ratio,
                                               Rect(0, 0, logical.width, logical.height), scale);
    } catch (const ZavoError&) {
        return std::nullopt;
    }
}

QString RegionCaptureOverlay::dimensionText(std::optional<Rect> region, Size pixelScale) {
    if (!region)
        return {};
    return QStringLiteral("%1 \u00D7 %2")
        .arg(static_cast<qint64>(std::round(region->width() * pixelScale.width)))
        .arg(static_cast<qint64>(std::round(region->height() * pixelScale.height)));
}

std::optional<Rect> RegionCaptureOverlay::validRegion(std::optional<Rect> selection, Size logicalSize,
                                                      Size pixelScale) {
    if (!selection || !selection->isFinite())
        return std::nullopt;
    const double minimumWidth = 1 / pixelScale.width;
    const double minimumHeight = 1 / pixelScale.height;
    if (!(selection->width() >= minimumWidth) || !(selection->height() >= minimumHeight))
        return std::nullopt;
    const Rect clipped = selection->intersection(Rect(0, 0, logicalSize.width, logicalSize.height));
    if (clipped.isNull() || !(clipped.width() >= minimumWidth) || !(clipped.height() >= minimumHeight))
        return std::nullopt;
    return clipped;
}

std::optional<Rect> RegionCaptureOverlay::validRegion() const {
    const Size logical = frame_.logicalSize;
    if (!(logical.width > 0) || !(logical.height > 0))
        return std::nullopt;
    return validRegion(canvas_->selectionRect(), logical, canvas_->capturePixelScale());
}

bool RegionCaptureOverlay::event(QEvent* event) {
    // While the overlay holds the keyboard grab, every key of the display comes to the overlay itself,
    // not to the widget focused in it: the canvas (its text editor, its paste) or a field of the bar gets
    // it from here. What the focused widget leaves comes back up to the overlay's own keys below. Only
    // the window system's own events are passed on, so none goes round twice.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && event->spontaneous() &&
        holdsKeyboard_) {
        QWidget* focus = focusWidget();
        if (focus && focus != this && isAncestorOf(focus)) {
            QCoreApplication::sendEvent(focus, event);
            return true;
        }
    }
    return QWidget::event(event);
}

void RegionCaptureOverlay::keyPressEvent(QKeyEvent* event) {
    if (invalidated_)
        return;
    // Handlers may end the session and destroy nothing here: the flow deletes the window later.
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return;
    }
    const auto region = validRegion();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && region) {
        emit confirmRequested(*region);
        return;
    }
    if (event->matches(QKeySequence::Save) && region) {
        emit saveRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegionCaptureOverlay::closeEvent(QCloseEvent* event) {
    // Closing goes through the capture's own end, which hides the window itself.
    event->ignore();
    requestCancel();
}

bool RegionCaptureOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        captureLatency::mark("first paint begins");
        // Runs once the window's paint is over and its picture sent to the server.
        QTimer::singleShot(0, this, [] { captureLatency::mark("first paint sent"); });
    }
    return QWidget::eventFilter(watched, event);
}

void RegionCaptureOverlay::hideEvent(QHideEvent* event) {
    // A window taken off the screen while it still acts (its native window made anew) is shown again by
    // whoever hid it: the keyboard is lent, and comes back as the user returns to it.
    if (holdsKeyboard_ && !invalidated_ && !paused_)
        keyboardLent_ = true;
    releaseKeyboardGrab();
    QWidget::hideEvent(event);
}

bool RegionCaptureOverlay::unlockSelection() {
    if (invalidated_ || !canvas_->finishPropertyFieldEditing() || !canvas_->finishText())
        return false;
    canvas_->cancelGesture();
    model_->setSelected({});
    auto* history = dynamic_cast<CanvasSceneHistory*>(&model_->history());
    if (!history || !history->canvas().clearAllToInitial(true))
        return false;
    Scene scene = model_->scene();
    scene.captureRegion.reset();
    if (!model_->commit(scene, QSet<QUuid>{}))
        return false;
    model_->selectTool(Tool::select);
    canvas_->setSelectionMode(true);
    canvas_->regionHistoryActive = false;
    canvas_->syncCaptureSelection();
    initialSelection_.reset();
    rebuildCommands();
    canvas_->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace zavo

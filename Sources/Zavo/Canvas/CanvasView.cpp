#include "Canvas/CanvasView.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CropControlsView.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "History/CanvasHistory.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

double stylePixelScale(const std::optional<QImage>& image, Size size) {
    if (!image || image->isNull() || !(size.width > 0) || !(size.height > 0))
        return 1;
    return std::sqrt(double(image->width()) * image->height() / (size.width * size.height));
}

// A size the widget can take: finite, not negative.
Size usable(Size size) {
    const auto side = [](double v) {
        return std::isfinite(v) && v > 0 ? v : 0.0;
    };
    return {side(size.width), side(size.height)};
}

} // namespace

CanvasView::CanvasView(SceneModel& model, Size logicalSize, std::optional<QImage> base,
                       NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent), model_(model), notifications_(notifications), base_(std::move(base)),
      logicalSize_(usable(logicalSize)) {
    if (base_ && base_->isNull())
        base_.reset();
    if (base_ && logicalSize_.width > 0 && logicalSize_.height > 0)
        model_.configureStylePixelScale(stylePixelScale(base_, logicalSize_));
    regionHistory_ = {std::nullopt};
    regionAspectHistory_ = {std::nullopt};
    regionDates_ = {QDateTime::currentDateTime()};
    // A picture with transparent parts (the blank canvas of an archived display) lets the page show
    // through; claimed opaque, whatever the window held before would show instead.
    setAttribute(Qt::WA_OpaquePaintEvent, base_.has_value() && !base_->hasAlphaChannel());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    resize(int(std::ceil(logicalSize_.width)), int(std::ceil(logicalSize_.height)));
    observeForMeasurementAndAccessibility();
}

CanvasView::~CanvasView() {
    // A field placed on the canvas that holds the keyboard lets go while the canvas is still whole: its
    // end-of-editing handlers may ask the canvas (a selection bar applies the typed size).
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    dropAccessibleMarks();
    delete regionHistoryWindow_;
    // Crop controls that a host was to place itself and never adopted are still ours.
    if (regionControls_ && !regionControls_->parent())
        delete regionControls_;
}

void CanvasView::setLogicalSize(Size size) {
    logicalSize_ = usable(size);
    sceneCache_.clear();
    setZoom(zoom_);
    update();
}

void CanvasView::updateImage(std::optional<QImage> image, Size size) {
    base_ = std::move(image);
    if (base_ && base_->isNull())
        base_.reset();
    const Size given = usable(size);
    // Every change of the document hands the image again; the scaled copies are kept while it is the
    // same picture at the same size (painting checks the picture by its key).
    if (!(given == logicalSize_)) {
        baseCache_ = QImage();
        sceneCache_.clear();
    }
    logicalSize_ = given;
    model_.configureStylePixelScale(stylePixelScale(base_, logicalSize_));
    // A picture with transparent parts (the blank canvas of an archived display) lets the page show
    // through; claimed opaque, whatever the window held before would show instead.
    setAttribute(Qt::WA_OpaquePaintEvent, base_.has_value() && !base_->hasAlphaChannel());
    dropSelectionCache();
    update();
    lineMeasurementChanged();
}

void CanvasView::setZoom(double zoom) {
    if (!std::isfinite(zoom) || !(zoom > 0))
        return;
    // A zoom never disturbs an input-method composition.
    if ((textSession_ && textSession_->hasMarkedText()) || hasMarkedFieldText())
        return;
    zoom_ = std::clamp(zoom, minimumZoom, maximumZoom);
    resize(int(std::ceil(logicalSize_.width * zoom_)), int(std::ceil(logicalSize_.height * zoom_)));
    dropSelectionCache();
    update();
}

Size CanvasView::capturePixelScale() const {
    if (!base_)
        return {1, 1};
    return {base_->width() / std::max(logicalSize_.width, 1.0),
            base_->height() / std::max(logicalSize_.height, 1.0)};
}

CanvasHistory* CanvasView::canvasHistory() const {
    auto* history = dynamic_cast<CanvasSceneHistory*>(&model_.history());
    return history ? &history->canvas() : nullptr;
}

QUuid CanvasView::currentRevision() const {
    const CanvasHistory* history = canvasHistory();
    return history ? history->state().revision : QUuid();
}

void CanvasView::post(const QString& name, const QVariantMap& userInfo) {
    notifications_.post(name, this, userInfo);
}

void CanvasView::reportError(const std::exception& error) {
    if (onError)
        onError(error);
}

void CanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (regionControls_ && !hosting.cropControlsHostedExternally) {
        const QRect visible =
            visibleRegion().boundingRect().isEmpty() ? rect() : visibleRegion().boundingRect();
        regionControls_->setGeometry(visible.x() + 8, visible.y() + 8,
                                     std::max(std::min(visible.width() - 16, 820), 280), 48);
    }
    refreshSelectionChrome();
}

// Nothing the canvas draws depends on the keyboard focus: the whole repaint the base class asks for on
// each change would paint a full-screen overlay a second time just as it comes up.
void CanvasView::focusInEvent(QFocusEvent*) {}

void CanvasView::focusOutEvent(QFocusEvent*) {
    cancelGesture();
}

// ---- undo routing

void CanvasView::undo() {
    // While a text is edited, undo acts on that text alone.
    if (textSession_) {
        stepTextUndo(false);
        return;
    }
    const bool guarded = regionCaptureMode_ && !canUndoEditing();
    if (!guarded) {
        if (regionCaptureMode_ || !selectionMode_) {
            cancelGesture();
            model_.undo();
            syncCaptureSelection();
        } else if (!regionControls_ || regionControls_->preparePendingFields()) {
            jumpRegionHistory(std::max(regionCursor_ - 1, 0));
        }
    }
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
}

void CanvasView::redo() {
    if (textSession_) {
        stepTextUndo(true);
        return;
    }
    if (regionCaptureMode_ || !selectionMode_) {
        cancelGesture();
        model_.redo();
        syncCaptureSelection();
    } else if (!regionControls_ || regionControls_->preparePendingFields()) {
        jumpRegionHistory(std::min(regionCursor_ + 1, int(regionHistory_.size()) - 1));
    }
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
}

bool CanvasView::canUndoEditing() const {
    if (textSession_)
        return textSession_->canUndo();
    if (regionCaptureMode_) {
        CanvasHistory* history = canvasHistory();
        return history ? history->canUndoKeepingCaptureRegion() : model_.history().canUndo();
    }
    if (selectionMode_)
        return regionCursor_ > 0;
    return model_.history().canUndo();
}

bool CanvasView::canRedoEditing() const {
    if (textSession_)
        return textSession_->canRedo();
    if (regionCaptureMode_ || !selectionMode_)
        return model_.history().canRedo();
    return regionCursor_ + 1 < regionHistory_.size();
}

void CanvasView::refreshUndoAvailability() {
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
}

Scene CanvasView::recoveryScene() const {
    Scene scene = model_.scene();
    if (!textMark_)
        return scene;
    const Mark& edited = *textMark_;
    const auto& marks = scene.marks();
    const auto found =
        std::find_if(marks.begin(), marks.end(), [&](const Mark& m) { return m.id == edited.id; });
    if (found != marks.end()) {
        const qsizetype index = found - marks.begin();
        if (edited.text.isEmpty())
            scene.updateMarks([&](MarkList& list) { list.removeAt(index); });
        else
            scene.replaceMark(index, edited);
    } else if (!edited.text.isEmpty()) {
        scene.updateMarks([&](MarkList& list) { list.append(edited); });
    }
    return scene;
}

} // namespace zavo

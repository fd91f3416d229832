/*
 * Manages the rectangle chosen on the canvas, for cropping and for region capture. During capture
 * the region and its ratio belong to the scene and are changed by commits; when cropping, parallel
 * lists with a cursor form a separate history. setSelectionRect changes the rectangle and informs
 * listeners without recording it, so a caller that wants a step follows it with recordRegion. The
 * history window lists the crop steps and goes back to one through jumpRegionHistory.
 */
#include "Canvas/CanvasView.h"
#include "Canvas/CropControlsView.h"
#include "Capture/CaptureAspectGeometry.h"
#include "Editing/SceneModel.h"

#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavo {
namespace {

// One pixel is 1 / scale in scene units: at scale 2 a rectangle 0.5 by 0.5 passes and one 0.4 wide
// does not.
bool atLeastOnePixel(const Rect& r, Size scale) {
    return r.width() >= 1 / scale.width && r.height() >= 1 / scale.height;
}

// The locale's time with hours, minutes and seconds and without a time zone: the long time format with
// its zone fields left out.
QString timeWithSeconds(const QLocale& locale, QTime time) {
    const QString full = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : full) {
        // A t between quotes is literal text and stays. A doubled quote flips the flag twice and
        // so leaves it as it was.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        format.append(c);
    }
    // Trimming removes the space left by the zone field: "HH:mm:ss tttt" becomes "HH:mm:ss".
    return locale.toString(time, format.trimmed());
}

} // namespace

void CanvasView::setRegionCaptureMode(bool on) {
    regionCaptureMode_ = on;
    update();
}

// Outside region capture, switching either way drops the rectangle and starts a new crop history.
// During capture the region is kept, as it belongs to the scene.
void CanvasView::setSelectionMode(bool on) {
    selectionMode_ = on;
    cancelGesture();
    if (!regionCaptureMode_) {
        cropAspectRatio_.reset();
        setSelectionRect(std::nullopt);
        // The lists share one index and must keep equal lengths. They start with a step for no
        // selection, so regionCursor_ has an entry to point at.
        regionHistory_ = {std::nullopt};
        regionAspectHistory_ = {std::nullopt};
        regionDates_ = {QDateTime::currentDateTime()};
        regionCursor_ = 0;
    }
    updateRegionControls();
    dropSelectionCache();
    update();
}

// Changes the rectangle without adding a history step. An equal value returns before any callback,
// so a listener that writes the same rectangle back does not start a loop.
void CanvasView::setSelectionRect(const std::optional<Rect>& rect) {
    // A rectangle with a coordinate that is not a number is no selection at all.
    const std::optional<Rect> value = rect && !rect->isFinite() ? std::nullopt : rect;
    if (value == selectionRect_)
        return;
    selectionRect_ = value;
    if (regionControls_)
        regionControls_->refresh();
    update();
    if (onRegionChanged)
        onRegionChanged();
}

std::optional<double> CanvasView::selectionAspectRatio() const {
    return regionCaptureMode_ ? model_.scene().captureAspectRatio : cropAspectRatio_;
}

QList<CanvasView::RegionStep> CanvasView::regionHistorySteps() const {
    QList<RegionStep> steps;
    for (const QDateTime& date : regionDates_)
        steps.push_back(RegionStep{QStringLiteral("Selection"), date});
    return steps;
}

// Brings selectionRect_ back in line with the scene's region, for example after a refused commit.
// When the scene has no region, selection mode is switched on.
void CanvasView::syncCaptureSelection() {
    if (!regionCaptureMode_)
        return;
    const std::optional<Rect> region = model_.scene().captureRegion;
    setSelectionRect(region);
    if (!region)
        setSelectionMode(true);
    update();
}

// Makes the current rectangle a step. During capture, false means that the scene was unchanged or
// the model refused the commit. When cropping the result is true even if the step equals the
// current one and nothing is added.
bool CanvasView::recordRegion() {
    bool result = true;
    if (regionCaptureMode_) {
        std::optional<Rect> region;
        // A rectangle smaller than one pixel is recorded as no region.
        if (selectionRect_ && atLeastOnePixel(*selectionRect_, capturePixelScale()))
            region = selectionRect_;
        Scene scene = model_.scene();
        scene.captureRegion = region;
        if (scene == model_.scene() || !model_.commit(scene)) {
            // Puts the displayed rectangle back to what the scene holds.
            syncCaptureSelection();
            result = false;
        } else {
            regionHistoryActive = true;
        }
    } else if (regionHistory_[regionCursor_] != selectionRect_ ||
               regionAspectHistory_[regionCursor_] != cropAspectRatio_) {
        // A new step after going back replaces the later ones: with the cursor at 1 in a list of
        // 4, steps 2 and 3 are dropped and the new step gets index 2. The notice tells the user
        // about it.
        if (regionCursor_ + 1 < regionHistory_.size()) {
            const qsizetype keep = regionCursor_ + 1;
            regionHistory_.resize(keep);
            regionAspectHistory_.resize(keep);
            regionDates_.resize(keep);
            post(SceneModel::sceneBudgetNotice, {{SceneModel::noticeMessageKey, laterStepsReplacedMessage}});
        }
        regionHistory_.append(selectionRect_);
        regionAspectHistory_.append(cropAspectRatio_);
        regionDates_.append(QDateTime::currentDateTime());
        // One step is added per call, so removing one is enough to stay within the limit. The
        // cursor is set afterwards, when the indices are final.
        if (regionHistory_.size() > maximumRegionSteps) {
            regionHistory_.removeFirst();
            regionAspectHistory_.removeFirst();
            regionDates_.removeFirst();
        }
        regionCursor_ = int(regionHistory_.size()) - 1;
    }
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
    return result;
}

void CanvasView::jumpRegionHistory(int index) {
    if (!selectionMode_ || regionCaptureMode_ || index < 0 || index >= regionHistory_.size())
        return;
    cancelGesture();
    regionCursor_ = index;
    // Set before the rectangle, so that listeners called by setSelectionRect see the ratio of the
    // same step.
    cropAspectRatio_ = regionAspectHistory_[index];
    setSelectionRect(regionHistory_[index]);
    // setSelectionRect refreshes the controls only if the rectangle changed; steps that differ in
    // ratio alone need this call.
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
    update();
}

void CanvasView::updateRegionControls() {
    closeRegionHistory();
    if (regionControls_) {
        regionControls_->hide();
        regionControls_->setParent(nullptr);
        // Deletion waits for the event loop, so a handler of the controls that led here can still
        // finish.
        regionControls_->deleteLater();
        regionControls_ = nullptr;
    }
    if (selectionMode_ && !regionCaptureMode_) {
        regionControls_ = new CropControlsView(*this);
        // With an external host the controls stay without a parent and hidden here; the callback
        // below tells the host that they changed.
        if (!hosting.cropControlsHostedExternally) {
            regionControls_->setParent(this);
            const QRect visible =
                visibleRegion().boundingRect().isEmpty() ? rect() : visibleRegion().boundingRect();
            // The width leaves 8 on each side and stays between 280 and 820: 600 visible gives
            // 584, 1000 gives 820, and 200 gives 280, wider than the visible part.
            regionControls_->setGeometry(visible.x() + 8, visible.y() + 8,
                                         std::max(std::min(visible.width() - 16, 820), 280), 48);
            regionControls_->show();
        }
    }
    if (onCropControlsChanged)
        onCropControlsChanged();
}

// The fitted rectangle is worked out before the ratio is stored, so an impossible fit leaves ratio
// and rectangle as they were. Without a rectangle only the ratio changes.
bool CanvasView::setSelectionAspect(std::optional<double> ratio) {
    if (!CaptureAspectGeometry::validRatio(ratio))
        return false;
    if (!finishText())
        return false;
    cancelGesture();
    const Rect image(0, 0, logicalSize_.width, logicalSize_.height);
    std::optional<Rect> fitted;
    if (selectionRect_) {
        try {
            fitted = CaptureAspectGeometry::centered(*selectionRect_, ratio, image, capturePixelScale());
        } catch (const std::exception&) {
            return false;
        }
    }
    if (regionCaptureMode_) {
        Scene scene = model_.scene();
        scene.captureAspectRatio = ratio;
        if (fitted)
            scene.captureRegion = fitted;
        if (scene == model_.scene() || !model_.commit(scene)) {
            syncCaptureSelection();
            return false;
        }
        // Shown only after the commit, so the view does not get ahead of the scene.
        if (fitted)
            setSelectionRect(fitted);
        update();
        return true;
    }
    if (!selectionMode_)
        return false;
    cropAspectRatio_ = ratio;
    setSelectionRect(fitted);
    const bool recorded = recordRegion();
    update();
    return recorded;
}

bool CanvasView::setSelectionPixelSize(std::int64_t width, std::int64_t height, bool widthDrives) {
    if (!finishText())
        return false;
    cancelGesture();
    const Rect image(0, 0, logicalSize_.width, logicalSize_.height);
    // The new size is centred on the current rectangle, or on the image when there is none.
    const Rect reference = selectionRect_ ? *selectionRect_ : image;
    Rect placed;
    try {
        placed = CaptureAspectGeometry::exactSize(width, height, selectionAspectRatio(), widthDrives, image,
                                                  reference.center(), capturePixelScale());
    } catch (const std::exception& error) {
        reportError(error);
        return false;
    }
    setSelectionRect(placed);
    return recordRegion();
}

void CanvasView::selectWholeImageForCrop() {
    if (!selectionMode_ || regionCaptureMode_ || !finishText())
        return;
    cancelGesture();
    // The whole image need not match a fixed ratio: a 1600 by 900 image does not fit 1:1.
    cropAspectRatio_.reset();
    setSelectionRect(Rect(0, 0, logicalSize_.width, logicalSize_.height));
    recordRegion();
    update();
}

void CanvasView::confirmCropSelection() {
    if (!selectionMode_ || regionCaptureMode_)
        return;
    // Pending fields are dealt with before the rectangle is read, so a value they still apply is
    // part of the result.
    if (regionControls_ && !regionControls_->preparePendingFields())
        return;
    if (!selectionRect_ || !atLeastOnePixel(*selectionRect_, capturePixelScale()))
        return;
    if (onSelection)
        onSelection(*selectionRect_);
}

// The order matters. With the capture flag off, setSelectionMode clears the rectangle, which would
// call onRegionChanged if the callbacks were still set.
void CanvasView::endRegionCapture() {
    onRegionChanged = nullptr;
    onRegionDrag = nullptr;
    onSelection = nullptr;
    onCancelSelection = nullptr;
    regionCaptureMode_ = false;
    unsetCursor();
    setSelectionMode(false);
}

} // namespace zavo

namespace zavo {

// Gives titles such as "● 2 · Selection · 14:05:09", with the dot on the current step only.
QString CanvasView::regionStepTitle(int index) const {
    const QString marker = index == regionCursor_ ? QStringLiteral("\u25CF ") : QString();
    const QString time = timeWithSeconds(QLocale(), regionDates_.value(index).time());
    return marker + QString::number(index) + QStringLiteral(" · ") + localized(QStringLiteral("Selection")) +
           QStringLiteral(" · ") + time;
}

void CanvasView::closeRegionHistory() {
    if (regionHistoryWindow_) {
        regionHistoryWindow_->close();
        regionHistoryWindow_->deleteLater();
        regionHistoryWindow_ = nullptr;
    }
}

void CanvasView::showRegionHistory() {
    if (!selectionMode_ || regionCaptureMode_)
        return;
    cancelGesture();
    closeRegionHistory();

    auto* window = new QWidget(nullptr, Qt::Window);
    // Closing the window just hides it, so the stored pointer stays valid until closeRegionHistory
    // deletes it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(localized(QStringLiteral("Editing history")));
    window->resize(420, 340);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    auto* scroll = new QScrollArea(window);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* steps = new QVBoxLayout(list);
    steps->setSpacing(5);
    steps->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    // The window has no parent and may outlive the canvas; the guarded pointer is null in that
    // case.
    QPointer<CanvasView> self(this);
    const auto choose = [self](int index) {
        if (!self)
            return;
        self->jumpRegionHistory(index);
        // The click comes from a button inside this window, which is why closeRegionHistory
        // deletes it later and not at once.
        self->closeRegionHistory();
        self->window()->activateWindow();
        self->setFocus(Qt::OtherFocusReason);
    };
    for (int i = 0; i < regionHistory_.size(); ++i) {
        auto* button = new QPushButton(regionStepTitle(i), list);
        button->setAccessibleName(button->text());
        QObject::connect(button, &QPushButton::clicked, list, [choose, i] { choose(i); });
        steps->addWidget(button, 0, Qt::AlignLeading);
    }
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto* latest = new QPushButton(localized(QStringLiteral("Return to latest")), window);
    latest->setObjectName(QStringLiteral("region-history-latest"));
    const int last = int(regionHistory_.size()) - 1;
    QObject::connect(latest, &QPushButton::clicked, window, [choose, last] { choose(last); });
    layout->addWidget(latest, 0, Qt::AlignRight | Qt::AlignBottom);
    regionHistoryWindow_ = window;
    window->show();
    window->activateWindow();
}

} // namespace zavo

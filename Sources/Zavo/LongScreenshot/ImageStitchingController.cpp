/*
 * Keeps an ordered list of images with their crops and joins them into one picture, showing a
 * preview along the way. Loading, previewing and the final rendering go through the shared work
 * queue, each with its own cancellation token, and their results are dropped once the controller
 * is closed. Changes to the list, the crops or the options end in schedulePreview, which cancels
 * the preview before it and renews generation_, so a late result is recognised as stale. While
 * busy_ is set, edits are refused. A successful createImage hands over the picture and then closes
 * the window.
 */
#include "LongScreenshot/ImageStitchingController.h"

#include "Foundation/CoreError.h"
#include "Kit/ActionButton.h"
#include "Kit/ColorWell.h"
#include "Kit/KitServices.h"
#include "Kit/SegmentedControl.h"
#include "LongScreenshot/ImageStitchingWindow.h"
#include "LongScreenshot/StitchViews.h"
#include "Output/ImageImportFormats.h"
#include "Output/ImageWorkQueue.h"
#include "Rendering/SceneRenderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(stitchingLog, "zavo.stitching")

namespace zavo {

namespace {

QString localized(const char* key) {
    return KitServices::current().tr(QString::fromUtf8(key));
}

// The integer a number field holds, kept within its range; text that is no finite number reads as 0.
int readInteger(QLineEdit* field, int minimum, int maximum) {
    bool ok = false;
    double value = field->text().trimmed().toDouble(&ok);
    // The 0 for unreadable text is clamped like any other value, so a field with the range 1 to 8
    // falls back to 1.
    if (!ok || !std::isfinite(value))
        value = 0;
    const int result = int(std::trunc(std::clamp(value, double(minimum), double(maximum))));
    // Written back so that the field shows the value in use: "12.9" turns into 12, and 900 in a
    // field that ends at 500 turns into 500.
    field->setText(QString::number(result));
    return result;
}

} // namespace

ImageStitchingController::ImageStitchingController(const QString& initialName, PrepareInitial prepareInitial,
                                                   std::function<void(const QImage&)> completed,
                                                   std::function<void()> closed, Environment environment)
    : completed_(std::move(completed)), closed_(std::move(closed)), environment_(std::move(environment)) {
    // Functions the caller supplies are kept; only the missing ones get the defaults below.
    if (!environment_.render)
        environment_.render = [](const std::vector<ImageStitchSource>& sources,
                                 const ImageStitchOptions& options, std::optional<int> maximum,
                                 const OperationCancellation& cancellation) {
            return ImageStitching::render(sources, options, maximum, cancellation);
        };
    if (!environment_.schedulePreviewWait) {
        // Every request replaces the pending callback and restarts the single-shot timer, so a
        // burst of edits less than 100 ms apart leads to one preview, for the last of them.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(100);
        auto pending = std::make_shared<std::function<void()>>();
        connect(timer, &QTimer::timeout, this, [pending] {
            // Taken out before it is called, so a callback that schedules another wait does not
            // have its successor erased.
            if (auto fire = std::exchange(*pending, {}))
                fire();
        });
        environment_.schedulePreviewWait = [timer, pending](std::function<void()> fire) {
            *pending = std::move(fire);
            timer->start();
        };
    }
    // Comes before the first load, which writes to the window's labels straight away.
    buildWindow(initialName);
    loadSources([prepare = std::move(prepareInitial), initialName](OperationCancellation& cancellation) {
        // Without a prepare step, or when it yields a null image, the load fails as an invalid
        // image and takes the same error path as an unreadable file.
        const QImage image = prepare ? prepare(cancellation) : QImage();
        if (image.isNull())
            throw CoreError::invalidImage();
        return std::vector<ImageStitchSource>{ImageStitchSource(image, initialName)};
    });
}

ImageStitchingController::~ImageStitchingController() {
    // Cancels what still runs and notifies closed_, unless that has already happened. The window
    // goes afterwards; if it is already gone, the pointer is null and the delete does nothing.
    windowWillClose();
    delete window_.data();
}

QWidget* ImageStitchingController::window() const {
    return window_;
}

QString ImageStitchingController::sizeText(double width, double height) {
    return QStringLiteral("%1 × %2 px").arg(qint64(width)).arg(qint64(height));
}

// Gives no text for a missing error or a cancellation, which is how presentError knows to stay
// silent.
std::optional<QString> ImageStitchingController::errorText(const std::exception_ptr& error) {
    if (!error || isCancellation(error))
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const CoreError& failure) {
        switch (failure.kind()) {
        case CoreError::Kind::tooLarge:
            return localized("Images exceed the supported output size.");
        case CoreError::Kind::invalidImage:
            return localized("This image could not be decoded.");
        default:
            // Its own words: "Unable to prepare preview" would misreport an encoding failure.
            return KitServices::current().tr(QString::fromStdString(failure.message()));
        }
    } catch (const std::exception& failure) {
        return KitServices::current().tr(QString::fromUtf8(failure.what()));
    } catch (...) {
        return localized("Unable to complete");
    }
}

// The pointer leads into sources_ and holds only until that vector grows, shrinks or is replaced,
// so callers fetch it anew instead of keeping it.
ImageStitchSource* ImageStitchingController::selected() {
    if (!selectedID_)
        return nullptr;
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const ImageStitchSource& s) { return s.id == *selectedID_; });
    return found == sources_.end() ? nullptr : &*found;
}

// ---- loading

void ImageStitchingController::loadSources(LoadStep step) {
    // Runs a step on the queue and appends what it returns. busy_ allows a single load at a time,
    // and the step gets no access to the controller's state apart from what it has captured.
    if (isClosed_ || busy_)
        return;
    setBusy(true);
    dimensions_->setText(localized("Loading images…"));
    auto token = OperationCancellation::make();
    loadCancellation_ = token;
    ImageWorkQueue::shared().perform<std::vector<ImageStitchSource>>(
        token, [step = std::move(step), token] { return step(*token); }, this,
        [this, token](const AsyncResult<std::vector<ImageStitchSource>>& result) {
            if (isClosed_)
                return;
            // Nothing is added after a failure or cancellation. The preview is scheduled all the
            // same, because it replaces the "Loading images…" text with the current size or hint.
            if (!result.hasValue() || token->isCancelled()) {
                setBusy(false);
                if (!token->isCancelled())
                    presentError(result.error());
                schedulePreview();
                return;
            }
            const std::vector<ImageStitchSource>& loaded = result.get();
            sources_.insert(sources_.end(), loaded.begin(), loaded.end());
            // Has to come before selectSource, which returns at once while busy_ is set.
            setBusy(false);
            // An existing selection is kept; otherwise the first of the new images is selected.
            std::optional<QUuid> select = selectedID_;
            if (!select && !loaded.empty())
                select = loaded.front().id;
            if (select)
                selectSource(*select);
            schedulePreview();
        });
}

void ImageStitchingController::importFiles(const QList<QUrl>& urls) {
    if (busy_ || isClosed_ || urls.isEmpty())
        return;
    // Checked before a file is read: with a maximum of N and N - 1 images present, a choice of two
    // files is refused as a whole instead of being cut short.
    if (std::size_t(urls.size()) + sources_.size() > std::size_t(ImageStitching::maximumSources)) {
        presentError(std::make_exception_ptr(CoreError::tooLarge()));
        return;
    }
    // Works on a copy of the list, as it runs on the queue. One file that fails throws and
    // discards the whole batch, so an import adds all of its files or none.
    loadSources([existing = sources_, urls](OperationCancellation& cancellation) {
        std::int64_t remaining = ImageStitching::remainingSourceBytes(existing);
        std::vector<ImageStitchSource> all = existing;
        std::vector<ImageStitchSource> added;
        for (const QUrl& url : urls) {
            cancellation.check();
            if (!url.isLocalFile())
                throw CoreError::invalidImage();
            const QImage image = SceneRenderer::loadImage(url, remaining);
            ImageStitchSource source(image, QFileInfo(url.toLocalFile()).fileName());
            added.push_back(source);
            all.push_back(std::move(source));
            // Recomputed after every file, so each one may use only what the existing images and
            // the files before it have left over.
            remaining = ImageStitching::remainingSourceBytes(all);
        }
        // Only the new images are returned, since loadSources appends them to those already in
        // sources_.
        return added;
    });
}

void ImageStitchingController::openPanel() {
    if (busy_ || isClosed_ || !window_)
        return;
    auto* panel = new QFileDialog(window_, localized("Add images…"));
    panel->setObjectName(QStringLiteral("stitch-open-panel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setNameFilter(ImageImportFormats::nameFilter());
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        importFiles(urls);
    });
    panel->open();
}

// ---- the list

void ImageStitchingController::selectSource(QUuid id) {
    if (busy_)
        return;
    // An unknown id leaves the selection as it is, so selectedID_ is never set here to an image
    // that is not in the list.
    if (std::none_of(sources_.begin(), sources_.end(),
                     [&](const ImageStitchSource& s) { return s.id == id; }))
        return;
    selectedID_ = id;
    showSelectedInEditor();
    // Segment 0 is the crop editor and segment 1 the preview. The editor is also switched
    // explicitly, so this does not rely on the control reporting a change made in code.
    mode_->setSelectedSegment(0);
    showCropEditor(true);
    refreshSources();
    refreshCropDimensions();
}

void ImageStitchingController::showSelectedInEditor() {
    const ImageStitchSource* source = selected();
    cropView_->setSource(source ? std::optional<ImageStitchSource>(*source) : std::nullopt);
}

void ImageStitchingController::moveSource(QUuid id, int by) {
    if (busy_)
        return;
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const ImageStitchSource& s) { return s.id == id; });
    if (found == sources_.end())
        return;
    const auto index = std::distance(sources_.begin(), found);
    // Signed arithmetic, so moving the first image by -1 gives -1 and is refused below instead of
    // wrapping to a huge index. The two places are swapped: a step of more than one exchanges them
    // and does not shift the images in between.
    const auto target = index + by;
    if (target < 0 || target >= std::ssize(sources_))
        return;
    std::swap(sources_[std::size_t(index)], sources_[std::size_t(target)]);
    refreshSources();
    schedulePreview();
}

void ImageStitchingController::reverseSources() {
    if (busy_ || sources_.size() <= 1)
        return;
    std::reverse(sources_.begin(), sources_.end());
    refreshSources();
    schedulePreview();
}

void ImageStitchingController::duplicateSource(QUuid id) {
    if (busy_ || sources_.size() >= std::size_t(ImageStitching::maximumSources))
        return;
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const ImageStitchSource& s) { return s.id == id; });
    if (found == sources_.end())
        return;
    ImageStitchSource copy = *found;
    // Images are found by id, so the copy needs its own; otherwise selecting, moving or removing
    // one would also match the other.
    copy.id = QUuid::createUuid();
    std::vector<ImageStitchSource> list = sources_;
    list.insert(list.begin() + (std::distance(sources_.begin(), found) + 1), copy);
    try {
        // Called only for the exception it throws when the list is too large. The longer list is
        // tried out first, so sources_ stays untouched on failure.
        ImageStitching::remainingSourceBytes(list);
    } catch (...) {
        presentError(std::current_exception());
        return;
    }
    sources_ = std::move(list);
    selectSource(copy.id);
    schedulePreview();
}

void ImageStitchingController::removeSource(QUuid id) {
    if (busy_)
        return;
    std::erase_if(sources_, [&](const ImageStitchSource& s) { return s.id == id; });
    // When the selected image goes, the selection passes to the first one left, or to none in an
    // empty list. Removing another image keeps it.
    if (selectedID_ == id)
        selectedID_ = sources_.empty() ? std::nullopt : std::optional<QUuid>(sources_.front().id);
    showSelectedInEditor();
    refreshSources();
    refreshCropDimensions();
    schedulePreview();
}

// ---- cropping

void ImageStitchingController::cropChanged(const Rect& crop) {
    if (busy_)
        return;
    if (ImageStitchSource* source = selected())
        source->crop = crop;
    refreshCropDimensions();
    refreshSources();
    schedulePreview();
}

void ImageStitchingController::applyCropFields() {
    ImageStitchSource* source = busy_ || sources_.empty() ? nullptr : selected();
    if (!source)
        return;
    // All four fields are read before anything is applied. If one is not a finite number, the
    // fields are filled again from the stored crop and no part of the input is used.
    std::array<double, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool ok = false;
        values[i] = cropFields_[i]->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(values[i])) {
            refreshCropDimensions();
            return;
        }
    }
    const double w = source->image.width();
    const double h = source->image.height();
    // The origin is limited first and the size then to what remains, so the crop stays inside the
    // image and at least one pixel wide and high. In an image 100 wide, x 150 and width 50 become
    // x 99 and width 1.
    const double x = std::clamp(std::round(values[0]), 0.0, std::max(w - 1, 0.0));
    const double y = std::clamp(std::round(values[1]), 0.0, std::max(h - 1, 0.0));
    const double width = std::max(std::min(std::round(values[2]), w - x), 1.0);
    const double height = std::max(std::min(std::round(values[3]), h - y), 1.0);
    source->crop = Rect(x, y, width, height);
    showSelectedInEditor();
    refreshCropDimensions();
    refreshSources();
    schedulePreview();
}

void ImageStitchingController::resetCrop() {
    ImageStitchSource* source = busy_ ? nullptr : selected();
    if (!source)
        return;
    source->crop = Rect(0, 0, source->image.width(), source->image.height());
    showSelectedInEditor();
    refreshCropDimensions();
    refreshSources();
    schedulePreview();
}

// Shows the stored crop in the fields and allows editing only with a selection and while not busy.
// It reads the crop and never changes it.
void ImageStitchingController::refreshCropDimensions() {
    const ImageStitchSource* source = selected();
    const bool editable = source && !busy_;
    if (source) {
        const Rect& crop = source->crop;
        cropDimensions_->setText(sizeText(crop.width(), crop.height()));
        const std::array<double, 4> values{crop.minX(), crop.minY(), crop.width(), crop.height()};
        for (std::size_t i = 0; i < values.size(); ++i)
            cropFields_[i]->setText(QString::number(qint64(values[i])));
    } else {
        cropDimensions_->clear();
    }
    for (QLineEdit* field : cropFields_)
        field->setEnabled(editable);
    resetCropButton_->setCommandEnabled(editable);
}

// ---- options

void ImageStitchingController::changeOptions() {
    if (busy_)
        return;
    // Clamped before the cast, so that a control with nothing selected, which may report -1, still
    // gives a valid direction.
    options_.direction = ImageStitchDirection(std::clamp(direction_->selectedSegment(), 0, 2));
    options_.margin = readInteger(margin_, 0, 500);
    options_.columns = readInteger(columns_, 1, 8);
    options_.alignment = ImageStitchAlignment(std::clamp(alignment_->currentIndex(), 0, 2));
    // An invalid colour counts as white. The alpha is fixed at 1 because transparency is a
    // separate option.
    const QColor colour = background_->color().isValid() ? background_->color().toRgb() : QColor(Qt::white);
    options_.background = InkColor(colour.redF(), colour.greenF(), colour.blueF(), 1);
    columns_->setEnabled(options_.direction == ImageStitchDirection::grid);
    background_->setEnabled(!transparent_->isChecked());
    options_.gap = readInteger(gap_, 0, 200);
    options_.matchCrossAxis = match_->isChecked();
    options_.transparent = transparent_->isChecked();
    // One check box serves all three directions, so its visible title and its accessible name
    // follow the direction.
    switch (options_.direction) {
    case ImageStitchDirection::vertical:
        retitleMatch(localized("Match image widths"));
        break;
    case ImageStitchDirection::horizontal:
        retitleMatch(localized("Match image heights"));
        break;
    case ImageStitchDirection::grid:
        retitleMatch(localized("Fit images to cells"));
        break;
    }
    schedulePreview();
}

void ImageStitchingController::changeMode() {
    showCropEditor(mode_->selectedSegment() == 0);
}

void ImageStitchingController::retitleMatch(const QString& title) {
    matchTitle_->setText(title);
    match_->setAccessibleName(title);
}

// ---- preview

void ImageStitchingController::schedulePreview() {
    // The running preview is cancelled and the generation renewed before the early returns, so an
    // old picture cannot reappear over an empty or oversized list.
    if (previewCancellation_)
        previewCancellation_->cancel();
    generation_ = QUuid::createUuid();
    const QUuid generation = generation_;
    // Creating stays disabled until a preview of the current state has been shown.
    previewReady_ = false;
    createButton_->setCommandEnabled(false);
    if (sources_.empty()) {
        preview_->setImage({});
        preview_->resize(0, 0);
        dimensions_->setText(localized("Add at least two images to stitch."));
        return;
    }
    std::vector<ImageStitchSource> sources = sources_;
    const ImageStitchOptions options = options_;
    auto token = OperationCancellation::make();
    previewCancellation_ = token;
    ImageStitching::Layout layout;
    // Computed at once and at full size, so the final dimensions appear without waiting for the
    // preview, and a combination that is too large is reported without rendering anything.
    try {
        layout = ImageStitching::layout(sources, options);
    } catch (...) {
        preview_->setImage({});
        preview_->resize(0, 0);
        dimensions_->setText(localized("Images exceed the supported output size."));
        return;
    }
    dimensions_->setText(sizeText(layout.size.width, layout.size.height));
    // The images and options are copied, so later edits do not reach this request. The guarded
    // pointer is needed because the wait may outlast the controller.
    environment_.schedulePreviewWait([self = QPointer<ImageStitchingController>(this), generation, token,
                                      sources = std::move(sources), options] {
        if (self)
            self->renderPreview(generation, token, sources, options);
    });
}

void ImageStitchingController::renderPreview(const QUuid& generation,
                                             std::shared_ptr<OperationCancellation> token,
                                             std::vector<ImageStitchSource> sources,
                                             ImageStitchOptions options) {
    // An edit, a close or the start of the final rendering during the wait makes this request
    // obsolete before it costs any work.
    if (isClosed_ || generation != generation_ || token->isCancelled())
        return;
    ImageWorkQueue::shared().perform<QImage>(
        token,
        [render = environment_.render, sources = std::move(sources), options, token] {
            // The same render function createImage uses, here with a maximum of 1600 instead of
            // none.
            return render(sources, options, 1600, *token);
        },
        this,
        [this, generation, token](const AsyncResult<QImage>& result) {
            // Tested again, since the state may have changed while rendering. A stale result must
            // not touch the label or picture of a newer request.
            if (isClosed_ || generation != generation_)
                return;
            if (!result.hasValue() || token->isCancelled()) {
                if (!token->isCancelled() && !result.isCancelled())
                    dimensions_->setText(localized("Unable to prepare preview"));
                return;
            }
            const QImage& image = result.get();
            preview_->setImage(image);
            preview_->resize(image.size());
            magnification_ = 1;
            fitPreview();
            previewReady_ = true;
            // A single image is previewed too, but creating needs at least two.
            createButton_->setCommandEnabled(!busy_ && sources_.size() >= 2);
            emit previewShown();
        });
}

void ImageStitchingController::fitPreview() {
    const QSize image = preview_->image().size();
    if (image.isEmpty() || !previewScroll_)
        return;
    // Applies any pending layout first, since the size read below would otherwise be out of date.
    if (window_ && window_->layout())
        window_->layout()->activate();
    // The canvas the preview is shown in: the scroll area is not laid out again while the crop editor
    // covers it, and a fitted preview needs no scroll bars.
    const QSize visible = previewScroll_->parentWidget()->size();
    // 24 pixels are kept free in each direction. A 1600 × 800 picture in an 824 × 624 canvas gives
    // 0.5 and 0.75; the smaller one wins and the preview becomes 800 × 400.
    const double fit = std::min((visible.width() - 24) / double(image.width()),
                                (visible.height() - 24) / double(image.height()));
    // Fitting never enlarges: a picture smaller than the canvas stays at 1. Only zoomPreview goes
    // beyond that, up to 8.
    magnification_ = std::clamp(fit, 0.05, 1.0);
    preview_->resize(std::max(1, int(std::round(image.width() * magnification_))),
                     std::max(1, int(std::round(image.height() * magnification_))));
    previewScroll_->ensureVisible(preview_->width() / 2, preview_->height() / 2, visible.width() / 2,
                                  visible.height() / 2);
}

void ImageStitchingController::zoomPreview(double factor) {
    mode_->setSelectedSegment(1);
    showCropEditor(false);
    const QSize image = preview_->image().size();
    if (image.isEmpty())
        return;
    const QScrollBar* h = previewScroll_->horizontalScrollBar();
    const QScrollBar* v = previewScroll_->verticalScrollBar();
    const QSize visible = previewScroll_->viewport()->size();
    // The point in the middle of the view, as a share of the picture, stays in the middle.
    const double cx = (h->value() + visible.width() / 2.0) / std::max(1, preview_->width());
    const double cy = (v->value() + visible.height() / 2.0) / std::max(1, preview_->height());
    magnification_ = std::clamp(magnification_ * factor, 0.05, 8.0);
    preview_->resize(std::max(1, int(std::round(image.width() * magnification_))),
                     std::max(1, int(std::round(image.height() * magnification_))));
    // Follows the resize, because scroll bars limit values to their current range. With a view 400
    // wide, a picture 800 wide and a scroll value of 200, the middle is at 0.5; after doubling to
    // 1600 the new value is 600.
    previewScroll_->horizontalScrollBar()->setValue(int(cx * preview_->width() - visible.width() / 2.0));
    previewScroll_->verticalScrollBar()->setValue(int(cy * preview_->height() - visible.height() / 2.0));
}

// ---- creating and closing

void ImageStitchingController::createImage() {
    if (busy_ || sources_.size() < 2 || isClosed_)
        return;
    // Ending the edit of a field applies what was typed into it first.
    if (window_ && window_->focusWidget())
        window_->focusWidget()->clearFocus();
    // Reads the option fields once more and must precede setBusy, as it returns without effect
    // while busy. The preview it schedules is not wanted here and is cancelled right afterwards.
    changeOptions();
    setBusy(true);
    if (previewCancellation_)
        previewCancellation_->cancel();
    auto token = OperationCancellation::make();
    // Kept as a member so that closing the window can cancel the final rendering.
    renderCancellation_ = token;
    dimensions_->setText(localized("Stitching images…"));
    ImageWorkQueue::shared().perform<QImage>(
        token,
        [render = environment_.render, sources = sources_, options = options_, token] {
            return render(sources, options, std::nullopt, *token);
        },
        this,
        [this, token](const AsyncResult<QImage>& result) {
            if (isClosed_)
                return;
            // After a failure or cancellation the window stays open and editable with all its
            // images, and a new preview replaces the "Stitching images…" text.
            if (!result.hasValue() || token->isCancelled()) {
                setBusy(false);
                if (!token->isCancelled())
                    presentError(result.error());
                schedulePreview();
                return;
            }
            const QImage image = result.get();
            qCInfo(stitchingLog).noquote() << "stitched image" << image.width() << "x" << image.height();
            // The picture is handed over before closing, so the receiver has it by the time
            // closed_ is called.
            if (completed_)
                completed_(image);
            close();
        });
}

// Closing the window may itself lead to windowWillClose; the direct call covers the case without a
// window, and the isClosed_ test makes a second call harmless.
void ImageStitchingController::close() {
    if (window_)
        window_->close();
    windowWillClose();
}

void ImageStitchingController::windowWillClose() {
    if (isClosed_)
        return;
    // Set before the callback, so a close requested from within closed_ returns at once and
    // closed_ runs no more than once. The new generation and the cancelled tokens make outstanding
    // results void.
    isClosed_ = true;
    generation_ = QUuid::createUuid();
    for (const auto& token : {previewCancellation_, loadCancellation_, renderCancellation_})
        if (token)
            token->cancel();
    if (closed_)
        closed_();
}

// ---- errors

void ImageStitchingController::presentError(const std::exception_ptr& error) {
    const std::optional<QString> text = errorText(error);
    if (!text || !window_)
        return;
    auto* alert = new QMessageBox(window_);
    alert->setObjectName(QStringLiteral("stitch-error-alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(localized("Unable to complete"));
    alert->setInformativeText(*text);
    alert->setWindowModality(Qt::WindowModal);
    // Does not wait for an answer: the alert is modal to the window, deletes itself when
    // dismissed, and the signal below is sent while it is still open.
    alert->open();
    emit errorPresented(*text);
}

} // namespace zavo

#include "Canvas/CanvasView.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

// Above this many device pixels the scaled base is not kept; the exposed part is drawn from the image.
constexpr double largestBaseCachePixels = 64.0 * 1024 * 1024;

// Draws `exposed` (view coordinates) of `image` shown over `whole`, from `scaled` (made at the painter's
// scale) unless it is null.
void paintBase(QPainter& painter, const QRect& exposed, const QImage& image, const QImage& scaled,
               const QRectF& whole) {
    if (scaled.isNull()) {
        // Too large to keep scaled: draw only the exposed part from the image itself.
        const QRectF target = whole.intersected(QRectF(exposed));
        const double sx = image.width() / whole.width(), sy = image.height() / whole.height();
        const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
        painter.drawImage(target, image, source);
        return;
    }
    // Whole device pixels in and out, so the copy takes the painter's plain blit.
    const double ratio = scaled.devicePixelRatio();
    const QRect target = QRectF(0, 0, whole.width(), whole.height()).toAlignedRect().intersected(exposed);
    const QRect source(int(target.x() * ratio), int(target.y() * ratio),
                       int(std::ceil(target.width() * ratio)), int(std::ceil(target.height() * ratio)));
    painter.drawImage(target, scaled, source);
}

bool isVisibleMosaic(const Mark& mark) {
    return mark.visible && mark.tool == Tool::mosaic;
}

} // namespace

void CanvasView::drawBase(QPainter& painter, const QRect& exposed) {
    if (!base_)
        return;
    const QRectF whole(0, 0, logicalSize_.width * zoom_, logicalSize_.height * zoom_);
    paintBase(painter, exposed, *base_,
              prepareBaseCache(painter.device()->devicePixelRatioF()) ? baseCache_ : QImage(), whole);
}

bool CanvasView::prepareBaseCache(double ratio) {
    const QSizeF device(logicalSize_.width * zoom_ * ratio, logicalSize_.height * zoom_ * ratio);
    if (device.width() * device.height() > largestBaseCachePixels)
        return false;
    const double key = zoom_ * ratio;
    const QSize size(int(std::ceil(device.width())), int(std::ceil(device.height())));
    if (baseCache_.isNull() || baseCacheZoom_ != key || baseCacheKey_ != base_->cacheKey() ||
        baseCache_.size() != size) {
        baseCache_ = size == base_->size()
                         ? *base_
                         : base_->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // An opaque picture (a captured display) is drawn as it is, a plain copy of its rows; made
        // premultiplied it would first be copied whole and then blended on every paint.
        if (baseCache_.format() != QImage::Format_RGB32)
            baseCache_.convertTo(QImage::Format_ARGB32_Premultiplied);
        baseCache_.setDevicePixelRatio(ratio);
        baseCacheZoom_ = key;
        baseCacheKey_ = base_->cacheKey();
    }
    return true;
}

bool CanvasView::holdsVisibleMosaic(const MarkList& marks) {
    // Asked on every paint: counted from the marks counted last, where the two lists differ, instead of
    // over every mark of a large scene. Kept by this canvas, so that the marks of a closed window go with
    // it.
    if (marks.sharesStorageWith(mosaicsCounted_))
        return mosaics_ > 0;
    const auto [head, tail] = mosaicsCounted_.sharedEnds(marks);
    const qsizetype removed = mosaicsCounted_.size() - head - tail, added = marks.size() - head - tail;
    if (removed + added < marks.size()) {
        for (qsizetype i = head; i < head + removed; ++i)
            mosaics_ -= isVisibleMosaic(mosaicsCounted_[i]);
        for (qsizetype i = head; i < head + added; ++i)
            mosaics_ += isVisibleMosaic(marks[i]);
    } else {
        mosaics_ = std::count_if(marks.begin(), marks.end(), isVisibleMosaic);
    }
    mosaicsCounted_ = marks;
    return mosaics_ > 0;
}

bool CanvasView::cachesScene(const Scene& shown) {
    // The opaque-ink form decides every pixel over the whole scene, and a mosaic is made of what lies
    // below it: both are drawn as a whole.
    if (opaqueInk)
        return false;
    return !(base_ && ((gestureIsCurrent() && draft_ && isVisibleMosaic(*draft_)) ||
                       holdsVisibleMosaic(shown.marks())));
}

CanvasSceneCache::Painters CanvasView::cachePainters(double ratio) {
    CanvasSceneCache::Painters painters;
    painters.ink = [](const Mark& mark) {
        // As generous as the draft's repaint: arrowheads, badges and antialiasing reach past the bounds.
        // What depends on the zoom is the cache's margin.
        double margin = mark.effectiveStrokeWidth() * 3;
        if (mark.tool == Tool::arrow)
            margin += mark.style.arrowheadLength();
        if (mark.tool == Tool::text || mark.tool == Tool::number)
            margin += mark.style.fontSize;
        Rect ink = annotationInkBounds(mark, 0).insetBy(-margin, -margin);
        if (const std::optional<Rect> badge = mark.numberedArrowBadgeBounds())
            ink = ink.united(badge->insetBy(-margin, -margin));
        return ink;
    };
    // Tiles are made on other threads, some after this paint: they are handed the pictures they copy.
    if (base_) {
        const QImage scaled = prepareBaseCache(ratio) ? baseCache_ : QImage();
        painters.base = [image = *base_, scaled,
                         whole = QRectF(0, 0, logicalSize_.width * zoom_, logicalSize_.height * zoom_)](
                            QPainter& into, const QRect& area) {
            paintBase(into, area, image, scaled, whole);
        };
    } else {
        painters.base = [](QPainter&, const QRect&) {
        };
    }
    return painters;
}

bool CanvasView::paintCachedScene(QPainter& painter, const QRect& exposed, const Scene& shown,
                                  bool mayPreview) {
    if (!cachesScene(shown))
        return false;
    if (!sceneCache_.tilesReady)
        sceneCache_.tilesReady = [self = QPointer<CanvasView>(this)](const QRect& area) {
            if (self)
                self->update(area);
        };
    sceneCache_.paint(painter, exposed, shown, zoom_, base_ ? base_->cacheKey() : 0,
                      cachePainters(painter.device()->devicePixelRatioF()), mayPreview);
    if (sceneCache_.makingFirstPicture())
        prepareHitIndex();
    return true;
}

} // namespace zavo

/*
 * Paints the canvas and measures the ink of its marks. paintEvent and renderedImage both go
 * through paintCanvas, which lays down the base picture and scene, then the draft, frame preview,
 * edited text, selection display and handles, and last the line measurement. Scene geometry is in
 * logical units and is scaled by zoom_, while labels are drawn unscaled to keep their size. With
 * opaqueInk set, the painting goes to an image first, whose pixels are made whole before it is
 * shown. The bounds helpers below serve repainting and the cache of painted rectangles.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasDrawingHelpers.h"
#include "Canvas/CanvasSceneCache.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureSelectionGeometry.h"
#include "Editing/SceneModel.h"
#include "Localization/Localizer.h"
#include "Output/ImageOutputEncoder.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/TextLayout.h"
#include "Rendering/UnblendedInk.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

QFont viewFont(double pixelSize, QFont::Weight weight) {
    QFont font;
    // Qt does not accept a pixel size of zero or less, so 0.3 becomes 1 here.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

QFont hintFont() {
    return viewFont(18, QFont::Medium);
}

// A transparent picture of `area` of the canvas at `ratio`. Its offset is where its top-left pixel lies
// in the window's pixels: the ordered pattern of opaque ink is anchored there.
QImage opaqueLayer(const QRect& area, double ratio) {
    // Rounded up so a partly covered last pixel still has room: 101 units at a ratio of 1.5 need
    // 152 pixels.
    QImage layer(QSize(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.setOffset(QPoint(int(std::lround(area.x() * ratio)), int(std::lround(area.y() * ratio))));
    layer.fill(Qt::transparent);
    return layer;
}

} // namespace

// The distance from the corner grows with the zoom but the text does not: at zoom 2 the frame
// starts at 60, 60 with the same font.
QRectF canvasDrawing::selectionHintFrame(const QString& text, double zoom) {
    const QFontMetricsF metrics(hintFont());
    return QRectF(30 * zoom, 30 * zoom, metrics.horizontalAdvance(text), metrics.height());
}

// Without a localizer the key itself is shown.
QString CanvasView::localized(const QString& key) const {
    return localizer ? localizer->string(key) : key;
}

// ---- the scene on screen

Scene CanvasView::chromeScene() const {
    // A running drag comes before a property preview, and both come before the model, so an
    // unfinished edit is seen without being stored.
    Scene scene = gestureIsCurrent() && dragScene_ ? *dragScene_
                  : propertyPreviewIsCurrent()     ? *propertyPreviewScene_
                                                   : model_.scene();
    // The mark being edited is taken out because paintCanvas draws it through drawEditedText; left
    // in, it would appear twice.
    if (textMark_) {
        const QUuid id = textMark_->id;
        scene.updateMarks(
            [&](MarkList& marks) { marks.removeIf([&](const Mark& m) { return m.id == id; }); });
    }
    return scene;
}

// Appending the draft puts it above every other mark, matching the order in which drawScene and
// drawDraft paint it.
Scene CanvasView::paintedScene() const {
    Scene scene = chromeScene();
    if (gestureIsCurrent() && draft_)
        scene.updateMarks([&](MarkList& marks) { marks.append(*draft_); });
    return scene;
}

// ---- painting

void CanvasView::paintEvent(QPaintEvent* event) {
    refreshSelectionChrome();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    if (!opaqueInk) {
        paintCanvas(painter, event->rect(), true);
        return;
    }
    const QRect exposed = event->rect();
    QImage layer = opaqueLayer(exposed, devicePixelRatioF());
    {
        // The inner scope ends this painter before makeInkOpaque changes the pixels of the same
        // image.
        QPainter inked(&layer);
        // The layer covers just the exposed part, so its top left corner has to stand for that
        // place on the canvas.
        inked.translate(-exposed.topLeft());
        paintCanvas(inked, exposed);
    }
    makeInkOpaque(layer);
    // Source mode replaces the window's pixels, transparent ones included, instead of blending the
    // layer with what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(exposed.topLeft(), layer);
}

void CanvasView::makeInkOpaque(QImage& image) {
    // The window's shape is given in its own units, squares of whole pixels at its scale: each is shown
    // whole. The pattern is anchored to the window's top-left pixel, wherever the picture lies.
    const double ratio = image.devicePixelRatio();
    // The cell is a whole number of pixels and at least one: a ratio of 1.25 gives 1, and 1.5
    // gives 2.
    const int cell = std::max(1, int(std::lround(ratio)));
    const QPoint origin = image.offset();
    // What the canvas draws besides the scene (its chrome) is decided here, pixel by pixel; the scene's
    // pixels are whole already and stay as they are.
    unblendedInk::apply(image, QImage(), origin, cell);
    unblendedInk::fillCells(image, origin, cell);
}

// Paints the whole widget at the asked ratio, whatever the screen's own ratio is. A widget without
// area gives a null image.
QImage CanvasView::renderedImage(double devicePixelRatio) {
    refreshSelectionChrome();
    if (width() <= 0 || height() <= 0)
        return QImage();
    QImage image = opaqueLayer(rect(), devicePixelRatio);
    {
        QPainter painter(&image);
        paintCanvas(painter, rect());
    }
    // What the window shows, which is what its shape is cut from.
    if (opaqueInk)
        makeInkOpaque(image);
    image.setOffset(QPoint());
    return image;
}

void CanvasView::paintCanvas(QPainter& painter, const QRect& exposed, bool mayPreview) {
    const Scene scene = chromeScene();
    const bool cached = paintCachedScene(painter, exposed, scene, mayPreview);
    if (!cached) {
        // Reached when the scene has to be drawn as a whole. Dropping the cache frees its tiles,
        // and the base must be drawn here because paintCachedScene drew nothing.
        sceneCache_.clear();
        drawBase(painter, exposed);
    }
    painter.save();
    painter.scale(zoom_, zoom_);
    // The cached scene leaves out the draft, so it is added on top; drawScene takes care of the
    // draft itself.
    if (cached)
        drawDraft(painter);
    else
        drawScene(painter, scene);
    drawFramePreview(painter, scene);
    painter.restore();
    // The logical scale has been restored by now: drawEditedText starts in view coordinates, and
    // drawSelectionDisplay applies the zoom itself where it needs it.
    drawEditedText(painter);
    drawSelectionDisplay(painter);
    painter.save();
    painter.scale(zoom_, zoom_);
    drawAnnotationSelection(painter);
    painter.restore();
    drawTextChrome(painter);
    // Last and unscaled, so the badge lies above everything at every zoom.
    drawLineMeasurement(painter);
}

void CanvasView::drawDraft(QPainter& painter) {
    if (!gestureIsCurrent() || !draft_)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    SceneRenderer::drawMark(*draft_, painter);
    painter.restore();
}

// Draws the scene in one of three ways: as opaque ink into an image, mark by mark when no mosaic
// is involved, or through a composite made together with the base picture when one is.
void CanvasView::drawScene(QPainter& painter, const Scene& shown) {
    // The draft lies on top of everything; it is drawn after the scene rather than appended to a copy of
    // it, so a drag frame does not copy the mark list.
    const Mark* draft = gestureIsCurrent() && draft_ ? &*draft_ : nullptr;
    const auto isMosaic = [](const Mark& m) {
        return m.visible && m.tool == Tool::mosaic;
    };
    // A mosaic is built from the picture below it, so without a base the ordinary path is taken.
    const bool hasMosaic = base_ && ((draft && isMosaic(*draft)) ||
                                     std::any_of(shown.marks().begin(), shown.marks().end(), isMosaic));
    if (opaqueInk) {
        // The opaque form needs the image's offset and ratio to anchor its pattern; on any other
        // device the code falls through to the ordinary paths.
        const auto* layer = dynamic_cast<const QImage*>(painter.device());
        if (layer) {
            unblendedInk::drawScene(draft ? paintedScene() : shown, painter, layer->offset(),
                                    std::max(1, int(std::lround(layer->devicePixelRatio()))));
            return;
        }
    }
    if (!hasMosaic) {
        SceneRenderer::draw(shown, painter, false);
        if (draft) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            SceneRenderer::drawMark(*draft, painter);
            painter.restore();
        }
        return;
    }
    const Scene scene = draft ? paintedScene() : shown;
    // The composite is kept until the scene differs, so repaints of the same scene reuse it. A
    // failure is remembered in the same way and is not tried again at each paint.
    if (!mosaicPreviewScene_ || !(*mosaicPreviewScene_ == scene)) {
        // The longer side is limited to 1600 pixels and small canvases are not enlarged: 3200 by
        // 1800 gives 0.5, and 800 by 600 gives 1.
        const double scale = std::min(1600 / std::max(logicalSize_.width, logicalSize_.height), 1.0);
        try {
            mosaicPreview_ =
                SceneRenderer::composite(base_, scene, logicalSize_, scale, std::nullopt, false, false);
            mosaicPreviewFailed_ = mosaicPreview_.isNull();
        } catch (const std::exception&) {
            mosaicPreview_ = QImage();
            mosaicPreviewFailed_ = true;
        }
        mosaicPreviewScene_ = scene;
    }
    const QRectF whole(0, 0, logicalSize_.width, logicalSize_.height);
    if (!mosaicPreviewFailed_) {
        painter.save();
        // The composite already contains the base. Blending it over the base drawn earlier would
        // let the sharp picture show through where the composite is not opaque.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(whole, mosaicPreview_);
        painter.restore();
        return;
    }
    // Never show the covered content unpixelated.
    SceneRenderer::draw(scene, painter, false);
    // Filled after all marks, so the black also hides marks that lie above the mosaic.
    for (const Mark& mark : scene.marks())
        if (mark.visible && mark.tool == Tool::mosaic)
            painter.fillRect(canvasDrawing::toQt(mark.bounds()), Qt::black);
}

void CanvasView::drawFramePreview(QPainter& painter, const Scene& scene) {
    if (!scene.imageFrame)
        return;
    const ImageFrameStyle& frame = *scene.imageFrame;
    // An outside frame that the host shows is left out here, or it would be drawn twice.
    if (frame.placement == ImageFramePlacement::outside && hosting.outsideFrameHosted)
        return;
    Rect f(0, 0, logicalSize_.width, logicalSize_.height);
    // An empty or missing region falls back to the whole canvas.
    if (regionCaptureMode_ && selectionRect_ && selectionRect_->size.width > 0 &&
        selectionRect_->size.height > 0)
        f = *selectionRect_;
    painter.save();
    painter.setOpacity(frame.opacity);
    QPen pen(frame.color.toQColor());
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    if (frame.placement == ImageFramePlacement::legacyInset) {
        pen.setWidthF(frame.width);
        painter.setPen(pen);
        // A pen is centred on its path, so moving in by half its width keeps the line inside:
        // width 10 covers 0 to 10 from the edge.
        painter.drawRect(canvasDrawing::toQt(f.insetBy(frame.width / 2, frame.width / 2)));
        painter.restore();
        return;
    }
    const Size scale = capturePixelScale();
    const Size native{std::round(f.width() * scale.width), std::round(f.height() * scale.height)};
    Size content = native;
    try {
        // Options stored with the current scene come first and the initial ones are the fallback,
        // since they decide the size of the picture the frame goes around.
        const ImageOutputOptions options = model_.history().currentScene().outputOptions
                                               ? *model_.history().currentScene().outputOptions
                                               : initialOutputOptions;
        content = ImageOutputEncoder(options).contentSize(native);
    } catch (const std::exception&) {
        // If the output size cannot be worked out, the preview assumes an output at capture size.
        content = native;
    }
    // One unit becomes one pixel of the output. A region 400 wide captured at scale 2 has 800
    // pixels, so xs is 0.5 and a frame 3 pixels wide covers 1.5 logical units. The lower limit of
    // 1 prevents division by zero.
    const double xs = f.width() / std::max(content.width, 1.0);
    const double ys = f.height() / std::max(content.height, 1.0);
    painter.scale(xs, ys);
    // The position is divided by the same factors that the painter multiplies by, so the region
    // stays in place: 100 at xs 0.5 becomes 200.
    const Rect q(f.minX() / xs, f.minY() / ys, content.width, content.height);
    const double fw = std::ceil(frame.width), cw = std::ceil(frame.contrastWidth);
    if (cw > 0) {
        QPen contrast(frame.contrastColor.toQColor());
        contrast.setWidthF(cw);
        contrast.setJoinStyle(Qt::MiterJoin);
        painter.setPen(contrast);
        // The contrast line lies just outside the frame. With fw 3 and cw 2 the path is 4 out and
        // covers 3 to 5, while the frame below covers 0 to 3.
        painter.drawRect(canvasDrawing::toQt(canvasDrawing::grown(q, cw / 2 + fw)));
    }
    pen.setWidthF(fw);
    painter.setPen(pen);
    painter.drawRect(canvasDrawing::toQt(canvasDrawing::grown(q, fw / 2)));
    painter.restore();
}

void CanvasView::drawSelectionDisplay(QPainter& painter) {
    if (!selectionMode_ && !regionCaptureMode_)
        return;
    painter.save();
    painter.scale(zoom_, zoom_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF whole(0, 0, logicalSize_.width, logicalSize_.height);
    if (!selectionRect_) {
        painter.fillRect(whole, canvasDrawing::dimming);
        // The zoom is dropped before the hint is drawn, because selectionHintFrame answers in view
        // coordinates.
        painter.restore();
        painter.save();
        painter.setPen(Qt::white);
        painter.setFont(hintFont());
        const QString hint = localized(selectionHint);
        const QRectF frame = canvasDrawing::selectionHintFrame(hint, zoom_);
        painter.drawText(QPointF(frame.x(), frame.y() + QFontMetricsF(painter.font()).ascent()), hint);
        painter.restore();
        return;
    }
    const Rect s = *selectionRect_;
    QPainterPath outside;
    // With the odd-even rule the selection lies inside both rectangles and stays clear, so only
    // the area around it is dimmed.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(whole);
    outside.addRect(canvasDrawing::toQt(s));
    painter.fillPath(outside, canvasDrawing::dimming);

    if (regionCaptureMode_) {
        // Pen widths and handle sizes are divided by the zoom to cancel the painter's scale and
        // look the same at every zoom.
        QPen white(Qt::white, CaptureSelectionGeometry::borderWidth / zoom_, Qt::SolidLine, Qt::FlatCap,
                   Qt::MiterJoin);
        painter.setPen(white);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(canvasDrawing::toQt(s));
        // Black dashes over the solid white line leave white in the gaps, so the border shows on
        // both dark and light pictures.
        QPen dashed = white;
        dashed.setColor(Qt::black);
        // Qt's dash lengths are in pen widths: 4 view points each.
        const double unit = 4 / zoom_ / dashed.widthF();
        dashed.setDashPattern({unit, unit});
        painter.setPen(dashed);
        painter.drawRect(canvasDrawing::toQt(s));
        painter.setPen(QPen(Qt::white, 1.5 / zoom_));
        painter.setBrush(QColor(128, 128, 128));
        for (CaptureResizeHandle handle : captureResizeHandle::allCases) {
            const Point c = CaptureSelectionGeometry::center(handle, s, zoom_);
            painter.drawEllipse(QPointF(c.x, c.y), 2.75 / zoom_, 2.75 / zoom_);
        }
        painter.restore();
        return;
    }
    painter.setPen(QPen(canvasDrawing::systemBlue, 2 / zoom_));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(canvasDrawing::toQt(s));
    painter.setBrush(Qt::white);
    const double side = 8 / zoom_;
    for (Point c : corners(s))
        painter.drawRect(QRectF(c.x - side / 2, c.y - side / 2, side, side));
    painter.restore();

    // The size label, in view coordinates so its text keeps its size at every zoom.
    const Size scale = capturePixelScale();
    // The size is given in captured pixels, not logical units: a width of 300 at scale 2 reads
    // 600.
    const QString label = QStringLiteral("%1 × %2 px  ·  %3")
                              .arg(qint64(std::round(s.width() * scale.width)))
                              .arg(qint64(std::round(s.height() * scale.height)))
                              .arg(localized(selectionHint));
    // The label starts at least 600 units before the right edge where the canvas allows: on a
    // canvas 1000 wide, a selection at x 700 puts it at 400. It sits 30 view points above the
    // selection, but never higher than 8, so near the top it overlaps the selection.
    const Point at{std::max(std::min(s.minX(), logicalSize_.width - 600), 8.0),
                   std::max(s.minY() - 30 / zoom_, 8.0)};
    painter.save();
    painter.setFont(viewFont(13, QFont::DemiBold));
    const QFontMetricsF metrics(painter.font());
    const QPointF origin(at.x * zoom_, at.y * zoom_);
    const QRectF box(origin, QSizeF(metrics.horizontalAdvance(label), metrics.height()));
    painter.fillRect(box, QColor(0, 0, 0, qRound(0.8 * 255)));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(origin.x(), origin.y() + metrics.ascent()), label);
    painter.restore();
}

// ---- ink bounds and geometry helpers

Rect CanvasView::annotationInkBounds(const Mark& mark) const {
    // Adds one view point of margin, expressed in logical units.
    return annotationInkBounds(mark, 1 / zoom_);
}

// The margin px is in logical units, and the result covers what the mark paints rather than just
// its points. Mosaics and covers get no stroke allowance.
Rect CanvasView::annotationInkBounds(const Mark& mark, double px) {
    switch (mark.tool) {
    case Tool::mosaic:
    case Tool::cover:
        return canvasDrawing::grown(mark.bounds(), px);
    case Tool::text: {
        if (mark.points.isEmpty())
            return Rect::zero();
        const Size box = canvasDrawing::textBox(mark);
        double a = 0;
        // Outline and background padding overlap, so the larger one counts rather than their sum.
        if (mark.style.outline)
            a = std::max(a, mark.style.outlineWidth * mark.style.decorationScale / 2);
        if (mark.style.textBackgroundEnabled)
            a = std::max(a, mark.style.textBackgroundPadding * mark.style.decorationScale);
        // Extra room at the sides for glyphs that reach past their advance: font size 20 adds 3,
        // and padding 4 makes it 7.
        const double extraX = a + std::max(mark.style.fontSize * 0.15, 1.0);
        const Rect local = Rect(0, 0, box.width, box.height).insetBy(-extraX, -a);
        // The margins are added before turning, so they follow the text's own axes; the turn is
        // about the text's origin, which is then moved to the first point.
        const Rect rotated = Transform::rotation(mark.textRotation).apply(local);
        return canvasDrawing::grown(rotated.offsetBy(mark.points.first().x, mark.points.first().y), px);
    }
    default:
        return canvasDrawing::grown(mark.bounds(), px + mark.effectiveStrokeWidth() / 2);
    }
}

// Hidden objects are skipped, so positions here do not match positions in the scene, unlike the
// list kept by refreshPaintedCache.
QList<Rect> CanvasView::paintedBounds(const Scene& scene) const {
    QList<Rect> rects;
    rects.reserve(scene.marks().size() + scene.stickers().size());
    for (const Mark& mark : scene.marks())
        if (mark.visible)
            rects.append(annotationInkBounds(mark));
    for (const Sticker& sticker : scene.stickers())
        if (sticker.visible)
            rects.append(canvasDrawing::grown(sticker.frame, 1 / zoom_));
    return rects;
}

void CanvasView::refreshPaintedCache(const Scene& scene, const QUuid& revision,
                                     const std::optional<QUuid>& editedText) const {
    // A hidden mark gets a null rectangle instead of being left out, so rects[i] belongs to
    // marks[i]. Sticker rectangles follow after the marks.
    const auto inkOf = [&](const Mark& mark) {
        return mark.visible ? annotationInkBounds(mark) : Rect::null();
    };
    const MarkList& marks = scene.marks();
    // An edit stores anew only the marks it changes: measure those, and keep the rest from the scene
    // measured before, found by their storage at the same place from either end.
    if (paintedCache_ && paintedCache_->zoom == zoom_) {
        // Taken out of the member while it is changed, so a failure halfway leaves no cache rather
        // than a mixed one. Another zoom needs full measuring, because the margin depends on it.
        PaintedCache cache = std::move(*paintedCache_);
        paintedCache_.reset();
        selectionCache_.reset();
        const MarkList& before = cache.scene.marks();
        QList<Rect>& rects = cache.rects;
        // Cuts off the old sticker rectangles at the end, leaving one for each earlier mark; the
        // stickers are appended again below.
        rects.resize(before.size());
        // With one of 100 marks changed at index 40, head is 40 and tail 59, so removed and added
        // are both 1 and a single mark is measured.
        const auto [head, tail] = before.sharedEnds(marks);
        const qsizetype removed = before.size() - head - tail, added = marks.size() - head - tail;
        const qsizetype kept = std::min(removed, added);
        for (qsizetype i = head; i < head + kept; ++i)
            rects[i] = inkOf(marks[i]);
        // What remains is a plain removal or insertion, which shifts the rectangles of the shared
        // tail to their new places.
        if (removed > kept)
            rects.remove(head + kept, removed - kept);
        else
            for (qsizetype i = head + kept; i < head + added; ++i)
                rects.insert(i, inkOf(marks[i]));
        for (const Sticker& sticker : scene.stickers())
            if (sticker.visible)
                rects.append(canvasDrawing::grown(sticker.frame, 1 / zoom_));
        cache.revision = revision;
        cache.editedText = editedText;
        // The scene is kept because the next call finds unchanged marks by comparing storage with
        // it.
        cache.scene = scene;
        paintedCache_ = std::move(cache);
        return;
    }
    QList<Rect> rects;
    rects.reserve(marks.size() + scene.stickers().size());
    for (const Mark& mark : marks)
        rects.append(inkOf(mark));
    for (const Sticker& sticker : scene.stickers())
        if (sticker.visible)
            rects.append(canvasDrawing::grown(sticker.frame, 1 / zoom_));
    paintedCache_ = PaintedCache{revision, zoom_, editedText, std::move(rects), scene};
}

// Clockwise from the top left with y pointing down. beginShapeAdjustment uses the corner number as
// an index here, so the order matters.
std::array<Point, 4> CanvasView::corners(const Rect& r) {
    return {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.maxX(), r.maxY()},
            Point{r.minX(), r.maxY()}};
}

bool CanvasView::boxResizable(const Mark& mark) {
    switch (mark.tool) {
    case Tool::rectangle:
    case Tool::ellipse:
    case Tool::mosaic:
    case Tool::cover:
    case Tool::pen:
    case Tool::highlight: {
        // A box without width or height offers no corners to drag.
        const Rect b = mark.bounds();
        return b.size.width > 0 && b.size.height > 0;
    }
    default:
        return false;
    }
}

// The last point for lines and arrows, the lower right corner of the bounds for others. An empty
// line gives the zero point, so callers check for points first.
Point CanvasView::resizeHandle(const Mark& mark) {
    if (mark.tool == Tool::line || mark.tool == Tool::arrow)
        return mark.points.isEmpty() ? Point{} : mark.points.last();
    const Rect b = mark.bounds();
    return {b.maxX(), b.maxY()};
}

std::optional<Point> CanvasView::curveControl(const Mark& mark) {
    if (mark.tool != Tool::arrow || mark.points.isEmpty())
        return std::nullopt;
    const ArrowKind kind = mark.style.arrowKind;
    if (kind != ArrowKind::curve && kind != ArrowKind::elbow)
        return std::nullopt;
    // A stored bend wins; the positions below are defaults for arrows that have none yet.
    if (mark.points.size() > 2)
        return mark.points[1];
    const Point f = mark.points.first(), l = mark.points.last();
    // From 0, 0 to 100, 40 the corner is at 100, 0: across first, then down.
    if (kind == ArrowKind::elbow)
        return Point{l.x, f.y};
    // The middle of the arrow, pushed sideways by a quarter of its length: from 0, 0 to 100, 0
    // this gives 50, 25.
    return Point{(f.x + l.x) / 2 - (l.y - f.y) / 4, (f.y + l.y) / 2 + (l.x - f.x) / 4};
}

Point CanvasView::clamped(Point p) const {
    Rect area(0, 0, logicalSize_.width, logicalSize_.height);
    if (regionCaptureMode_ && !selectionMode_ && selectionRect_)
        area = *selectionRect_;
    // NaN would pass through the clamp unchanged, so points that are not finite go to the area's
    // top left corner.
    if (!p.isFinite())
        return {area.minX(), area.minY()};
    // std::clamp requires the upper limit not to lie below the lower one, which a negative size
    // would break.
    return {std::clamp(p.x, area.minX(), std::max(area.minX(), area.maxX())),
            std::clamp(p.y, area.minY(), std::max(area.minY(), area.maxY()))};
}

// Repaints the area of the draft both before and after a change, so ink it no longer covers is
// erased as well.
void CanvasView::invalidateDraft(const std::optional<Mark>& before) {
    Rect area = Rect::null();
    // Generous margin for arrowheads, badges and antialiasing beyond the stroke bounds.
    const auto add = [&](const Mark& m) {
        const Rect ink = annotationInkBounds(m);
        // Stroke width 4 and font size 20 give a margin of 36 logical units.
        const double margin = 4 + m.effectiveStrokeWidth() * 3 + m.style.fontSize;
        area = area.united(canvasDrawing::grown(ink, margin));
    };
    if (before)
        add(*before);
    if (draft_)
        add(*draft_);
    // With no draft on either side, or with bounds that are not finite, there is no usable
    // rectangle and the whole canvas is repainted.
    if (area.isNull() || !area.isFinite()) {
        update();
        return;
    }
    // Rounded outwards to whole view units, so partly covered edges are repainted too.
    update(QRectF(area.minX() * zoom_, area.minY() * zoom_, area.width() * zoom_, area.height() * zoom_)
               .toAlignedRect());
}

} // namespace zavo

/*
 * Lets the user crop a source picture, drop files, view the stitched result and reorder sources.
 * The crop editor turns each mouse position from view points into image pixels, writes the
 * provisional crop into its own copy of the source and repaints from that copy. A press sets
 * `anchor_` and `original_` together, which is what counts as a gesture; moves, release and Escape
 * act only while both are set. The owner hears of a crop only on release, while dropped files go
 * straight to its callback.
 */
#include "LongScreenshot/StitchViews.h"

#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>

namespace zavo {

namespace {
QRectF toQt(const Rect& r) {
    return {r.minX(), r.minY(), r.width(), r.height()};
}
} // namespace

// ---- geometry

Rect StitchCropGeometry::imageRect() const {
    // An image without area would divide by zero below; callers recognise the zero rectangle and
    // stop there too.
    if (imageSize.width <= 0 || imageSize.height <= 0)
        return Rect::zero();
    // The tighter axis decides the scale. A view of 432 x 332 with an image of 800 x 300 gives
    // min(400/800, 300/300) = 0.5, so the image shows as 400 x 150 at (16, 91). The floor of 1
    // keeps the scale positive in a view smaller than its margins.
    const double scale = std::min(std::max(bounds.width - 32, 1.0) / imageSize.width,
                                  std::max(bounds.height - 32, 1.0) / imageSize.height);
    const double width = scale * imageSize.width;
    const double height = scale * imageSize.height;
    return {(bounds.width - width) / 2, (bounds.height - height) / 2, width, height};
}

Rect StitchCropGeometry::displayRect(const Rect& crop) const {
    const Rect image = imageRect();
    if (image.isEmpty())
        return Rect::zero();
    // One factor serves both axes because `imageRect` keeps the proportions. At 0.5 with the image
    // at (16, 91), the crop (100, 40, 200, 100) shows at (66, 111, 100, 50).
    const double k = image.width() / imageSize.width;
    return {image.minX() + k * crop.minX(), image.minY() + k * crop.minY(), k * crop.width(),
            k * crop.height()};
}

Point StitchCropGeometry::imagePoint(Point view, bool clamped) const {
    const Rect image = imageRect();
    if (image.width() <= 0 || image.height() <= 0)
        return {0, 0};
    // The inverse of `displayRect`: with that same layout, view point (66, 111) comes back as
    // pixel (100, 40).
    Point p{(view.x - image.minX()) * imageSize.width / image.width(),
            (view.y - image.minY()) * imageSize.height / image.height()};
    if (clamped) {
        p.x = std::clamp(p.x, 0.0, imageSize.width);
        p.y = std::clamp(p.y, 0.0, imageSize.height);
    }
    return p;
}

// ---- crop editor

StitchCropView::StitchCropView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setObjectName(QStringLiteral("stitch-crop-view"));
}

void StitchCropView::setSource(std::optional<ImageStitchSource> source) {
    // Two absent sources also count as the same. `setCrop` passes through here on each move of a
    // drag, so clearing the gesture regardless of identity would end the drag at its first step.
    const bool sameIdentity =
        source.has_value() == source_.has_value() && (!source || source->id == source_->id);
    if (!sameIdentity)
        clearGesture();
    source_ = std::move(source);
    update();
}

StitchCropGeometry StitchCropView::geometry() const {
    StitchCropGeometry geometry{{double(width()), double(height())}, {0, 0}};
    if (source_)
        geometry.imageSize = {double(source_->image.width()), double(source_->image.height())};
    return geometry;
}

void StitchCropView::clearGesture() {
    anchor_.reset();
    original_.reset();
    resizeCorner_.reset();
    resizeStart_.reset();
    draggingInside_ = false;
}

void StitchCropView::setCrop(const Rect& crop) {
    // Needs a source, which the callers check first. Nothing is reported from here: the crop stays
    // provisional until the mouse is released.
    ImageStitchSource changedSource = *source_;
    changedSource.crop = crop;
    setSource(std::move(changedSource));
}

void StitchCropView::mousePressEvent(QMouseEvent* event) {
    // Leftover corner state would turn the next plain drag into a resize, so it goes before any
    // early return.
    clearGesture();
    if (!cropEnabled_ || !source_ || event->button() != Qt::LeftButton)
        return;
    const StitchCropGeometry g = geometry();
    const Point p{event->position().x(), event->position().y()};
    const Rect shown = g.displayRect(source_->crop);
    // Clockwise from the top left, the same order as `cropCorners` below, so an index found here
    // is valid there.
    const std::array<Point, 4> corners{Point{shown.minX(), shown.minY()}, Point{shown.maxX(), shown.minY()},
                                       Point{shown.maxX(), shown.maxY()}, Point{shown.minX(), shown.maxY()}};
    const bool startOver = event->modifiers().testFlag(Qt::AltModifier);
    std::optional<std::size_t> hit;
    if (!startOver) {
        // On a small crop several corners can lie within reach, so the closest one wins, and the
        // earlier one on a tie.
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < corners.size(); ++i)
            if (distance(p, corners[i]) < distance(p, corners[nearest]))
                nearest = i;
        if (distance(p, corners[nearest]) <= 12)
            hit = nearest;
    }
    // A corner can be grabbed from slightly outside the image, which matters when the crop reaches
    // the image's edge. Any other press out there starts no gesture.
    if (!hit && !g.imageRect().contains(p))
        return;

    // Escape reaches `keyPressEvent` only while this view has the focus.
    setFocus(Qt::MouseFocusReason);
    const Rect crop = source_->crop;
    original_ = crop;
    const Point a = g.imagePoint(p, true);
    if (hit) {
        const std::array<Point, 4> cropCorners{
            Point{crop.minX(), crop.minY()}, Point{crop.maxX(), crop.minY()}, Point{crop.maxX(), crop.maxY()},
            Point{crop.minX(), crop.maxY()}};
        // Flipping bit 2 of the index gives the diagonally opposite corner (0 and 2, 1 and 3),
        // which stays fixed while the grabbed one moves.
        anchor_ = cropCorners[*hit ^ 2];
        resizeCorner_ = cropCorners[*hit];
        // Left unclamped, as the press may lie outside the image and only its distance to later
        // positions counts.
        resizeStart_ = g.imagePoint(p, false);
        return;
    }
    anchor_ = a;
    // A crop of the whole image has nowhere to move, so a drag inside it draws a new crop instead.
    const Rect whole(0, 0, g.imageSize.width, g.imageSize.height);
    draggingInside_ = crop != whole && crop.contains(a) && !startOver;
}

void StitchCropView::mouseMoveEvent(QMouseEvent* event) {
    if (!cropEnabled_ || !source_ || !gestureInProgress())
        return;
    // Computed afresh for each event. The gesture's own points are in image pixels, so they stay
    // valid if the view changes size during a drag.
    const StitchCropGeometry g = geometry();
    const double w = g.imageSize.width;
    const double h = g.imageSize.height;
    const Point p{event->position().x(), event->position().y()};
    Point q;
    if (resizeCorner_ && resizeStart_) {
        const Point c = g.imagePoint(p, false);
        // The corner moves by the pointer's travel instead of jumping to the pointer: a corner at
        // 300 grabbed at 304 and dragged to 354 lands on 350.
        q = {std::round(resizeCorner_->x + c.x - resizeStart_->x),
             std::round(resizeCorner_->y + c.y - resizeStart_->y)};
        q.x = std::max(std::min(q.x, w), 0.0);
        q.y = std::max(std::min(q.y, h), 0.0);
    } else {
        q = g.imagePoint(p, true);
    }
    const Rect original = *original_;
    const Point anchor = *anchor_;
    if (draggingInside_) {
        // Measured from the crop at the press, so rounding does not add up over many moves. With
        // the crop at 100, 200 wide, in an image of 800, a drag from 150 to 400 puts it at 350; a
        // drag to 790 would give 740 and is held at 600.
        const double x =
            std::max(std::min(std::round(q.x + original.minX() - anchor.x), w - original.width()), 0.0);
        const double y =
            std::max(std::min(std::round(q.y + original.minY() - anchor.y), h - original.height()), 0.0);
        setCrop({x, y, original.width(), original.height()});
        return;
    }
    // The pointer may be on either side of the anchor: from (300, 200) to (100, 250) spans (100,
    // 200, 200, 50).
    const Rect spanned = Rect(std::min(q.x, anchor.x), std::min(q.y, anchor.y), std::abs(q.x - anchor.x),
                              std::abs(q.y - anchor.y))
                             .integral();
    // A span too thin to be a crop leaves the one from the previous move in place.
    if (spanned.width() < 1 || spanned.height() < 1)
        return;
    setCrop(spanned.intersection(Rect(0, 0, w, h)));
}

void StitchCropView::mouseReleaseEvent(QMouseEvent*) {
    if (source_ && gestureInProgress() && source_->crop != *original_) {
        // Copied, and the gesture ended, before the callback runs, since the callback may itself
        // set a new source on this view.
        const Rect crop = source_->crop;
        clearGesture();
        if (changed)
            changed(crop);
        return;
    }
    clearGesture();
}

void StitchCropView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && gestureInProgress()) {
        // Copied out because `clearGesture` resets `original_`. Without a gesture, Escape goes on
        // to the base class, so a parent can still react to it.
        const Rect original = *original_;
        if (source_)
            setCrop(original);
        clearGesture();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StitchCropView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ProductColors colors = ProductPalette::colors(this);
    painter.fillRect(rect(), colors.controlBackground);
    if (!source_)
        return;
    const StitchCropGeometry g = geometry();
    const QRectF image = toQt(g.imageRect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!source_->image.isNull())
        painter.drawImage(image, source_->image);
    const QRectF crop = toQt(g.displayRect(source_->crop));
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    // The crop lies inside the image and is therefore covered twice, which odd-even filling leaves
    // unpainted; only the part outside the crop darkens.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(image);
    dim.addRect(crop);
    painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.38f));
    painter.setPen(QPen(colors.systemBlue, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(crop);
    painter.setPen(QPen(colors.systemBlue, 1));
    painter.setBrush(Qt::white);
    for (const QPointF corner : {crop.topLeft(), crop.topRight(), crop.bottomRight(), crop.bottomLeft()})
        painter.drawRect(QRectF(corner.x() - 4, corner.y() - 4, 8, 8));
}

// ---- drop target

StitchDropView::StitchDropView(QWidget* parent) : ProductPageView(parent) {
    setAcceptDrops(true);
}

QList<QUrl> StitchDropView::fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // One foreign URL refuses the whole drag, so a mixed drop is not taken in part.
        if (!url.isLocalFile())
            return {};
        files.push_back(url);
    }
    return files;
}

bool StitchDropView::accepts(const QMimeData* data) const {
    // Asked again on enter, move and drop, so a change in the answer takes effect during a drag.
    // Without an `acceptsFiles` callback everything is refused.
    return acceptsFiles && acceptsFiles() && !fileURLs(data).isEmpty();
}

void StitchDropView::dragEnterEvent(QDragEnterEvent* event) {
    if (accepts(event->mimeData())) {
        // Set explicitly to copy, so that a drag source proposing a move is not told that its
        // files were moved.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void StitchDropView::dragMoveEvent(QDragMoveEvent* event) {
    if (accepts(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void StitchDropView::dropEvent(QDropEvent* event) {
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    const QList<QUrl> files = fileURLs(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (dropped)
        dropped(files);
}

// ---- preview

StitchPreviewImageView::StitchPreviewImageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stitch-result-preview"));
}

void StitchPreviewImageView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void StitchPreviewImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect().intersected(rect());
    painter.fillRect(area, Qt::white);
    if (!area.isEmpty()) {
        const QColor grey = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
        const int side = 16;
        // Squares are counted from the view's origin, not from the exposed area, so partial
        // repaints join up. An area from x 40 to 70 touches columns 2 to 4, each clipped to it.
        for (int row = int(std::floor(area.top() / double(side))); row <= area.bottom() / side; ++row)
            for (int column = int(std::floor(area.left() / double(side))); column <= area.right() / side;
                 ++column)
                if ((row + column) % 2 == 0)
                    painter.fillRect(QRect(column * side, row * side, side, side).intersected(area), grey);
    }
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretched to the whole view, so keeping the proportions is up to whoever sizes it.
        painter.drawImage(QRectF(rect()), image_);
    }
}

// ---- move controls

QSize StitchSourceOrderControls::sizeFor(bool largeControls) {
    const int unit = largeControls ? 40 : 36;
    // The 9 is 2 at each end plus 2 + 1 + 2 around the separator; the constructor's positions rely
    // on the same sum.
    return {2 * unit + 9, unit + 4};
}

StitchSourceOrderControls::StitchSourceOrderControls(QPushButton* up, QPushButton* down, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("stitch-source-order"));
    const KitServices& kit = KitServices::current();
    setAccessibleName(kit.tr(QStringLiteral("Move up")) + QStringLiteral(" / ") +
                      kit.tr(QStringLiteral("Move down")));
    const bool large = kit.boolForKey(QString::fromLatin1(KitKeys::largeControls));
    const int unit = large ? 40 : 36;
    setFixedSize(sizeFor(large));
    // Reparenting hands both buttons to this widget, which deletes them with itself.
    up->setParent(this);
    down->setParent(this);
    up->setFixedSize(unit, unit);
    down->setFixedSize(unit, unit);
    up->move(2, 2);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedSize(1, 18);
    // With a unit of 36 the separator sits at x 40 and the lower button at 43, ending at 79 in a
    // width of 81.
    separator->move(2 + unit + 2, (height() - 18) / 2);
    down->move(2 + unit + 2 + 1 + 2, 2);
}

void StitchSourceOrderControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductColors colors = ProductPalette::colors(this);
    painter.setPen(QPen(colors.separator, 1));
    painter.setBrush(colors.controlBackground);
    // The half-point inset keeps the one-point outline inside the widget instead of cut off at its
    // edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace zavo

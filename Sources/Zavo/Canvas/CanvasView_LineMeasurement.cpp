/*
 * Finds the line to measure, shows its measurement in a badge beside it, and levels a selected
 * line on request. A line being drawn or the single selected one is picked by measuredLine;
 * lineMeasurement turns it into values, lineMeasurementBadge looks for a free spot, and
 * drawLineMeasurement paints what that gives. lineMeasurementChanged compares the current values
 * with the last published ones and posts a notification only when they differ. Levelling goes
 * through the scene model's commit and works from the committed scene.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zavo {
namespace {

// Turns scene coordinates into view coordinates: at zoom 2 a rectangle at (10, 5) sized 30 by 4
// becomes one at (20, 10) sized 60 by 8.
Rect scaled(const Rect& r, double zoom) {
    return {r.minX() * zoom, r.minY() * zoom, r.width() * zoom, r.height() * zoom};
}

bool isMeasurableLine(const Mark& mark) {
    return mark.tool == Tool::line && mark.points.size() == 2;
}

QFont badgeFont(int size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

// A line being drawn wins over the selection, so the values follow the gesture. Otherwise exactly
// one object must be selected, and it must be a visible line with two points.
std::optional<Mark> CanvasView::measuredLine() const {
    if (selectionMode_ || textMark_)
        return std::nullopt;
    if (gestureIsCurrent() && draft_ && isMeasurableLine(*draft_))
        return draft_;
    if (model_.selected().size() != 1)
        return std::nullopt;
    const QUuid id = *model_.selected().begin();
    const Scene scene = chromeScene();
    // One object has the id: the selection's own lookup finds it without reading every mark.
    if (scene.hasValidLayerOrder()) {
        // The lookup leaves out hidden marks, so an empty list covers a hidden line as well as an
        // id that belongs to a sticker.
        const QList<qsizetype> found = selectedMarkIndices(scene, {id});
        if (found.isEmpty())
            return std::nullopt;
        const Mark& mark = scene.marks()[found.first()];
        return isMeasurableLine(mark) ? std::optional<Mark>(mark) : std::nullopt;
    }
    // Without a valid layer order ids may repeat; the first mark with the id decides, even if a
    // later one would be measurable.
    for (const Mark& mark : scene.marks())
        if (mark.id == id)
            return mark.visible && isMeasurableLine(mark) ? std::optional<Mark>(mark) : std::nullopt;
    return std::nullopt;
}

std::optional<LineMeasurement> CanvasView::lineMeasurement() const {
    const std::optional<Mark> line = measuredLine();
    if (!line)
        return std::nullopt;
    // Desktop overlays have no image: their measurements are in points.
    return base_ ? LineMeasurement::measure(line->points.first(), line->points.last(), capturePixelScale(),
                                            QStringLiteral("px"))
                 : LineMeasurement::measure(line->points.first(), line->points.last(), std::nullopt,
                                            QStringLiteral("pt"));
}

void CanvasView::lineMeasurementChanged() {
    std::optional<LineMeasurement> current = lineMeasurement();
    if (current == publishedLineMeasurement_)
        return;
    // Stored before the post, so that a listener leading back here finds equal values and the call
    // ends.
    publishedLineMeasurement_ = std::move(current);
    post(canvasLineMeasurementDidChange);
    update();
}

// Tries font size 11 and then 10, each at four places: above, below, right and left of the line's
// ink. The first frame that meets no obstacle wins. If none is free there is no badge, rather than
// one that covers the drawing. The frame is in view coordinates.
std::optional<CanvasView::LineMeasurementBadge> CanvasView::lineMeasurementBadge() const {
    if (!showSelection)
        return std::nullopt;
    const std::optional<Mark> line = measuredLine();
    const std::optional<LineMeasurement> measurement = lineMeasurement();
    if (!line || !measurement)
        return std::nullopt;
    // A canvas not on screen (a picture of it) counts as wholly visible.
    const QRect visible = visibleRegion().boundingRect().isEmpty() ? rect() : visibleRegion().boundingRect();
    Rect area = Rect(visible.x(), visible.y(), visible.width(), visible.height())
                    .intersection(Rect(0, 0, width(), height()));
    // The selection rectangle is kept in scene coordinates and has to be scaled before it can
    // limit the view area.
    if (regionCaptureMode_ && selectionRect_)
        area = area.intersection(scaled(*selectionRect_, zoom_));
    if (area.isNull() || area.isEmpty())
        return std::nullopt;

    // The line's own ink must stay the first entry: the candidates below are placed around
    // obstacles.first().
    QList<Rect> obstacles{scaled(annotationInkBounds(*line), zoom_)};
    const QUuid revision = currentRevision();
    // The painted rectangles are kept unscaled and fetched again only when the revision or the
    // zoom changes, so a repaint need not collect them anew.
    if (!lineProtectionCache_ || lineProtectionCache_->revision != revision ||
        lineProtectionCache_->zoom != zoom_)
        lineProtectionCache_ = LineProtectionCache{revision, zoom_, paintedBounds(model_.scene())};
    for (const Rect& r : lineProtectionCache_->rects)
        obstacles.append(scaled(r, zoom_));
    for (const SelectionChromeGeometry& geometry : selectionGeometry(chromeScene()))
        for (const SelectionControl& control : geometry.controls)
            obstacles.append(scaled(control.hitRect, zoom_));

    const QStringList lines = measurement->lines([this](const QString& key) { return localized(key); });
    const Rect ink = obstacles.first();
    const Rect usable = area.insetBy(6, 6);
    for (const int size : {11, 10}) {
        const QFont font = badgeFont(size);
        const QFontMetricsF metrics(font);
        double widest = 0;
        for (const QString& text : lines)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        // 8 on each side of the widest line, matching the left offset used when drawing.
        const double width = std::ceil(widest) + 16;
        const double h = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
        // Two text lines with 6 above, 2 between and 6 below: a line height of 13 gives 2 * 13 +
        // 14 = 40. The spacing in drawLineMeasurement must agree with this.
        const double height = 2 * h + 14;
        // Written as a negated comparison so that a width or height that is not a number is turned
        // away too. A badge larger than the usable area is skipped because the clamping below
        // could not fit it.
        if (!(width > 0) || !(height > 0) || usable.isNull() || width > usable.width() ||
            height > usable.height())
            continue;
        const Point candidates[] = {
            {ink.midX() - width / 2, ink.minY() - height - 10},
            {ink.midX() - width / 2, ink.maxY() + 10},
            {ink.maxX() + 10, ink.midY() - height / 2},
            {ink.minX() - width - 10, ink.midY() - height / 2},
        };
        for (Point origin : candidates) {
            // Pushes the frame back inside the usable area: with a right limit of 394 and a width
            // of 100, a wished x of 350 becomes 294. This can move it onto the line, so the
            // obstacle test has to come afterwards.
            origin.x = std::max(usable.minX(), std::min(origin.x, usable.maxX() - width));
            origin.y = std::max(usable.minY(), std::min(origin.y, usable.maxY() - height));
            const Rect frame(origin.x, origin.y, width, height);
            const bool clear = std::none_of(obstacles.begin(), obstacles.end(), [&](const Rect& obstacle) {
                // The negative inset grows the obstacle, which keeps a gap of 3 around it.
                return frame.intersects(obstacle.insetBy(-3, -3));
            });
            if (clear)
                return LineMeasurementBadge{frame, lines, font, h};
        }
    }
    return std::nullopt;
}

// Needs a painter in view coordinates, because the badge's frame has the zoom worked in already.
void CanvasView::drawLineMeasurement(QPainter& painter) {
    const std::optional<LineMeasurementBadge> badge = lineMeasurementBadge();
    if (!badge)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(badge->frame.minX(), badge->frame.minY(), badge->frame.width(), badge->frame.height());
    QPainterPath path;
    path.addRoundedRect(frame, 7, 7);
    painter.fillPath(path, QColor::fromRgbF(0.10f, 0.12f, 0.16f, 0.95f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.28f), 1));
    painter.drawPath(path);
    painter.setPen(Qt::white);
    painter.setFont(badge->font);
    const QFontMetricsF metrics(badge->font);
    for (qsizetype i = 0; i < badge->lines.size(); ++i) {
        // Lines are placed by their top edge, as the badge's height was worked out.
        const double top = frame.top() + 6 + double(i) * (badge->lineHeight + 2);
        // drawText places text by its baseline, hence the ascent added to the top edge.
        painter.drawText(QPointF(frame.left() + 8, top + metrics.ascent()), badge->lines[i]);
    }
    painter.restore();
}

bool CanvasView::canMakeSelectedLineHorizontal() const {
    if (model_.selected().size() != 1)
        return false;
    const QUuid id = *model_.selected().begin();
    for (const Mark& mark : model_.scene().marks()) {
        if (mark.id != id)
            continue;
        // An already level line and a vertical one have no sensible level form.
        return mark.visible && !mark.locked && isMeasurableLine(mark) &&
               mark.points[0].x != mark.points[1].x && mark.points[0].y != mark.points[1].y;
    }
    return false;
}

// Gives the second point the height of the first: (10, 20) to (50, 35) becomes (10, 20) to (50,
// 20). True is returned only after the model has taken the commit.
bool CanvasView::makeSelectedLineHorizontal() {
    if (selectionMode_ || textMark_ || start_)
        return false;
    if (!finishPropertyFieldEditing())
        return false;
    // Finishing a field can commit a value and change the scene or the selection, so the
    // conditions are tested again and the scene is read only after this point.
    if (selectionMode_ || textMark_ || start_ || hasMarkedFieldText() || hasPendingPropertyField() ||
        !canMakeSelectedLineHorizontal())
        return false;
    // Has to be asked before the commit, which can leave the scene with another revision than the
    // one stored with the recent drawing.
    const bool recentWasCurrent = recentDrawingIsCurrent();
    const QUuid id = *model_.selected().begin();
    Scene scene = model_.scene();
    const auto& marks = scene.marks();
    qsizetype index = -1;
    for (qsizetype i = 0; i < marks.size() && index < 0; ++i)
        if (marks[i].id == id)
            index = i;
    if (index < 0)
        return false;
    Mark line = marks[index];
    // The start and the horizontal extent stay; only the end's height moves.
    line.points[1].y = line.points[0].y;
    scene.replaceMark(index, line);
    if (!model_.commit(scene, model_.selected()))
        return false;
    // Carries the new revision over, so the line just levelled still matches as the recent
    // drawing.
    if (recentWasCurrent && recentDrawing_ && recentDrawing_->id == id)
        recentDrawing_->revision = currentRevision();
    if (isVisible()) {
        window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
    update();
    return true;
}

} // namespace zavo

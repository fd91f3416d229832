/*
 * Works out the guides and handles around selected objects, caches them and paints them.
 * selectionGeometry is the centre: it collects the handles each object needs, lets
 * selectionChromePlacement find places for them, and keeps the result until one of its inputs
 * changes. chromeArea, refreshSelectionChrome and the drawing code all read from it, so repeated
 * calls cost little. The geometry is in scene coordinates, so sizes meant for the screen are
 * divided by the zoom, while chromeFrame_ holds view coordinates.
 */
#include "Canvas/CanvasDrawingHelpers.h"
#include "Canvas/CanvasSceneCache.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureSelectionGeometry.h"
#include "Editing/SceneModel.h"
#include "Rendering/SceneRenderer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace zavo {

// ---- selection geometry

std::optional<Rect> CanvasView::selectionViewport() const {
    if (hosting.outsideFrameHosted)
        return std::nullopt;
    const QWidget* top = window();
    // Without a surrounding window the image's own area serves as the viewport.
    if (top == this || !top)
        return Rect(0, 0, logicalSize_.width, logicalSize_.height);
    // The window's area is expressed in canvas coordinates and then divided by the zoom: a window
    // starting 100 to the left of the canvas gives x = -50 at zoom 2.
    const QRect area = QRect(mapFrom(top, top->rect().topLeft()), top->rect().size());
    return Rect(area.x() / zoom_, area.y() / zoom_, area.width() / zoom_, area.height() / zoom_);
}

// Gives the indices of the visible selected marks in ascending order; ids of stickers add nothing.
// Although const, it rewrites selectedMarkPlaces_, which remembers where each mark was found for
// the next call.
QList<qsizetype> CanvasView::selectedMarkIndices(const Scene& scene, const QSet<QUuid>& selected) const {
    const MarkList& marks = scene.marks();
    const auto visibleOnes = [&](QList<qsizetype> indices) {
        // A QSet has no fixed order, so the indices are sorted to follow the order of the marks.
        std::sort(indices.begin(), indices.end());
        indices.removeIf([&](qsizetype i) { return !marks[i].visible; });
        return indices;
    };
    // With a valid order an id names one object, so a few selected ids found where they were last, or on
    // top where a new mark goes, or among the stickers, need no walk over a great many marks.
    if (scene.hasValidLayerOrder() && selected.size() <= 8) {
        QList<qsizetype> found;
        bool placed = true;
        for (const QUuid& id : selected) {
            const auto last = selectedMarkPlaces_.constFind(id);
            // Both places are only guesses and are checked against the id, so an outdated one
            // costs a comparison and never gives a wrong mark. With no marks the second guess is
            // -1 and fails the range test.
            const qsizetype tries[] = {last != selectedMarkPlaces_.constEnd() ? *last : -1, marks.size() - 1};
            const auto at = std::find_if(std::begin(tries), std::end(tries), [&](qsizetype i) {
                return i >= 0 && i < marks.size() && marks[i].id == id;
            });
            if (at != std::end(tries)) {
                found.append(*at);
                continue;
            }
            const auto& stickers = scene.stickers();
            if (std::none_of(stickers.begin(), stickers.end(),
                             [&](const Sticker& s) { return s.id == id; })) {
                // The id may belong to a mark that has moved; one such id is enough to require the
                // full walk.
                placed = false;
                break;
            }
        }
        if (placed) {
            selectedMarkPlaces_.clear();
            for (const qsizetype i : std::as_const(found))
                selectedMarkPlaces_.insert(marks[i].id, i);
            return visibleOnes(std::move(found));
        }
    }
    QList<qsizetype> found;
    // The walk rebuilds the remembered places, hidden marks included, so later calls can take the
    // short way again.
    selectedMarkPlaces_.clear();
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (selected.contains(marks[i].id)) {
            found.append(i);
            selectedMarkPlaces_.insert(marks[i].id, i);
        }
    }
    return visibleOnes(std::move(found));
}

QList<SelectionChromeGeometry> CanvasView::selectionGeometry(const Scene& scene) const {
    const QSet<QUuid>& selected = model_.selected();
    if (!showSelection || selectionMode_ || selected.isEmpty() ||
        (hosting.requiresExplicitObjectSelection && model_.tool() != Tool::select)) {
        // Drawing code takes an empty cache as a sign to ask for the painted rectangles itself.
        selectionCache_.reset();
        return {};
    }
    const std::optional<Rect> viewport = selectionViewport();
    // Everything the result depends on has to be in the key; an input left out would leave old
    // handles on screen after it changes.
    SelectionCacheKey key{currentRevision(), selected, zoom_,
                          textMark_ ? std::optional<QUuid>(textMark_->id) : std::nullopt, viewport};
    if (selectionCache_ && selectionCache_->key == key)
        return selectionCache_->geometry;

    const std::optional<QUuid> editedText = key.editedText;
    // This cache ignores the selection and the viewport, so selecting another object does not
    // collect the painted rectangles again. A null revision never counts as a match here.
    if (!paintedCache_ || key.revision.isNull() || paintedCache_->revision != key.revision ||
        paintedCache_->zoom != zoom_ || paintedCache_->editedText != editedText)
        refreshPaintedCache(scene, key.revision, editedText);
    const QList<Rect> protectedRects = paintedCache_->rects;
    const bool single = selected.size() == 1;
    const double z = zoom_;
    QList<SelectionChromeGeometry> geometry;
    for (const qsizetype index : selectedMarkIndices(scene, selected)) {
        const Mark& mark = scene.marks()[index];
        const Rect ink = annotationInkBounds(mark);
        QList<SelectionControlRequest> requests;
        // Handles are for a single unlocked object. Several objects, or a locked one, get their
        // guides only.
        if (single && !mark.locked) {
            if (boxResizable(mark)) {
                const auto anchors = corners(mark.bounds());
                // The anchors are the corners of the mark, while the preferred places lie 10
                // screen units outside its ink: at zoom 2 that is 5 scene units.
                const auto preferred = corners(canvasDrawing::grown(ink, 10 / z));
                for (int i = 0; i < 4; ++i)
                    requests.push_back(SelectionControlRequest{
                        SelectionControlRole::corner(i), anchors[i], preferred[i], {8, 8}});
            } else if (mark.tool != Tool::line && mark.tool != Tool::arrow && mark.tool != Tool::select) {
                // Marks without corner handles get one scale handle beyond the lower right of the
                // ink. Lines and arrows are left out because they have endpoint handles.
                requests.push_back(SelectionControlRequest{SelectionControlRole::scale(), resizeHandle(mark),
                                                           Point{ink.maxX() + 10 / z, ink.maxY() + 10 / z},
                                                           Size{8, 8}});
            }
            const auto outward = [&](SelectionControlRole role, Point anchor, Point direction, Size size) {
                requests.append(
                    {role, anchor, selectionChromePlacement::outward(anchor, direction, ink, size, z), size});
            };
            if (mark.tool == Tool::text && !mark.points.isEmpty()) {
                const Point p0 = mark.points.first();
                const Size box = canvasDrawing::textBox(mark);
                const double s = std::sin(mark.textRotation), c = std::cos(mark.textRotation);
                // The handle follows the text's direction: 8 by 14 for level text, and 14 by 8
                // once the text is nearer to vertical, as at 90 degrees, where the cosine is about
                // 0.
                const Size size = std::abs(c) < std::abs(s) ? Size{14, 8} : Size{8, 14};
                // The middle of each short side is turned around the first point. A level box of
                // 100 by 20 at (0, 0) gives (0, 10) on the left and (100, 10) on the right; the
                // directions point away from the text.
                outward(SelectionControlRole::width(true),
                        {p0.x - s * box.height / 2, p0.y + c * box.height / 2}, {-c, -s}, size);
                outward(
                    SelectionControlRole::width(false),
                    {p0.x + c * box.width - s * box.height / 2, p0.y + s * box.width + c * box.height / 2},
                    {c, s}, size);
            }
            // Unit vector between two points. Equal points have no direction and would divide by
            // zero, so the fallback is used.
            const auto unit = [](Point from, Point to, Point fallback) {
                const Point d = to - from;
                const double length = std::hypot(d.x, d.y);
                return length > 0 ? d * (1 / length) : fallback;
            };
            if ((mark.tool == Tool::line || mark.tool == Tool::arrow) && !mark.points.isEmpty()) {
                const Point first = mark.points.first(), last = mark.points.last();
                // The direction runs from the other end through this one, so the handle sits
                // beyond the line: for (0, 0) to (10, 0) the start's handle goes towards (-1, 0).
                // An arrow gets a handle at its start only.
                outward(SelectionControlRole::endpoint(0), first, unit(last, first, {-1, 0}), {14, 14});
                if (mark.tool == Tool::line)
                    outward(SelectionControlRole::endpoint(int(mark.points.size()) - 1), last,
                            unit(first, last, {1, 0}), {8, 8});
            }
            if (const auto bend = curveControl(mark)) {
                const Point f = mark.points.first(), l = mark.points.last();
                const Point mid{(f.x + l.x) / 2, (f.y + l.y) / 2};
                // Pushed away from the middle between the ends, to the side the curve bulges to;
                // if the bend lies on that middle, it goes upwards.
                outward(SelectionControlRole::bend(), *bend, unit(mid, *bend, {0, -1}), {12, 12});
            }
        }
        geometry.append(
            {mark.id, ink, canvasDrawing::grown(ink, 5 / z),
             selectionChromePlacement::place(mark.id, ink, requests, protectedRects, viewport, z)});
    }
    // Stickers follow the marks in the result whatever their layer. The handle is requested 11
    // screen units beyond the slightly grown frame.
    for (const Sticker& sticker : scene.stickers()) {
        if (!sticker.visible || !selected.contains(sticker.id))
            continue;
        const Rect ink = canvasDrawing::grown(sticker.frame, 1 / z);
        QList<SelectionControlRequest> requests;
        if (single && !sticker.locked)
            requests.push_back(SelectionControlRequest{
                SelectionControlRole::scale(), Point{sticker.frame.maxX(), sticker.frame.maxY()},
                Point{ink.maxX() + 11 / z, ink.maxY() + 11 / z}, Size{10, 10}});
        geometry.append(
            {sticker.id, ink, canvasDrawing::grown(ink, 5 / z),
             selectionChromePlacement::place(sticker.id, ink, requests, protectedRects, viewport, z)});
    }
    // The painted rectangles are kept with the geometry, so painting cuts out the same ink that
    // the handles were placed around.
    selectionCache_ = SelectionCache{key, geometry, protectedRects};
    return geometry;
}

// Unites guides, hit areas and the marquee in scene coordinates. The extra 2 screen units make
// room for the outer half of the 1.5 wide guide stroke. With nothing to show the result is the
// null rectangle.
Rect CanvasView::chromeArea() const {
    Rect area = Rect::null();
    for (const SelectionChromeGeometry& g : selectionGeometry(chromeScene())) {
        area = area.united(canvasDrawing::grown(g.guide, 2 / zoom_));
        for (const SelectionControl& control : g.controls)
            area = area.united(control.hitRect);
    }
    if (marquee_)
        area = area.united(canvasDrawing::grown(*marquee_, 2 / zoom_));
    return area;
}

// Updates the stored visibility and frame of the chrome and posts a notification only when one of
// them changes.
void CanvasView::refreshSelectionChrome() {
    if (refreshingSelectionChrome_)
        return;
    // A listener of the posts below may lead back here; the flag ends such a call at once.
    refreshingSelectionChrome_ = true;
    const Rect area = chromeArea();
    if (area.isNull() || area.isEmpty()) {
        const bool wasVisible = chromeVisible_;
        // chromeFrame_ keeps its old value, so it may be read only together with chromeVisible_.
        chromeVisible_ = false;
        if (wasVisible)
            post(canvasEditingControlsDidChange);
    } else {
        const Rect frame(area.minX() * zoom_, area.minY() * zoom_, area.width() * zoom_,
                         area.height() * zoom_);
        const bool same = chromeVisible_ && chromeFrame_ && *chromeFrame_ == frame;
        chromeFrame_ = frame;
        chromeVisible_ = true;
        if (!same)
            post(canvasEditingControlsDidChange);
    }
    refreshingSelectionChrome_ = false;
}

// Unites the frame stored by refreshSelectionChrome with that of the text controls, and is empty
// when neither is showing.
std::optional<Rect> CanvasView::editingControlsRect() const {
    std::optional<Rect> area;
    if (chromeVisible_ && chromeFrame_)
        area = chromeFrame_;
    if (textChrome_)
        area = area ? area->united(textChrome_->frame) : textChrome_->frame;
    return area;
}

void CanvasView::drawSelectionChrome(QPainter& painter) {
    painter.save();
    // From here on drawing is in scene coordinates, which is why pen widths and margins below are
    // divided by the zoom.
    painter.scale(zoom_, zoom_);
    drawAnnotationSelection(painter);
    painter.restore();
}

void CanvasView::drawAnnotationSelection(QPainter& painter) {
    const Scene scene = chromeScene();
    const QList<SelectionChromeGeometry> geometry = selectionGeometry(scene);
    if (geometry.isEmpty() && !marquee_)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The chrome never paints over ink: cut every painted rectangle that meets the clip out of it.
    const QList<Rect> protectedRects =
        selectionCache_ ? selectionCache_->protectedRects : paintedBounds(scene);
    // Only where the chrome draws: the ink elsewhere changes nothing it shows, and cutting every painted
    // rectangle of a large scene out of the whole view would cost more than the rest of the paint.
    // A guide draws along its edges only, a handle within its box; a rectangle of ink that meets none of
    // them changes nothing either. Past a few dozen of them the whole area is used instead.
    const double margin = (1.5 + 3) / zoom_;
    // The boxes the chrome paints into: one for the marquee, four edge strips for each guide and
    // one for each handle. reach is the area around all of them.
    QList<QRectF> drawn;
    Rect reach = marquee_ ? *marquee_ : Rect::null();
    if (marquee_)
        drawn.append(canvasDrawing::toQt(canvasDrawing::grown(*marquee_, margin)));
    for (const SelectionChromeGeometry& g : geometry) {
        reach = reach.united(g.guide);
        const QRectF outline = canvasDrawing::toQt(canvasDrawing::grown(g.guide, margin));
        // The outline lies one margin outside the guide, so a strip two margins wide is centred on
        // the guide's edge: at zoom 1 it covers 4.5 on either side.
        const double band = 2 * margin;
        drawn.append({QRectF(outline.left(), outline.top(), outline.width(), band),
                      QRectF(outline.left(), outline.bottom() - band, outline.width(), band),
                      QRectF(outline.left(), outline.top(), band, outline.height()),
                      QRectF(outline.right() - band, outline.top(), band, outline.height())});
        for (const SelectionControl& control : g.controls) {
            reach = reach.united(canvasDrawing::grown(control.visualRect, 4 / zoom_));
            drawn.append(canvasDrawing::toQt(canvasDrawing::grown(control.visualRect, 4 / zoom_ + margin)));
        }
    }
    reach = canvasDrawing::grown(reach, margin);
    // Each guide adds four boxes, so 16 guides alone make 64 and are still tested one by one,
    // while 17 make 68 and count as meeting all ink within the clip box.
    constexpr qsizetype fewestForWhole = 64;
    const auto meetsDrawing = [&](const QRectF& q) {
        return drawn.size() > fewestForWhole ||
               std::any_of(drawn.begin(), drawn.end(), [&](const QRectF& d) { return d.intersects(q); });
    };
    // Handles can lie outside the image, so without a clip on the painter the image area is
    // widened by the chrome's area. Cutting it down to reach leaves fewer ink rectangles to deal
    // with.
    const QRectF clipBox = (painter.hasClipping() ? painter.clipBoundingRect()
                                                  : QRectF(0, 0, logicalSize_.width, logicalSize_.height)
                                                        .united(canvasDrawing::toQt(chromeArea())))
                               .intersected(canvasDrawing::toQt(reach));
    QPainterPath clip;
    // With odd-even filling, a spot covered by the clip box and by one ink rectangle counts as
    // outside, which makes the rectangle a hole.
    clip.setFillRule(Qt::OddEvenFill);
    clip.addRect(clipBox);
    bool cut = false;
    for (const Rect& r : protectedRects) {
        const QRectF q = canvasDrawing::toQt(r);
        if (q.intersects(clipBox) && meetsDrawing(q)) {
            clip.addRect(q);
            cut = true;
        }
    }
    // Without ink in the way the painter keeps its clip, which saves setting a path.
    if (cut)
        painter.setClipPath(clip, Qt::IntersectClip);

    const double line = 1.5 / zoom_;
    QPen guide(canvasDrawing::systemBlue, line);
    // Qt counts dashes in pen widths, so the lengths are divided by the line width: 5 / 1.5 is
    // about 3.33 widths, which gives dashes of 5 and gaps of 3 on screen at any zoom.
    guide.setDashPattern({5 / zoom_ / line, 3 / zoom_ / line});
    painter.setBrush(Qt::NoBrush);
    painter.setPen(guide);
    for (const SelectionChromeGeometry& g : geometry)
        painter.drawRect(canvasDrawing::toQt(g.guide));

    for (const SelectionChromeGeometry& g : geometry) {
        for (const SelectionControl& control : g.controls) {
            const QRectF r = canvasDrawing::toQt(control.visualRect);
            painter.setPen(QPen(canvasDrawing::systemBlue, line));
            painter.setBrush(Qt::white);
            switch (control.role.kind) {
            case SelectionControlRole::Kind::endpoint:
                // The start is round and the other end square, so the two can be told apart.
                if (control.role.index == 0)
                    painter.drawEllipse(r);
                else
                    painter.drawRect(r);
                break;
            case SelectionControlRole::Kind::bend:
                painter.setBrush(canvasDrawing::systemYellow);
                painter.drawEllipse(r);
                break;
            case SelectionControlRole::Kind::width: {
                painter.setPen(QPen(Qt::black, 1 / zoom_));
                painter.drawRect(r);
                painter.setPen(QPen(canvasDrawing::systemBlue, line));
                // The grip is a stroke 8 screen units long through the centre, along the longer
                // side of the handle: upright in one of 8 by 14.
                const double grip = 4 / zoom_;
                const QPointF c(control.center.x, control.center.y);
                if (r.width() > r.height())
                    painter.drawLine(c - QPointF(grip, 0), c + QPointF(grip, 0));
                else
                    painter.drawLine(c - QPointF(0, grip), c + QPointF(0, grip));
                break;
            }
            default:
                painter.drawRect(r);
                break;
            }
        }
    }
    // Drawn last, under the same clip as the handles, so it leaves out the ink as well.
    if (marquee_) {
        QColor fill = canvasDrawing::systemBlue;
        fill.setAlphaF(0.12);
        painter.setBrush(fill);
        painter.setPen(guide);
        painter.drawRect(canvasDrawing::toQt(*marquee_));
    }
    painter.restore();
}

} // namespace zavo

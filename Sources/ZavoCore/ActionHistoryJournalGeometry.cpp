/*
 * Works out what a recorded image edit does to scene coordinates and carries a scene's contents
 * through it. A crop becomes a translation, a clockwise turn a quarter-turn matrix, and a
 * replacement leaves coordinates alone. The scene overload sends marks and stickers through their
 * own overloads and then adapts the capture region and ratio. Each overload works on a copy and
 * returns its input unchanged for the identity, so a failure leaves the argument as it was.
 */
#include "ActionHistoryJournal.h"
#include "Mark.h"
#include "SceneRenderer.h"
#include "Sticker.h"
#include "StickerImageCache.h"

#include <cmath>
#include <numbers>

namespace zavo {

Transform ActionHistoryJournal::matrix(const HistoryImageEdit& edit, std::optional<Size> inputSize) {
    switch (edit.kind) {
    case HistoryImageEdit::Kind::crop: {
        const Rect& r = edit.rect;
        const double width = std::abs(r.size.width);
        const double height = std::abs(r.size.height);
        if (!r.origin.isFinite() || !std::isfinite(width) || !std::isfinite(height) || !(width > 0) ||
            !(height > 0))
            throw CoreError::invalidProject("invalid history crop");
        // The rectangle's corner becomes the new origin: for a crop at (30, 20), the point (35,
        // 50) moves to (5, 30). Objects outside the rectangle are moved too, not removed.
        return Transform::translation(-r.minX(), -r.minY());
    }
    case HistoryImageEdit::Kind::replace:
        return Transform::identity();
    case HistoryImageEdit::Kind::rotateClockwise:
        if (!inputSize)
            throw CoreError::invalidProject("missing history image size");
        // The height shifts the turned image back to the origin: with an input 200 wide and 100
        // high, (0, 0) goes to (100, 0) and (200, 100) to (0, 200).
        return {0, 1, -1, 0, inputSize->height, 0};
    }
    return Transform::identity();
}

Mark ActionHistoryJournal::transform(const Mark& mark, const Transform& m) {
    if (m.isIdentity())
        return mark;
    Mark result = mark;
    QList<Point> points = mark.points;
    // The corner of a two-point elbow is implied by the axes; after a turn those axes are swapped, so
    // the corner has to become a point of its own first.
    if (mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::elbow && points.size() == 2)
        points.insert(1, Point{points[1].x, points[0].y});
    // An elbow from (0, 0) to (10, 5) has gained the corner (10, 0) by now, even when the matrix
    // only translates.
    for (Point& point : points)
        point = m.apply(point);
    result.points = std::move(points);
    if ((mark.tool == Tool::rectangle || mark.tool == Tool::ellipse) && mark.style.shapeAspectRatio &&
        m.isQuarterTurn())
        result.style.shapeAspectRatio = 1 / *mark.style.shapeAspectRatio;
    // A translation has the angle 0 and adds nothing; a clockwise turn adds a quarter turn in
    // radians.
    if (mark.tool == Tool::text || mark.tool == Tool::number)
        result.textRotation += std::atan2(m.b, m.a);
    return result;
}

Sticker ActionHistoryJournal::transform(const Sticker& sticker, const Transform& m) {
    if (m.isIdentity())
        return sticker;
    Sticker result = sticker;
    result.frame = m.apply(sticker.frame);
    // Whole quarter turns, rounded half away from zero, as 0 to 3 clockwise turns.
    const double turns = std::round(std::atan2(m.b, m.a) / (std::numbers::pi / 2));
    // A single anticlockwise turn, -1, becomes 3 clockwise ones. The finite check comes first
    // because converting NaN to int is undefined.
    const int quarterTurns = std::isfinite(turns) ? ((static_cast<int>(turns) % 4) + 4) % 4 : 0;
    if (quarterTurns != 0) {
        QImage image = StickerImageCache::shared().image(sticker);
        for (int i = 0; i < quarterTurns; ++i)
            image = SceneRenderer::rotateClockwise(image);
        result.png = SceneRenderer::encode(image);
    }
    return result;
}

Scene ActionHistoryJournal::transform(const Scene& scene, const Transform& m) {
    Scene result = scene;
    if (m.isIdentity())
        return result;
    QList<Mark> marks;
    marks.reserve(scene.marks().size());
    for (const Mark& mark : scene.marks())
        marks.append(transform(mark, m));
    QList<Sticker> stickers;
    stickers.reserve(scene.stickers().size());
    for (const Sticker& sticker : scene.stickers())
        stickers.append(transform(sticker, m));
    result.setMarks(std::move(marks));
    result.setStickers(std::move(stickers));
    if (scene.captureRegion)
        result.captureRegion = m.apply(*scene.captureRegion);
    if (scene.captureAspectRatio && m.isQuarterTurn())
        result.captureAspectRatio = 1 / *scene.captureAspectRatio;
    return result;
}

} // namespace zavo
